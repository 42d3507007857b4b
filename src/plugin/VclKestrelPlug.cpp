#include "plugin/VclKestrelPlug.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "controls/CommonQuickControls.h"
#include "controls/QuickControls.h"
#include "graphics/DIBmp.h"
#include "os/Input.h"
#include "os/Messages.h"
#include "os/Window.h"
#include "plugin/Boundary.h"
#include "vcl/Forms.h"
#include "windows/QuickPopup.h"
#include "windows/QuickTimers.h"

namespace kp {

TPlugHelper* PlugHelper = nullptr;

namespace {

// Set by the constructor on the thread that runs it. On a thread that never built an instance it
// is null, and ReportThreadProgress does nothing there.
thread_local TVclKestrelPlug* ProgressReporter = nullptr;
thread_local String ProgressText;

// ln 2 / 1200, kept as a 32-bit float as the pitch conversion expects.
const float CentToExpFactor = static_cast<float>(std::log(2.0) / 1200.0);

// Indexed by TUnit, so the order must match that enum.
const char* const UnitNames[] = {" semitone", " cent", " Hz"};

// Round to nearest, ties to even.
int64_t RoundEven(double x) { return static_cast<int64_t>(std::nearbyint(x)); }

String FixedNoDecimals(double Value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", Value);
  return text;
}

// The application's hint goes to the host through the instance whose editor owns the
// hint control, the most recently shown editor first. A control that is being freed
// belongs to no one.
void RouteHint() {
  const graphics::TQuickListOf<TVclKestrelPlug>& open = PlugHelper->OpenEditors;
  if (open.Count == 0) return;
  const vcl::TComponent* control = vcl::Application->HintControl;
  if (control && control->ComponentState().Contains(vcl::csDestroying)) control = nullptr;
  TVclKestrelPlug* target = nullptr;
  for (int32_t i = open.Count - 1; i >= 0 && !target; --i) {
    TVclKestrelPlug* plug = open[i];
    if (plug->HintRouting && plug->OwnsControl(control)) target = plug;
  }
  // A parameter control shows the parameter's name with its value.
  const auto* selector = dynamic_cast<const controls::TCustomSelector*>(control);
  if (target && selector && !vcl::Application->Hint().empty()) {
    const int32_t p = target->ParamIndexOfControl(selector);
    if (p >= 0) {
      target->ParamAccess(p, selector->Value(), pfShowHint);
      return;
    }
  }
  if (!target) target = open[0];
  target->ShowHostHint(vcl::GetLongHint(vcl::Application->Hint()), "");
}

// The window a control lives in: its own when it is windowed, else its parent's.
os::HWND WindowOfControl(const vcl::TComponent* Component) {
  const auto* control = dynamic_cast<const vcl::TControl*>(Component);
  const vcl::TWinControl* window = dynamic_cast<const vcl::TWinControl*>(control);
  if (control && !window) window = control->Parent();
  return window && window->HandleAllocated() ? const_cast<vcl::TWinControl*>(window)->Handle() : 0;
}

// The host's menu navigation goes to the open quick popup menu; only the sign of a value
// beyond 32 bits counts.
intptr_t MenuNavigation(int32_t Code, intptr_t Value) {
  const auto value = static_cast<int32_t>(std::clamp<intptr_t>(Value, INT32_MIN, INT32_MAX));
  return windows::TQuickPopupMenu::HandleHostNavigation(Code, value) ? 1 : 0;
}

// While an editor is open, on each frame that runs (the pointer's moves over an editor wake
// the timer): the control under the mouse (disabled ones too) gives the application its hint,
// unless a control holds the mouse. Neither step asks for frames of its own.
bool QF_CALL HintTrackStep(void*) {
  if (vcl::GetCaptureControl() || os::GetCapture()) return false;
  os::POINT cursor;
  if (!os::GetCursorPos(&cursor)) return false;
  if (vcl::TControl* control = vcl::FindDragTarget({cursor.x, cursor.y}, true)) {
    vcl::Application->HintControl = control;
    vcl::Application->SetHint(control->Hint());
  }
  return false;
}

bool QF_CALL EditorTickStep(void* Plug) {
  static_cast<TVclKestrelPlug*>(Plug)->EditorTick();
  return false;
}

// The control a snapshot paints: the editor when it is a toolkit windowed control, else
// its first child that is one, else the editor.
vcl::TControl* SnapshotControl(vcl::TComponent* Editor) {
  // An editor that is null or not a windowed control yields null here, and Snapshot then leaves
  // the record untouched.
  auto* editor = dynamic_cast<vcl::TWinControl*>(Editor);
  if (!editor || controls::QuickOf(editor)) return editor;
  for (int32_t i = 0; i < editor->ControlCount(); ++i) {
    vcl::TControl* child = editor->Controls(i);
    if (dynamic_cast<vcl::TWinControl*>(child) && controls::QuickOf(child)) return child;
  }
  return editor;
}

void IdleRelay(vcl::TObject*, bool&) {
  // Only the oldest instance passes idle on, so the host gets one hcAppIdle per idle call however
  // many instances exist.
  if (PlugHelper && PlugHelper->Instances.Count > 0) PlugHelper->Instance(0)->HostDispatch(hcAppIdle);
}

}  // namespace

// ---- side lists ----

TRegisteredSideIOList::TRegisteredSideIOList(TVclKestrelPlug* AOwner, uint8_t AKind)
    : Owner(AOwner),
      Kind(AKind),
      HostNumber(AKind == sioInputs    ? hcSideInputs
                 : AKind == sioOutputs ? hcSideOutputs
                                       : -1) {}

// The list owns its entries: whoever adds one hands it over.
TRegisteredSideIOList::~TRegisteredSideIOList() {
  for (int32_t i = 0; i < Items.Count; ++i) delete Items[i];
}

// ---- texts ----

String PercentText(double Value, double Divisor) { return std::to_string(RoundEven(Value / Divisor * 100.0)) + "%"; }

// 64 is full deflection: -32 gives "50% left", and 0.3 rounds to 0 and gives "Centered".
String PanText(double Value) {
  const int64_t r = RoundEven(Value / 64.0 * 100.0);
  if (r == 0) return "Centered";
  return std::to_string(r < 0 ? -r : r) + (r < 0 ? "% left" : "% right");
}

// Only the plus sign is added by hand, as the number prints its own minus: 2 semitones give "+2
// semitones", -5 hertz "-5 Hz". A Unit outside the enum leaves the bare number.
String WithUnitText(double Value, int32_t Unit) {
  String text(Value < 0 ? "" : "+");
  text += FixedNoDecimals(Value);
  if (Unit >= uSemitone && Unit <= uHertz) {
    text += UnitNames[Unit];
    if (std::fabs(Value) > 1 && Unit != uHertz) text += "s";
  }
  return text;
}

// ---- TVclKestrelPlug ----

// The instance joins the process-wide list last, once nothing can fail any more: a
// constructor that throws leaves no entry behind, and its members free themselves.
TVclKestrelPlug::TVclKestrelPlug(int32_t Tag, HostObject* AHost) : Host(AHost) {
  // Must precede the first HostDispatch, which sends HostTag with every call.
  HostTag = Tag;
  HostDispatch(hcAnnounce);
  vcl::Application->MainFormOnTaskBar = true;
  PlugHelper->MainWindow = static_cast<os::HWND>(HostDispatch(hcQueryMainWindow));
  // Captures no instance and reads PlugHelper when called, so it outlives the instance that
  // installed it.
  vcl::Application->OnGetMainFormHandle = [](os::HWND& Handle) { Handle = PlugHelper->MainWindow; };
  vcl::Application->OnHint = [](vcl::TObject*) { RouteHint(); };
  vcl::Application->Handle = Host->AppWindow;
  vcl::Application->IdleHintSearch = false;
  SampleRateHolder = std::make_unique<TAudioRenderer>(44100);
  PathManager = std::make_unique<TPathManagerWrapper>(HostDispatch(hcQueryPathManager));
  HostText = vcl::UTF8ToString(reinterpret_cast<const char*>(HostDispatch(hcQueryHostText)));
  SideInputs = std::make_unique<TRegisteredSideIOList>(this, sioInputs);
  SideOutputs = std::make_unique<TRegisteredSideIOList>(this, sioOutputs);
  PlugHelper->Instances.Add(this);
  ProgressReporter = this;
}

TVclKestrelPlug::~TVclKestrelPlug() {
  // The steps hold a raw pointer to this instance, so they go first. This also ends a tick that
  // KeepEditorTick left running after the editor was hidden.
  windows::RemoveAllAnimations(this);
  const int32_t open = PlugHelper->OpenEditors.IndexOf(this);
  if (open >= 0) PlugHelper->OpenEditors.Delete(open);
  // This step is registered under PlugHelper, not the instance, so the call above does not remove
  // it.
  if (PlugHelper->OpenEditors.Count == 0) windows::RemoveAnimation(HintTrackStep, PlugHelper);
  const int32_t index = PlugHelper->Instances.IndexOf(this);
  if (index >= 0) PlugHelper->Instances.Delete(index);
  // The oldest remaining instance takes over progress reports on this thread.
  ProgressReporter = PlugHelper->Instances.Count > 0 ? PlugHelper->Instance(0) : nullptr;
  vcl::Free(Editor);  // handed over by whoever shows it; goes while the rest still stands
}

void KP_STDCALL TVclKestrelPlug::FreePlugin() { delete this; }

intptr_t KP_STDCALL TVclKestrelPlug::HostCommand(int32_t ID, int32_t Index, intptr_t Value) {
  switch (ID) {
    case pcShowEditor:
      FEditorParent = AcceptedParent(Value);
      ShowEditorSide(FEditorParent);
      return 0;
    case pcMenuNavigation: return MenuNavigation(Index, Value);
    case pcEditorSnapshot: Snapshot(reinterpret_cast<SnapshotRecord*>(Value)); return 0;
    case pcQueryEventLoop: return QueryEventLoop(reinterpret_cast<EventLoopInfo*>(Value));
    default: return 0;
  }
}

// The host's buffer is a 24-bit bitmap without row padding, bottom row first.
void TVclKestrelPlug::Snapshot(SnapshotRecord* Record) {
  // A nonzero WidthWritten marks a record that is already filled, so it must be zero on entry.
  if (!Record || EditorHandle == 0 || Record->WidthWritten != 0) return;
  vcl::TControl* control = SnapshotControl(Editor);
  if (!control) return;
  const int32_t w = std::max(std::min(control->Width(), Record->MaxWidth), 0);
  const int32_t h = std::max(std::min(control->Height(), Record->MaxHeight), 0);
  Record->WidthWritten = w;
  Record->HeightWritten = h;
  // Without a pixel buffer the caller still learns the clipped size.
  if (w == 0 || h == 0 || !Record->Pixels) return;
  graphics::TDIB* dib = graphics::AcquireTempDIB(w, h);
  // Returns the temporary bitmap on every way out, including an exception while painting.
  const struct TGiveBack {
    graphics::TDIB* D;
    ~TGiveBack() { graphics::ReleaseTempDIB(D); }
  } giveBack{dib};
  dib->FillRect(vcl::Rect(0, 0, w, h), 0, 256);
  controls::PaintTo(control, dib, 0, 0);
  auto* rows = static_cast<uint8_t*>(Record->Pixels);
  for (int32_t y = 0; y < h; ++y) {
    const auto* from = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(dib->Image->Bits) +
                                                         static_cast<ptrdiff_t>(y) * dib->WidthBytes);
    // Rows are packed by the clipped width w, not MaxWidth. With h = 3, source row 0 lands in row
    // 2.
    uint8_t* to = rows + static_cast<ptrdiff_t>(h - 1 - y) * 3 * w;
    for (int32_t x = 0; x < w; ++x) {
      // The low three bytes are kept in order and the top one dropped: 0x11223344 becomes 44 33
      // 22.
      to[3 * x] = static_cast<uint8_t>(from[x]);
      to[3 * x + 1] = static_cast<uint8_t>(from[x] >> 8);
      to[3 * x + 2] = static_cast<uint8_t>(from[x] >> 16);
    }
  }
}

// The editor lives in any window of the display, the host's own or another client's, but
// not in the desktop, nor in itself or a window inside it (the window system would refuse
// the parent, and a host would wait for an editor that never shows).
os::HWND TVclKestrelPlug::AcceptedParent(intptr_t Value) {
  constexpr const char* Call = "HostCommand(ShowEditor)";
  const auto parent = static_cast<os::HWND>(Value);
  if (Value == 0) return 0;
  KP_REFUSE_HANDLE_UNLESS(static_cast<intptr_t>(parent) == Value && os::IsWindow(parent), Call,
                          "not a host window:", Value, 0);
  KP_REFUSE_HANDLE_UNLESS(parent != os::GetDesktopWindow(), Call, "the desktop:", Value, 0);
  if (auto* editor = dynamic_cast<vcl::TWinControl*>(Editor); editor && editor->HandleAllocated()) {
    const os::HWND own = editor->Handle();
    KP_REFUSE_HANDLE_UNLESS(parent != own, Call, "the editor's own window:", Value, 0);
    KP_REFUSE_HANDLE_UNLESS(!os::IsChild(own, parent), Call, "a window inside the editor:", Value, 0);
  }
  return parent;
}

void TVclKestrelPlug::ShowEditorSide(os::HWND ParentWindow) {
  graphics::TQuickListOf<TVclKestrelPlug>& editors = PlugHelper->OpenEditors;
  const int32_t open = editors.IndexOf(this);
  if (ParentWindow != 0) {
    if (editors.Count == 0) windows::AddAnimation(false, HintTrackStep, PlugHelper);
    if (open < 0) editors.Add(this);
    windows::AddAnimation(false, EditorTickStep, this);
    return;
  }
  if (!KeepEditorTick) windows::RemoveAnimation(EditorTickStep, this);
  if (open >= 0) editors.Delete(open);
  if (editors.Count == 0) windows::RemoveAnimation(HintTrackStep, PlugHelper);
}

intptr_t TVclKestrelPlug::QueryEventLoop(EventLoopInfo* Loop) {
  if (!Loop) return 0;
  Loop->Fd = os::EventLoopFd();
  const os::DWORD due = os::NextTimerDue();
  Loop->TimeoutMs = due == os::INFINITE ? -1 : static_cast<int32_t>(std::min<os::DWORD>(due, INT32_MAX));
  return 1;
}

// No loop is shared with a Linux host: the time it gives on its GUI thread is when the
// plug-in's windows, timers and the application's idle run. A host callback that calls
// HostIdle again finds it busy.
void KP_STDCALL TVclKestrelPlug::HostIdle() {
  static thread_local bool running = false;
  if (running) return;
  running = true;
  const struct TDone {
    ~TDone() { running = false; }  // also when the work throws
  } done;
  os::PumpPending();
  if (vcl::Application) vcl::Application->DoIdle();
}

int32_t KP_STDCALL TVclKestrelPlug::HostEvent(int32_t ID, int32_t Value, int32_t) {
  if (ID == 1) EventValue = Value;
  return 0;
}

void TVclKestrelPlug::ShowHostHint(const String& Msg, const String& Prefix) {
  // The local string keeps the character pointer valid for the duration of the host call.
  const String text = Prefix + Msg;
  Host->OnHintText(HostTag, text.c_str());
}

void TVclKestrelPlug::NameFolder(String& Result) { Result = vcl::UTF8ToString(Info->LongName) + "\\"; }

bool TVclKestrelPlug::OwnsControl(const vcl::TComponent* Control) const {
  if (!Control) return false;
  if (Editor && Control->Owner() == Editor) return true;
  if (EditorHandle == 0) return false;
  const os::HWND window = WindowOfControl(Control);
  return window != 0 && (window == EditorHandle || os::IsChild(EditorHandle, window));
}

void TVclKestrelPlug::BuildParamMenu(vcl::TMenuItem* Root, int32_t ParamIndex, const vcl::TNotifyEvent& OnClick,
                                     int32_t Keep) {
  if (!Root) return;
  if (Keep > 0 && Keep <= Root->Count() && windows::IsMenuLine(Root->Items(Keep - 1)))
    Root->Items(Keep - 1)->Visible = false;
  while (Root->Count() > std::max(Keep, 0)) Root->Delete(Root->Count() - 1);
  for (int32_t n = 0; n < MaxHostMenuEntries; ++n) {
    const auto* entry = reinterpret_cast<const MenuEntryRecord*>(HostDispatch(hcParamMenuEntry, ParamIndex, n));
    if (!entry) return;
    auto made = std::make_unique<windows::TQuickMenuItem>(nullptr);
    vcl::TMenuItem* item = made.get();
    Root->Add(item);  // Root owns it from here on
    made.release();
    item->SetCaption(entry->Caption ? vcl::UTF8ToString(entry->Caption) : String());
    item->Tag = n;
    item->SetChecked((entry->Flags & mefChecked) != 0);
    item->Enabled = (entry->Flags & mefDisabled) == 0;
    item->OnClick = OnClick;
  }
}

// A control's Tag is its parameter index, but only for controls the editor owns directly. For
// others -1 makes RouteHint send the plain hint.
int32_t TVclKestrelPlug::ParamIndexOfControl(const vcl::TComponent* Control) {
  if (Control && Editor && Control->Owner() == Editor) return static_cast<int32_t>(Control->Tag);
  return -1;
}

void TVclKestrelPlug::EditorTick() {}

int32_t TVclKestrelPlug::PitchToIncrement(float Cents) const {
  // Relaxed order is enough to read the one float; it does not order access to any other data.
  return PitchToIncrement(Cents, PitchFactor.load(std::memory_order_relaxed));
}

int32_t TVclKestrelPlug::PitchToIncrement(float Cents, float Factor) {
  // 0 cents gives Factor itself, and 1200 cents about twice Factor.
  const double x =
      std::exp(static_cast<double>(Cents) * static_cast<double>(CentToExpFactor)) * static_cast<double>(Factor);
  // The low 32 bits of the rounded value, also for values past the 64-bit range.
  if (!std::isfinite(x)) return 0;
  // Reduces modulo 2^32 first, since converting an out-of-range double to an integer is undefined.
  // 4294967301 becomes 5.
  double low = std::fmod(std::nearbyint(x), 4294967296.0);
  // fmod keeps the sign of its operand: -1 becomes 4294967295, which ends up as -1 in the signed
  // result.
  if (low < 0) low += 4294967296.0;
  return static_cast<int32_t>(static_cast<uint32_t>(low));
}

void TVclKestrelPlug::ShowPercent(double Value, double Divisor, const String& Prefix) {
  ShowHostHint(PercentText(Value, Divisor), Prefix);
}

void TVclKestrelPlug::ShowPan(double Value, const String& Prefix) { ShowHostHint(PanText(Value), Prefix); }

void TVclKestrelPlug::ShowWithUnit(double Value, int32_t Unit, const String& Prefix) {
  ShowHostHint(WithUnitText(Value, Unit), Prefix);
}

void TVclKestrelPlug::ShowStatusText(const String& Msg, const String& Prefix) {
  const String text = Prefix + Msg;
  HostDispatch(hcHostStatusText, 0, reinterpret_cast<intptr_t>(text.c_str()));
}

void TVclKestrelPlug::ReportProgress(int32_t Position, int32_t Total) {
  // Without a usable total there is no division and no progress mark, just the text.
  if (Total < 1) {
    ShowStatusText(ProgressText, "");
    return;
  }
  // Gives 0 to 20, hence the letters 'a' to 'u': position 50 of 200 is step 5, 'f'. The 64-bit
  // product cannot overflow.
  const int64_t step = static_cast<int64_t>(std::clamp(Position, 0, Total)) * 20 / Total;
  ShowStatusText(String("^.") + static_cast<char>('a' + step) + ProgressText, "");
}

intptr_t TVclKestrelPlug::HostDispatch(int32_t ID, int32_t Index, intptr_t Value) {
  return Host->HostDispatch(HostTag, ID, Index, Value);
}

// ---- thread progress ----

TVclKestrelPlug* ThreadProgressReporter() { return ProgressReporter; }
String& ThreadProgressText() { return ProgressText; }

void ReportThreadProgress(int32_t Position, int32_t Total) {
  if (ProgressReporter) ProgressReporter->ReportProgress(Position, Total);
}

// ---- module start and end ----

void StartPlugWrapper() {
  vcl::IsMultiThread = true;
  vcl::FormatSettings.DecimalSeparator = '.';
  PlugHelper = new TPlugHelper();
  vcl::Application->OnIdle = IdleRelay;
}

void EndPlugWrapper() {
  // Steps and handlers that use PlugHelper are detached before it is deleted.
  windows::RemoveAllAnimations(PlugHelper);
  vcl::Application->OnIdle = nullptr;
  vcl::Application->OnGetMainFormHandle = nullptr;
  vcl::Application->Handle = 0;
  delete PlugHelper;
  PlugHelper = nullptr;
}

#if defined(__i386__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// On 32-bit x86, Host must sit directly behind the plug-in header; a field placed ahead of it
// stops the build.
static_assert(offsetof(TVclKestrelPlug, Host) == PlugHeaderSize);
#pragma GCC diagnostic pop
#endif

}  // namespace kp
