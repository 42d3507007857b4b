// The LV2 UI: the plug-in instance's own editor (reached through instance access), shown
// in a window of ours inside the host's parent window and given time by the host's idle
// calls. The editor's changes go to the host as port writes, with touch gestures around
// drags; the host's port values move the editor's controls without change events.
//
// Everything here runs on the host's GUI thread. The editor's window belongs to the OS
// layer's connection; ours only makes the window the host embeds (its size fixed by the
// size hints suil reads) and puts the editor into it.
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <xcb/xcb.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "host/lib/GuiLoop.h"
#include "host/lv2/Lv2Instance.h"
#include "os/Backend.h"
#include "os/Debug.h"
#include "os/Input.h"
#include "os/Window.h"

namespace lv2host {

namespace {

// The editor's width as designed, at 96 pixels per inch.
constexpr double DesignWidth = 558;
// The editor's scale comes in quarter steps.
constexpr double ScaleStep = 0.25;
// Rounds of the plug-in's pending work a host's idle call runs at most.
constexpr int IdleRounds = 4;

// ICCCM WM_SIZE_HINTS: flags, then x, y, width, height, the minimum, the maximum, the
// increments, the aspects, the base size and the gravity.
constexpr uint32_t SizeHintsFields = 18;
constexpr uint32_t PMinSize = 16, PMaxSize = 32, PBaseSize = 256;

const void* Feature(const LV2_Feature* const* Features, const char* Uri) {
  for (; Features && *Features; ++Features)
    if (std::strcmp((*Features)->URI, Uri) == 0) return (*Features)->data;
  return nullptr;
}

void Complain(const std::string& Why) { std::fprintf(stderr, "ternion.lv2 UI: %s\n", Why.c_str()); }

// ui:scaleFactor among the host's options; 0 when it gives none.
float HostScale(const LV2_Feature* const* Features) {
  const auto* map = static_cast<const LV2_URID_Map*>(Feature(Features, LV2_URID__map));
  const auto* options = static_cast<const LV2_Options_Option*>(Feature(Features, LV2_OPTIONS__options));
  if (!map || !options) return 0;
  const LV2_URID scale = map->map(map->handle, LV2_UI__scaleFactor);
  const LV2_URID type = map->map(map->handle, LV2_ATOM__Float);
  for (const LV2_Options_Option* o = options; o->key; ++o)
    if (o->key == scale && o->type == type && o->size == sizeof(float) && o->value)
      return *static_cast<const float*>(o->value);
  return 0;
}

bool IsFlagPort(uint32_t Port) { return Port >= ExtraPort(xInvert1) && Port <= ExtraPort(xAM); }

}  // namespace

class TEditorUi final : public TEditorListener {
 public:
  static LV2UI_Handle Instantiate(LV2UI_Write_Function Write, LV2UI_Controller Controller, LV2UI_Widget* Widget,
                                  const LV2_Feature* const* Features);
  ~TEditorUi();
  TEditorUi(const TEditorUi&) = delete;
  TEditorUi& operator=(const TEditorUi&) = delete;

  int Idle();
  void PortEvent(uint32_t Port, uint32_t Size, uint32_t Format, const void* Buffer);
  // The instance goes (freed by the host, or this UI closes): the editor is hidden and
  // nothing of the instance is touched afterwards.
  void Forget();

  void ParamChanged(int32_t Index, int32_t Value) override;

 private:
  TEditorUi(TLv2Instance* Instance, LV2UI_Write_Function Write, LV2UI_Controller Controller, const LV2UI_Touch* Touch)
      : FInstance(Instance), FWrite(Write), FController(Controller), FTouch(Touch) {
    FLast.fill(std::numeric_limits<float>::quiet_NaN());
  }
  bool Show(uint32_t Parent, const LV2UI_Resize* Resize, float Scale, std::string& Why);
  void Pump();
  void WritePort(uint32_t Port, float Value);
  void Gesture(int32_t Port);
  void WriteFlags();
  TInstrument& Instrument() const { return FInstance->Instrument; }
  kp::TKestrelPlug* Plug() const { return FInstance->Instrument.Plug(); }

  TLv2Instance* FInstance;  // null once forgotten
  LV2UI_Write_Function FWrite;
  LV2UI_Controller FController;
  const LV2UI_Touch* FTouch;
  xcb_connection_t* FConnection = nullptr;
  xcb_window_t FWindow = 0;
  bool FCounted = false;               // among the process's open editors
  std::array<float, PortCount> FLast;  // what the host holds, as far as this UI knows
  TFlagBits FFlags = 0;                // the switches as the host knows them
  int32_t FGrabbed = -1;               // the port of the drag under way
};

LV2UI_Handle TEditorUi::Instantiate(LV2UI_Write_Function Write, LV2UI_Controller Controller, LV2UI_Widget* Widget,
                                    const LV2_Feature* const* Features) {
  auto* instance = static_cast<TLv2Instance*>(const_cast<void*>(Feature(Features, LV2_INSTANCE_ACCESS_URI)));
  const auto parent = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Feature(Features, LV2_UI__parent)));
  if (!instance || !parent) {
    Complain("the host offers no instance access or no parent window");
    return nullptr;
  }
  if (os::IsHeadless()) {
    Complain("the plug-in runs without an X display");
    return nullptr;
  }
  const std::lock_guard guard(InstancesLock());
  if (std::find(Instances().begin(), Instances().end(), instance) == Instances().end() || instance->Ui) {
    Complain("the instance is not this plug-in's, or its editor is shown already");
    return nullptr;
  }
  auto* ui =
      new TEditorUi(instance, Write, Controller, static_cast<const LV2UI_Touch*>(Feature(Features, LV2_UI__touch)));
  std::string why;
  if (!ui->Show(parent, static_cast<const LV2UI_Resize*>(Feature(Features, LV2_UI__resize)), HostScale(Features),
                why)) {
    Complain(why);
    delete ui;
    return nullptr;
  }
  *Widget = reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(ui->FWindow));
  return ui;
}

// The editor goes into a window of ours in the host's, sized as the editor is. Before
// the editor moves, every instrument settles with the editors' thread.
bool TEditorUi::Show(uint32_t Parent, const LV2UI_Resize* Resize, float Scale, std::string& Why) {
  FConnection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(FConnection)) {
    Why = "cannot reach the X display";
    return false;
  }
  FWindow = xcb_generate_id(FConnection);
  const uint32_t values[] = {XCB_BACK_PIXMAP_NONE};
  xcb_generic_error_t* error =
      xcb_request_check(FConnection, xcb_create_window_checked(FConnection, XCB_COPY_FROM_PARENT, FWindow, Parent, 0, 0,
                                                               1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                                               XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP, values));
  if (error) {
    std::free(error);
    FWindow = 0;
    Why = "the host's parent window cannot hold a window";
    return false;
  }
  FInstance->Ui = this;
  Instrument().SetEditorListener(this);
  TInstrument::EditorOpened();
  FCounted = true;
  for (TLv2Instance* instance : Instances()) instance->Instrument.Settle();

  Plug()->HostCommand(kp::pcShowEditor, 0, static_cast<intptr_t>(FWindow));
  os::RECT bounds{};
  const os::HWND editor = Plug()->EditorHandle;
  if (!editor || !os::IsWindowVisible(editor) || !os::GetWindowRect(editor, &bounds)) {
    Why = "the editor cannot be shown in the host's window";
    return false;
  }
  const auto width = static_cast<uint32_t>(bounds.right - bounds.left);
  const auto height = static_cast<uint32_t>(bounds.bottom - bounds.top);
  const uint32_t size[] = {width, height};
  xcb_configure_window(FConnection, FWindow, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  uint32_t hints[SizeHintsFields] = {PMinSize | PMaxSize | PBaseSize};
  hints[5] = hints[7] = hints[15] = width;
  hints[6] = hints[8] = hints[16] = height;
  xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, FWindow, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                      SizeHintsFields, hints);
  xcb_map_window(FConnection, FWindow);
  xcb_flush(FConnection);
  if (Resize) Resize->ui_resize(Resize->handle, static_cast<int>(width), static_cast<int>(height));

  // The scale was taken when the plug-in was loaded, for every editor of the process.
  const double scale = width / DesignWidth;
  if (Scale > 0 && std::fabs(Scale - scale) >= ScaleStep / 2) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "ternion.lv2: the host draws at scale %.2f; the editor keeps the scale %.2f it was loaded with "
                  "(\"Main PPI\" in the registry, else the X server's DPI)",
                  static_cast<double>(Scale), scale);
    os::OutputDebugStringA(line);
  }
  Instrument().SyncControls();
  FFlags = Instrument().Flags();
  return true;
}

TEditorUi::~TEditorUi() {
  {
    const std::lock_guard guard(InstancesLock());
    Forget();
  }
  if (!FConnection) return;
  // Waited for: the host may look at its parent's children as soon as cleanup returns, and
  // a request still in flight (or a disconnect the server has yet to read) leaves the widget
  // there for a while.
  if (FWindow) std::free(xcb_request_check(FConnection, xcb_destroy_window_checked(FConnection, FWindow)));
  xcb_disconnect(FConnection);
}

void TEditorUi::Forget() {
  if (FInstance) {
    if (FGrabbed >= 0 && FTouch) FTouch->touch(FTouch->handle, static_cast<uint32_t>(FGrabbed), false);
    FGrabbed = -1;
    Instrument().SetEditorListener(nullptr);
    if (FWindow) Plug()->HostCommand(kp::pcShowEditor, 0, 0);
    FInstance->Ui = nullptr;
    FInstance = nullptr;
  }
  if (!FCounted) return;
  // What waits for the editors' thread is taken in while this is it.
  for (TLv2Instance* instance : Instances()) instance->Instrument.TakeInOnEditorThread();
  TInstrument::EditorClosed();
  FCounted = false;
}

void ForgetUiOf(TLv2Instance& Instance) {
  if (Instance.Ui) Instance.Ui->Forget();
}

// What waits for this thread first, then the plug-in's window-system work, as often as
// the plug-in says more waits at once.
int TEditorUi::Idle() {
  const std::lock_guard guard(InstancesLock());
  if (!FInstance) return 1;
  for (TLv2Instance* instance : Instances()) instance->Instrument.TakeInOnEditorThread();
  FFlags = Instrument().Flags();  // switches set so far came from the host
  Pump();
  if (!FInstance) return 1;
  if (FGrabbed >= 0 && !os::GetCapture()) Gesture(-1);
  WriteFlags();
  return 0;
}

void TEditorUi::Pump() {
  for (int round = 0; round < IdleRounds && FInstance; ++round) {
    Plug()->HostIdle();
    if (!FInstance) return;
    const kp::EventLoopInfo loop = host::QueryEventLoop(Plug());
    if (loop.TimeoutMs != 0 && !host::WaitForWork(loop, 0)) return;
  }
}

// The editor's switches reach the host as the ports' values.
void TEditorUi::WriteFlags() {
  const TFlagBits now = Instrument().Flags();
  for (uint32_t f = 0; f <= xAM - xInvert1; ++f)
    if ((now ^ FFlags) >> f & 1)
      WritePort(ExtraPort(static_cast<TExtraIndex>(xInvert1 + f)), (now >> f & 1) ? 1.0f : 0.0f);
  FFlags = now;
}

void TEditorUi::WritePort(uint32_t Port, float Value) {
  FLast[Port] = Value;
  FWrite(FController, Port, sizeof Value, 0, &Value);
}

// A change while the mouse is held is part of a drag: the host hears of the drag's port
// before its first value, and of its end when the capture ends.
void TEditorUi::ParamChanged(int32_t Index, int32_t Value) {
  if (!FInstance || Index < 0 || Index >= ParamCount) return;
  const uint32_t port = FirstParamPort + static_cast<uint32_t>(Index);
  if (os::GetCapture() && FGrabbed != static_cast<int32_t>(port)) Gesture(static_cast<int32_t>(port));
  WritePort(port, static_cast<float>(Value));
}

void TEditorUi::Gesture(int32_t Port) {
  if (FGrabbed >= 0 && FTouch) FTouch->touch(FTouch->handle, static_cast<uint32_t>(FGrabbed), false);
  FGrabbed = Port;
  if (FGrabbed >= 0 && FTouch) FTouch->touch(FTouch->handle, static_cast<uint32_t>(FGrabbed), true);
}

// A value the host already holds as far as this UI knows (its own write coming back) and
// the port of a drag under way are left alone.
void TEditorUi::PortEvent(uint32_t Port, uint32_t Size, uint32_t Format, const void* Buffer) {
  const std::lock_guard guard(InstancesLock());
  if (!FInstance || Format != 0 || Size != sizeof(float) || !Buffer || Port >= PortCount) return;
  float value;
  std::memcpy(&value, Buffer, sizeof value);
  if (std::isnan(value) || value == FLast[Port] || static_cast<int32_t>(Port) == FGrabbed) return;
  FLast[Port] = value;
  if (Port >= FirstParamPort && Port < FirstExtraPort) {
    Instrument().MoveControl(static_cast<int32_t>(Port - FirstParamPort), value);
  } else if (IsFlagPort(Port)) {
    const TFlagBits bit = 1u << (Port - ExtraPort(xInvert1));
    Instrument().SetFlags(bit, value > 0.5f ? bit : 0);
    FFlags = Instrument().Flags();
  }
}

namespace {

TEditorUi* Ui(LV2UI_Handle Handle) { return static_cast<TEditorUi*>(Handle); }

LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function Write,
                         LV2UI_Controller Controller, LV2UI_Widget* Widget, const LV2_Feature* const* Features) {
  return TEditorUi::Instantiate(Write, Controller, Widget, Features);
}

void Cleanup(LV2UI_Handle Handle) { delete Ui(Handle); }

void PortEvent(LV2UI_Handle Handle, uint32_t Port, uint32_t Size, uint32_t Format, const void* Buffer) {
  Ui(Handle)->PortEvent(Port, Size, Format, Buffer);
}

int Idle(LV2UI_Handle Handle) { return Ui(Handle)->Idle(); }

const LV2UI_Idle_Interface IdleInterface = {Idle};

const void* ExtensionData(const char* Uri) {
  return std::strcmp(Uri, LV2_UI__idleInterface) == 0 ? &IdleInterface : nullptr;
}

const LV2UI_Descriptor Descriptor = {UiUri, Instantiate, Cleanup, PortEvent, ExtensionData};

}  // namespace

}  // namespace lv2host

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t Index) {
  return Index == 0 ? &lv2host::Descriptor : nullptr;
}
