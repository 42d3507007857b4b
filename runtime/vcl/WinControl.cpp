/*
 * Implements the windowed control: a control with a native window that holds child controls, lays
 * them out, paints the windowless ones and routes input to them. The window is made lazily, by
 * Handle or by UpdateShowing once the parent has one, and FHandle stays 0 until then, so most
 * methods work in both states. Messages enter at WndProc, which forwards mouse messages to
 * windowless children, and go on to Dispatch, which calls the handlers here, the base class or
 * DefaultHandler. Bounds travel both ways: SetBounds pushes the fields to the window, and
 * UpdateBoundsFromWindow pulls them back after the system moves it. FControls holds the children
 * from bottom to top, while FTabList holds just the windowed ones in tab order; InsertControl and
 * RemoveControl keep the two in step.
 */
#include "vcl/Controls.h"

#include <algorithm>

#include "os/Input.h"
#include "vcl/ControlWindows.h"
#include "vcl/Forms.h"
#include "vcl/TypInfo.h"

namespace vcl {

using namespace detail;

const TClassInfo& TWinControl::StaticClass() {
  using C = TWinControl;
  // Built once, on the first call. Stored applies to the property added last, so it must directly
  // follow TabOrder. TabOrder has no default and is therefore written whenever there is a parent,
  // even when it is 0; without a parent it would read as -1.
  static const TClassInfo info = TClassBuilder<C>("TWinControl", &TControl::StaticClass())
                                     .Int("TabOrder", &C::TabOrder, &C::SetTabOrder, std::nullopt)
                                     .Stored([](const C& c) { return c.Parent() != nullptr; })
                                     .Object("Padding", [](C& c) { return c.Padding(); })
                                     .Bool("TabStop", &C::TabStop, &C::SetTabStop, false)
                                     .Event("OnAlignPosition", &C::OnAlignPosition)
                                     .Event("OnEnter", &C::OnEnter)
                                     .Event("OnExit", &C::OnExit)
                                     .Event("OnKeyDown", &C::OnKeyDown)
                                     .Event("OnKeyPress", &C::OnKeyPress)
                                     .Event("OnKeyUp", &C::OnKeyUp)
                                     .Done();
  return info;
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
  // Padding is taken off the client area in AlignControls, so a change of it needs a new layout.
  FPadding.OnChange = [this](TObject*) { Realign(); };
}

TWinControl::~TWinControl() {
  Destroying();
  // Leave the parent while still whole: it keeps windowed children in its tab order too.
  if (Parent()) Parent()->RemoveControl(this);
  // The window goes before the child objects. Destroying it destroys the child windows too, and
  // their WM_NCDESTROY still finds live controls that can clear their own FHandle.
  if (FHandle) DestroyHandle();
  // Child controls go with their parent, whoever owns them.
  while (!FControls.empty()) {
    TControl* c = FControls.back();
    // BeforeDestruction can run code that changes FControls. The last entry is therefore checked
    // again, and if it is no longer c the loop starts over instead of deleting a control that may
    // already be gone.
    c->BeforeDestruction();
    if (FControls.empty() || FControls.back() != c) continue;
    RemoveControl(c);
    delete c;
  }
}

// Creates the window on demand. Code that must not cause that tests FHandle instead.
HWND TWinControl::Handle() {
  if (!FHandle) CreateHandle();
  return FHandle;
}

// Sets the foreign window that hosts a control without a Parent. With a Parent, the value is just
// remembered, because CreateParams prefers the parent's window.
void TWinControl::SetParentWindow(HWND Value) {
  if (FParentWindow == Value) return;
  FParentWindow = Value;
  if (FHandle && !Parent()) {
    os::SetParent(FHandle, Value);
    // SetParent does not change the style bits, so WS_CHILD and WS_POPUP are swapped here to
    // match: child inside a host window, popup without one.
    const auto style = static_cast<os::DWORD>(os::GetWindowLongPtr(FHandle, os::GWL_STYLE));
    const os::DWORD kind = Value ? os::WS_CHILD : os::WS_POPUP;
    os::SetWindowLongPtr(FHandle, os::GWL_STYLE,
                         static_cast<os::LONG_PTR>((style & ~(os::WS_CHILD | os::WS_POPUP)) | kind));
  }
}

// Visible here and in each parent up to the top. It says nothing about whether a window exists
// yet.
bool TWinControl::Showing() const {
  if (!Visible()) return false;
  return Parent() ? Parent()->Showing() : true;
}

void TWinControl::InsertControl(TControl* AControl) {
  // The link must be set before UpdateShowing below, since both Showing and CreateParams go
  // through Parent().
  AControl->FParent = this;
  FControls.push_back(AControl);
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
    FTabList.push_back(w);
    // When this control has no window yet, the child's window is made later, by CreateHandle.
    if (FHandle && w->Visible()) w->UpdateShowing();
  }
  // A control that follows its parent's colour, font or hint setting has to pick up the values of
  // its new parent.
  if (AControl->FParentColor) AControl->Perform(CM_PARENTCOLORCHANGED, 0, 0);
  if (AControl->FParentFont) AControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
  if (AControl->FParentShowHint) AControl->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
  // The last argument is 1 for an inserted control and 0 for a removed one.
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
  AControl->Invalidate();
  if (AControl->Align() != alNone) Realign();
}

void TWinControl::RemoveControl(TControl* AControl) {
  // Done while the control is still linked, so that the area it covered can be repainted.
  AControl->Invalidate();
  if (AControl == CaptureControl) SetCaptureControl(nullptr);
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
    FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), w), FTabList.end());
    // When this control is itself being destroyed, the child's window is left alone here, as it
    // goes with the window of this one.
    if (w->FHandle && !ComponentState().Contains(csDestroying)) w->DestroyHandle();
  }
  // Otherwise the next mouse move would send CM_MOUSELEAVE to a control that is no longer a child.
  if (FMouseControl.Get() == AControl) FMouseControl = nullptr;
  FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
  AControl->FParent = nullptr;
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
  if (AControl->Align() != alNone) Realign();
}

// A control contains itself; null is contained nowhere.
bool TWinControl::ContainsControl(const TControl* AControl) const {
  for (const TControl* c = AControl; c; c = c->Parent())
    if (c == this) return true;
  return false;
}

// P is in client coordinates of this control. Just direct children are searched, and windowed ones
// are skipped unless AllowWinControls is set.
TControl* TWinControl::ControlAtPos(TPoint P, bool AllowDisabled, bool AllowWinControls) {
  // Backwards, because later entries are painted over earlier ones and so the topmost control
  // wins.
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    const bool windowed = dynamic_cast<TWinControl*>(c) != nullptr;
    if (windowed && !AllowWinControls) continue;
    if (!c->Visible() || (!c->Enabled() && !AllowDisabled)) continue;
    TRect r = c->GetClientRect();
    r.Offset(c->Left(), c->Top());
    if (!r.Contains(P.X, P.Y)) continue;
    // The control has the last word on its shape and gets the point in its own coordinates: for a
    // control at (10, 20), P = (15, 27) becomes (5, 7). An answer of 0 lets the search go on to
    // what lies beneath.
    if (c->Perform(CM_HITTEST, 0, LParamOf({P.X - c->Left(), P.Y - c->Top()})) != 0) return c;
  }
  return nullptr;
}

bool TWinControl::Focused() const { return FHandle && os::GetFocus() == FHandle; }

// One hidden or disabled control anywhere up the parent chain is enough to refuse the focus.
bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

// Inside a form the request goes through SetActiveControl, so that the form knows its active
// control; a form itself, or a control outside one, focuses its window directly.
void TWinControl::SetFocus() {
  if (TCustomForm* form = GetParentForm(); form && form != this) {
    form->SetActiveControl(this);
  } else if (CanFocus()) {
    os::SetFocus(Handle());
  }
}

// The order is not stored but is the position in the parent's FTabList, so it has no gaps or
// duplicates.
int32_t TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  const auto& list = Parent()->FTabList;
  return static_cast<int32_t>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TWinControl::SetTabOrder(int32_t Value) {
  if (!Parent()) return;
  auto& list = Parent()->FTabList;
  // InsertControl enters a windowed child in this list when it sets the parent, so the search
  // finds it. Erasing first makes Value the final position: in [A, B, C], giving A the order 5
  // leaves [B, C], clamps 5 to 2 and yields [B, C, A].
  list.erase(std::find(list.begin(), list.end(), this));
  const auto at = static_cast<size_t>(std::clamp<int32_t>(Value, 0, static_cast<int32_t>(list.size())));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
}

// Appends to List, depth first: a control comes before its own children, and these come before its
// next sibling.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
  for (TWinControl* c : FTabList) {
    List.push_back(c);
    c->GetTabOrderList(List);
  }
}

// Searches the whole subtree in tab order, wrapping around at the ends. Answers null when no other
// control qualifies; CheckParent limits the result to direct children.
TWinControl* TWinControl::FindNextControl(TWinControl* Current, bool GoForward, bool CheckTabStop, bool CheckParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  const auto n = static_cast<std::ptrdiff_t>(list.size());
  std::ptrdiff_t start = std::find(list.begin(), list.end(), Current) - list.begin();
  // Current is unknown or null: start just outside the list, so that the first step lands on the
  // first entry going forward and on the last going backward.
  if (start == n) start = GoForward ? n - 1 : 0;
  for (std::ptrdiff_t k = 1; k <= n; ++k) {
    // Adding n after the first remainder keeps the index from being negative: with n = 4 and start
    // = 0, one step back gives -1, then 3.
    const std::ptrdiff_t i = ((GoForward ? start + k : start - k) % n + n) % n;
    TWinControl* c = list[static_cast<size_t>(i)];
    if (c == Current) continue;
    if ((!CheckTabStop || c->TabStop()) && (!CheckParent || c->Parent() == this) && c->CanFocus()) return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* Current, bool GoForward, bool CheckTabStop) {
  if (TWinControl* next = FindNextControl(Current, GoForward, CheckTabStop, false)) next->SetFocus();
}

// Calls nest. Each one needs its EnableAlign, also when an exception passes, or the layout stays
// off.
void TWinControl::DisableAlign() { ++FAlignLevel; }

// The outermost call catches up with a layout asked for in between; however many requests came, it
// runs once.
void TWinControl::EnableAlign() {
  if (--FAlignLevel == 0 && FAlignPending) Realign();
}

void TWinControl::Realign() {
  // Requests made while disabled or loading are just noted in FAlignPending.
  if (FAlignLevel > 0 || ComponentState().Contains(csLoading)) {
    FAlignPending = true;
    return;
  }
  FAlignPending = false;
  AlignChildren();
}

void TWinControl::AlignChildren() {
  // Placing an aligned child calls back into Realign through its SetBounds. The flag ends that
  // recursion, and it is cleared on an exception too, since otherwise no later layout would run.
  if (ControlState.Contains(csAligning)) return;
  ControlState.Include(csAligning);
  try {
    TRect r = GetClientRect();
    AlignControls(nullptr, r);
  } catch (...) {
    ControlState.Exclude(csAligning);
    throw;
  }
  ControlState.Exclude(csAligning);
}

// Each aligned control takes a strip off R, and the next one gets what is left. In a 200 by 100
// client area without padding, an alTop control 20 high gets (0, 0, 200, 20) as left, top, width
// and height, an alLeft control 50 wide then gets (0, 20, 50, 80), and alClient gets (50, 20, 150,
// 80).
void TWinControl::AlignControls(TControl*, TRect& R) {
  // Anchored controls are measured against the whole client area, not against what padding and
  // aligned controls leave over.
  const TRect client = R;
  R.Left += FPadding.Left(), R.Top += FPadding.Top(), R.Right -= FPadding.Right(), R.Bottom -= FPadding.Bottom();
  // Edges first in the framework's order, then the client, then the anchored rest. A
  // control aligned with margins takes its margins out of the space it is given.
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
    // Controls with the same alignment are served in FControls order, so the earlier one lies
    // nearer the edge.
    for (TControl* c : FControls) {
      if (c->Align() != a || !c->Visible()) continue;
      const bool m = c->AlignWithMargins();
      const int32_t ml = m ? c->Margins()->Left() : 0, mt = m ? c->Margins()->Top() : 0;
      const int32_t mr = m ? c->Margins()->Right() : 0, mb = m ? c->Margins()->Bottom() : 0;
      const int32_t w = c->Width(), h = c->Height();
      switch (a) {
        case alTop:
          c->SetBounds(R.Left + ml, R.Top + mt, R.Width() - ml - mr, h);
          R.Top += h + mt + mb;
          break;
        case alBottom:
          c->SetBounds(R.Left + ml, R.Bottom - h - mb, R.Width() - ml - mr, h);
          R.Bottom -= h + mt + mb;
          break;
        case alLeft:
          c->SetBounds(R.Left + ml, R.Top + mt, w, R.Height() - mt - mb);
          R.Left += w + ml + mr;
          break;
        case alRight:
          c->SetBounds(R.Right - w - mr, R.Top + mt, w, R.Height() - mt - mb);
          R.Right -= w + ml + mr;
          break;
        // R is not reduced here, so several alClient controls get the same space and overlap.
        default: c->SetBounds(R.Left + ml, R.Top + mt, R.Width() - ml - mr, R.Height() - mt - mb); break;
      }
    }
  }
  for (size_t i = 0; i < FControls.size(); ++i) {
    TControl* c = FControls[i];
    if (c->Align() == alNone) c->AnchorTo(client.Width(), client.Height());
    if (c->Align() != alCustom || !c->Visible()) continue;
    int32_t x = c->Left(), y = c->Top(), w = c->Width(), h = c->Height();
    // Starts from the current bounds, which stay as they are when no handler changes them. R is
    // passed by reference, so whatever CustomAlignPosition takes from it is missing for the next
    // alCustom control.
    CustomAlignPosition(c, x, y, w, h, R, TAlignInfo{static_cast<int32_t>(i), alCustom});
    c->SetBounds(x, y, w, h);
  }
}

void TWinControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // A refused size keeps the old one, but the move to the new position still takes place.
  if (!CheckNewSize(AWidth, AHeight)) AWidth = FWidth, AHeight = FHeight;
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  const bool resized = AWidth != FWidth || AHeight != FHeight;
  // The fields are set before the window is moved. SetWindowPos sends WM_WINDOWPOSCHANGED while it
  // runs, and UpdateBoundsFromWindow then finds matching values and returns without a second
  // Realign and Resize.
  FLeft = ALeft, FTop = ATop, FWidth = AWidth, FHeight = AHeight;
  if (FHandle) os::SetWindowPos(FHandle, 0, ALeft, ATop, AWidth, AHeight, os::SWP_NOZORDER | os::SWP_NOACTIVATE);
  UpdateAnchorRules();
  // The parent may put an aligned control straight back into its strip, or move the siblings after
  // a change of height or width.
  if (Parent() && Align() != alNone) Parent()->Realign();
  if (resized) {
    Realign();
    if (!ComponentState().Contains(csLoading)) Resize();
  }
}

// Takes over bounds that the system gave the window. It does not call SetWindowPos, so the change
// is not echoed back.
void TWinControl::UpdateBoundsFromWindow() {
  os::RECT r{};
  if (!os::GetWindowRect(FHandle, &r)) return;
  os::POINT origin{r.left, r.top};
  // GetWindowRect answers screen coordinates, while Left and Top of a child count from the
  // parent's client area. GetParent can also answer the owner of a popup window, so the conversion
  // is made only for a real parent or host.
  if (const HWND parent = os::GetParent(FHandle); parent && (Parent() || FParentWindow))
    os::ScreenToClient(parent, &origin);
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (origin.x == FLeft && origin.y == FTop && w == FWidth && h == FHeight) return;
  const bool resized = w != FWidth || h != FHeight;
  FLeft = origin.x, FTop = origin.y, FWidth = w, FHeight = h;
  if (resized) {
    Realign();
    Resize();
  }
}

TRect TWinControl::GetClientRect() const {
  if (!FHandle) return TControl::GetClientRect();
  os::RECT r{};
  os::GetClientRect(FHandle, &r);
  return {r.left, r.top, r.right, r.bottom};
}

TPoint TWinControl::ClientOrigin() const {
  if (!FHandle) return TControl::ClientOrigin();
  os::POINT p{0, 0};
  os::ClientToScreen(FHandle, &p);
  return {p.x, p.y};
}

void TWinControl::Invalidate() {
  // An opaque control covers its whole area when painting, so erasing the background first would
  // just flicker.
  if (FHandle) os::InvalidateRect(FHandle, nullptr, !ControlStyle.Contains(csOpaque));
}

void TWinControl::Update() {
  if (FHandle) os::UpdateWindow(FHandle);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

void TWinControl::ChangeScale(int32_t M, int32_t D) {
  if (M == D || D == 0) return;
  DisableAlign();
  try {
    // Runs over a copy, as do the other loops that call into children, because such a call may
    // change FControls.
    for (TControl* c : std::vector<TControl*>(FControls)) c->ChangeScale(M, D);
    TControl::ChangeScale(M, D);
    // Anchoring keeps the scaled distances from now on.
    for (TControl* c : FControls) c->UpdateAnchorRules();
  } catch (...) {
    EnableAlign();
    throw;
  }
  // Drops the layout requests that the scaling itself raised, so the children keep their scaled
  // bounds. After an exception they are kept, and EnableAlign lays the children out again.
  FAlignPending = false;
  EnableAlign();
}

// Reports just the children that Root owns; those with another owner are left out.
void TWinControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (TControl* c : std::vector<TControl*>(FControls))
    if (c->Owner() == Root) Proc(c);
}

// Fills in the defaults for the window from the current state of the control. Asking for the
// parent's Handle creates the parent's window if it does not exist yet.
void TWinControl::CreateParams(TCreateParams& Params) {
  Params.Caption = Caption();
  Params.Style = os::WS_CHILD | os::WS_CLIPSIBLINGS;
  if (ControlStyle.Contains(csAcceptsControls)) Params.Style |= os::WS_CLIPCHILDREN;
  if (Visible()) Params.Style |= os::WS_VISIBLE;
  if (!Enabled()) Params.Style |= os::WS_DISABLED;
  if (FTabStop) Params.Style |= os::WS_TABSTOP;
  Params.X = FLeft, Params.Y = FTop, Params.Width = FWidth, Params.Height = FHeight;
  if (Parent()) {
    Params.WndParent = Parent()->Handle();
  } else {
    Params.WndParent = FParentWindow;
    // With neither a parent nor a host window, WS_CHILD would make the creation fail, so the
    // window becomes a popup.
    if (!FParentWindow) Params.Style = (Params.Style & ~os::WS_CHILD) | os::WS_POPUP;
  }
  Params.WindowClass.style = os::CS_VREDRAW | os::CS_HREDRAW | os::CS_DBLCLKS;
  Params.WindowClass.lpfnWndProc = ControlWindowProc;
  Params.WindowClass.hCursor = os::LoadCursor(0, os::IDC_ARROW);
  Params.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  os::WNDCLASS existing{};
  // The window class is named after the control's class and registered when the first window of
  // that name is made; later ones find it here.
  if (!os::GetClassInfo(0, params.WinClassName.c_str(), &existing)) {
    params.WindowClass.lpszClassName = params.WinClassName.c_str();
    if (!os::RegisterClass(&params.WindowClass))
      throw EOutOfResources("Cannot register window class " + params.WinClassName);
  }
  CreateWindowHandle(params);
  if (!FHandle) throw EOutOfResources("Error creating window " + Name());
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
  // CreateWindowEx sends messages before it returns, when the new handle is not yet mapped to a
  // control. CreationControl names the control concerned during that time.
  CreationControl = this;
  const HWND handle =
      os::CreateWindowEx(Params.ExStyle, Params.WinClassName.c_str(), Params.Caption.c_str(), Params.Style, Params.X,
                         Params.Y, Params.Width, Params.Height, Params.WndParent, 0, 0, Params.Param);
  CreationControl = nullptr;
  // FHandle may already have been set while the creation messages were handled; then there is
  // nothing left to record.
  if (handle && !FHandle) {
    FHandle = handle;
    MapWindow(handle, this);
  }
}

void TWinControl::CreateHandle() {
  if (FHandle) return;
  CreateWnd();
  // Windowed children that show come with their parent, bottom first.
  for (TControl* c : std::vector<TControl*>(FControls))
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->Visible() && !w->FHandle) w->CreateHandle();
}

void TWinControl::DestroyWnd() { DestroyWindowHandle(); }

void TWinControl::DestroyWindowHandle() {
  ControlState.Include(csDestroyingHandle);
  // A copy is needed because WM_NCDESTROY, handled inside DestroyWindow, sets FHandle to 0.
  const HWND handle = FHandle;
  if (handle) os::DestroyWindow(handle);
  // A window destroyed elsewhere has already let go (WM_NCDESTROY); this one surely has.
  if (FHandle == handle && handle) {
    UnmapWindow(handle);
    FHandle = 0;
  }
  ControlState.Exclude(csDestroyingHandle);
}

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  DestroyWnd();
}

// For changes that a living window cannot take on. Child windows are destroyed along with this
// one, and CreateHandle makes those of visible children anew.
void TWinControl::RecreateWnd() {
  if (!FHandle) return;
  ControlState.Include(csRecreating);
  DestroyHandle();
  CreateHandle();
  ControlState.Exclude(csRecreating);
}

// Brings the window in line with Showing. A hidden control needs no walk through its children,
// because their windows vanish with its own.
void TWinControl::UpdateShowing() {
  if (!Showing()) {
    if (FHandle) os::ShowWindow(FHandle, os::SW_HIDE);
    return;
  }
  // Waits for the parent's window rather than forcing it; the parent's CreateHandle makes this one
  // later.
  if (!FHandle && (!Parent() || Parent()->FHandle)) CreateHandle();
  // Shows the window without activating it, so the focus stays where it is.
  if (FHandle) os::ShowWindow(FHandle, os::SW_SHOWNA);
  for (TWinControl* c : FTabList)
    if (c->Visible()) c->UpdateShowing();
}

void TWinControl::PaintWindow(os::HDC) {}

// Paints the windowless children onto this control's device context, bottom first; windowed ones
// get their own WM_PAINT. First skips the children below it, and one that is not in the list
// paints nothing.
void TWinControl::PaintControls(os::HDC DC, TControl* First) {
  auto it = FControls.begin();
  if (First) it = std::find(FControls.begin(), FControls.end(), First);
  for (; it != FControls.end(); ++it) {
    TControl* c = *it;
    if (dynamic_cast<TWinControl*>(c) || !c->Visible()) continue;
    const os::RECT bounds{c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()};
    if (!os::RectVisible(DC, &bounds)) continue;
    const int32_t saved = os::SaveDC(DC);
    os::POINT origin{};
    os::GetViewportOrgEx(DC, &origin);
    // Moves the origin so that the child paints from (0, 0): with the origin at (0, 0) and the
    // child at (10, 20), its (3, 4) lands on (13, 24). The clip rectangle is given in these
    // shifted coordinates, and RestoreDC undoes both for the next child.
    os::SetViewportOrgEx(DC, origin.x + c->Left(), origin.y + c->Top(), nullptr);
    os::IntersectClipRect(DC, 0, 0, c->Width(), c->Height());
    c->Perform(os::WM_PAINT, DC, 0);
    os::RestoreDC(DC, saved);
  }
}

void TWinControl::PaintHandler(TMessage& Message) {
  auto dc = static_cast<os::HDC>(Message.WParam);
  os::PAINTSTRUCT ps{};
  // A context in WParam comes from the caller, who also releases it. Only without one are
  // BeginPaint and EndPaint used, as a pair.
  if (!dc) dc = os::BeginPaint(FHandle, &ps);
  if (dc) {
    PaintWindow(dc);
    PaintControls(dc, nullptr);
  }
  if (!Message.WParam) os::EndPaint(FHandle, &ps);
}

// True when a handler has consumed the key by setting it to 0. A form with KeyPreview sees the key
// first and can keep it from the control.
bool TWinControl::DoKeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomForm* form = GetParentForm();
  if (form && form != this && form->KeyPreview) {
    form->KeyDown(Key, Shift);
    if (!Key) return true;
  }
  KeyDown(Key, Shift);
  return !Key;
}

// Decides whether a key is navigation for the form rather than input for this control. Result
// becomes 1 when the form used it; other keys, and those the control claims through WM_GETDLGCODE,
// leave 0.
void TWinControl::KeyNotify(TMessage& Message) {
  using namespace os;
  Message.Result = 0;
  const auto key = static_cast<UINT>(Message.WParam);
  LRESULT wanted = 0;
  if (key == VK_TAB) {
    wanted = DLGC_WANTTAB;
  } else if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
    wanted = DLGC_WANTARROWS;
  } else if (key == VK_RETURN || key == VK_ESCAPE || key == VK_CANCEL) {
    wanted = DLGC_WANTALLKEYS;
  }
  if (!wanted || (Perform(WM_GETDLGCODE, 0, 0) & (wanted | DLGC_WANTALLKEYS))) return;
  TCustomForm* form = GetParentForm();
  if (form && form->Perform(CM_DIALOGKEY, Message.WParam, Message.LParam) != 0) Message.Result = 1;
}

// Offers the message to the children in turn until one sets Result. Windowed children pass the
// dialog messages on in the same way, so the search reaches the whole tree.
void TWinControl::Broadcast(TMessage& Message) {
  for (TControl* c : std::vector<TControl*>(FControls)) {
    // A handler called earlier in the loop may have removed this child.
    if (!ContainsControl(c)) continue;
    c->WndProc(Message);
    if (Message.Result) return;
  }
}

void TWinControl::CustomAlignPosition(TControl* Control, int32_t& NewLeft, int32_t& NewTop, int32_t& NewWidth,
                                      int32_t& NewHeight, TRect& AlignRect, TAlignInfo AlignInfo) {
  if (OnAlignPosition) OnAlignPosition(this, Control, NewLeft, NewTop, NewWidth, NewHeight, AlignRect, AlignInfo);
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char32_t& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

// Finds the windowless child a mouse message belongs to, or null for this control itself. Local is
// set only when a child is found.
TControl* TWinControl::ControlForMouse(const TMessage& Message, TPoint& Local) {
  const TPoint p = PointOf(Message.LParam);
  TControl* target = nullptr;
  // While this window has the capture for a control, that control gets the messages even when the
  // pointer is outside it. If another window holds the capture, no child is chosen.
  if (CaptureControl && os::GetCapture() == FHandle) {
    if (CaptureControl->Parent() == this && !dynamic_cast<TWinControl*>(CaptureControl)) target = CaptureControl;
  } else if (!os::GetCapture() || os::GetCapture() == FHandle) {
    target = ControlAtPos(p, false);
  }
  if (target) Local = {p.X - target->Left(), p.Y - target->Top()};
  return target;
}

void TWinControl::MouseEnterLeave(TControl* Now) {
  TControl* before = FMouseControl.Get();
  if (before == Now) return;
  // Recorded before the notices go out, so that a handler causing another mouse message finds the
  // new state and the notices are not repeated.
  FMouseControl = Now;
  if (before) before->Perform(CM_MOUSELEAVE, 0, 0);
  if (Now) Now->Perform(CM_MOUSEENTER, 0, 0);
}

void TWinControl::WndProc(TMessage& Message) {
  using namespace os;
  const UINT m = Message.Msg;
  // Wheel messages stay out: they carry screen coordinates, and Dispatch treats them separately.
  if (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST && m != WM_MOUSEWHEEL && m != WM_MOUSEHWHEEL) {
    if (Application) Application->HintMouseMessage(this, Message);
    TPoint local;
    TControl* child = ControlForMouse(Message, local);
    if (m == WM_MOUSEMOVE) {
      // The system reports leaving once per request, so a new one is made on the first move after
      // each WM_MOUSELEAVE.
      if (!FTrackingLeave && FHandle) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, FHandle, 0};
        FTrackingLeave = TrackMouseEvent(&track) != 0;
      }
      MouseEnterLeave(child ? child : this);
    }
    if (child) {
      // The child gets a copy with its own coordinates, so the original message is unchanged apart
      // from Result.
      TMessage forwarded{m, Message.WParam, LParamOf(local), 0};
      child->WndProc(forwarded);
      Message.Result = forwarded.Result;
      return;
    }
  } else if (m == WM_MOUSELEAVE) {
    FTrackingLeave = false;
    MouseEnterLeave(nullptr);
  }
  TControl::WndProc(Message);
}

namespace {

// Anything that is not one of the listed presses counts as the left button.
TMouseButton ButtonOfMessage(UINT Msg) {
  switch (Msg) {
    case os::WM_RBUTTONDOWN: return mbRight;
    case os::WM_MBUTTONDOWN: return mbMiddle;
    case os::WM_XBUTTONDOWN: return mbExtra1;
    default: return mbLeft;
  }
}

}  // namespace

// The control under the pointer may answer for the activation a press causes.
void TWinControl::MouseActivateHandler(TMessage& Message) {
  using namespace os;
  POINT cursor{};
  GetCursorPos(&cursor);
  const TPoint p = ScreenToClient({cursor.x, cursor.y});
  TControl* control = ControlAtPos(p, false);
  if (!control) control = this;
  TMouseActivate answer = maDefault;
  if (control->OnMouseActivate) {
    // For this control itself the point is already local; for a child its position is taken off.
    const TPoint local{p.X - (control == this ? 0 : control->Left()), p.Y - (control == this ? 0 : control->Top())};
    // In WM_MOUSEACTIVATE the high word of LParam is the mouse message and the low word is the
    // hit-test code.
    control->OnMouseActivate(control, ButtonOfMessage(HIWORD(static_cast<uintptr_t>(Message.LParam))),
                             KeyboardShiftState(), local.X, local.Y,
                             static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(Message.LParam))), answer);
  }
  if (answer == maDefault) return DefaultHandler(Message);
  Message.Result = static_cast<LRESULT>(answer);  // maActivate.. are MA_ACTIVATE..
}

void TWinControl::Dispatch(TMessage& Message) {
  using namespace os;
  switch (Message.Msg) {
    case WM_PAINT: return PaintHandler(Message);
    case WM_ERASEBKGND: {
      if (!ControlStyle.Contains(csOpaque)) {
        const RECT r{0, 0, ClientWidth(), ClientHeight()};
        // The mask clears the top byte, leaving the three colour bytes.
        const HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Color())) & 0xFFFFFFu);
        FillRect(static_cast<HDC>(Message.WParam), &r, brush);
        DeleteObject(brush);
      }
      // Also for an opaque control: 1 tells the system that no erasing is left to do.
      Message.Result = 1;
      return;
    }
    case WM_WINDOWPOSCHANGED:
      // The default handling comes first, since it sends the size and move messages; the fields
      // are then read from the window.
      DefaultHandler(Message);
      UpdateBoundsFromWindow();
      return;
    case WM_SETFOCUS:
      DefaultHandler(Message);
      // The form learns of the new focus before OnEnter runs, so a handler can already rely on it.
      if (TCustomForm* form = GetParentForm(); form && form != this) form->FocusChanged(this);
      DoEnter();
      return;
    case WM_KILLFOCUS:
      DefaultHandler(Message);
      DoExit();
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      auto key = static_cast<uint16_t>(Message.WParam);
      if (DoKeyDown(key, KeyboardShiftState())) return;
      // A handler may also replace the key, and the system then goes on with the replacement.
      Message.WParam = key;
      return DefaultHandler(Message);
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      auto key = static_cast<uint16_t>(Message.WParam);
      KeyUp(key, KeyboardShiftState());
      if (!key) return;
      return DefaultHandler(Message);
    }
    case WM_MOUSEACTIVATE: return MouseActivateHandler(Message);
    case WM_MOUSEWHEEL:
      MouseWheelHandler(Message);
      if (!Message.Result) DefaultHandler(Message);
      return;
    case CN_KEYDOWN: return KeyNotify(Message);
    case WM_SYSCHAR:
    case WM_CHAR: {
      // WM_SYSCHAR, typed with Alt, skips KeyPress and goes straight to the form as an
      // accelerator.
      if (Message.Msg == WM_CHAR) {
        auto key = static_cast<char32_t>(Message.WParam);
        KeyPress(key);
        if (!key) return;
        Message.WParam = key;
        // A control that takes characters keeps them; others offer them as accelerators.
        if (Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) return DefaultHandler(Message);
      }
      if (TCustomForm* form = GetParentForm()) {
        if (form->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) != 0) {
          Message.Result = 1;
          return;
        }
      }
      return DefaultHandler(Message);
    }
    case CM_DIALOGCHAR:
    case CM_DIALOGKEY: return Broadcast(Message);
    case WM_SETCURSOR:
      if (static_cast<HWND>(Message.WParam) == FHandle && LOWORD(static_cast<uintptr_t>(Message.LParam)) == HTCLIENT &&
          Screen) {
        // The first cursor other than crDefault wins: that of Screen, then of the child under the
        // pointer, then of this control. If none is set, the system's default handling chooses.
        TCursor cursor = Screen->Cursor();
        if (cursor == crDefault) {
          POINT p{};
          GetCursorPos(&p);
          TControl* c = ControlAtPos(ScreenToClient({p.x, p.y}), false);
          cursor = c ? c->Cursor() : Cursor();
          if (cursor == crDefault && c) cursor = Cursor();
        }
        if (cursor != crDefault) {
          os::SetCursor(Screen->Cursors(cursor));
          Message.Result = 1;
          return;
        }
      }
      return DefaultHandler(Message);
    case WM_CAPTURECHANGED:
      // LParam names the window that gains the capture. If it is not this one, the control that
      // was capturing here must be forgotten, or ControlForMouse would go on favouring it.
      if (CaptureControl && WindowOf(CaptureControl) == FHandle && static_cast<HWND>(Message.LParam) != FHandle)
        CaptureControl = nullptr;
      return DefaultHandler(Message);
    case WM_NCDESTROY:
      // Must run while FHandle is still valid, because DefaultHandler needs it. After this message
      // the handle is dead, so the mapping and the field are cleared.
      DefaultHandler(Message);
      UnmapWindow(FHandle);
      FHandle = 0;
      FTrackingLeave = false;
      return;
    case CM_ENABLEDCHANGED:
      if (FHandle) EnableWindow(FHandle, Enabled());
      return TControl::Dispatch(Message);
    case CM_VISIBLECHANGED: return UpdateShowing();
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
    case CM_SHOWHINTCHANGED: {
      // A change of this control's own value reaches the children as a change of their parent's
      // value.
      const UINT notice = Message.Msg == CM_COLORCHANGED  ? CM_PARENTCOLORCHANGED
                          : Message.Msg == CM_FONTCHANGED ? CM_PARENTFONTCHANGED
                                                          : CM_PARENTSHOWHINTCHANGED;
      for (TControl* c : std::vector<TControl*>(FControls)) c->Perform(notice, 0, 0);
      return TControl::Dispatch(Message);
    }
    case CM_PARENTCOLORCHANGED:
    case CM_PARENTFONTCHANGED:
    case CM_PARENTSHOWHINTCHANGED: {
      TControl::Dispatch(Message);
      const UINT own = Message.Msg == CM_PARENTCOLORCHANGED  ? CM_COLORCHANGED
                       : Message.Msg == CM_PARENTFONTCHANGED ? CM_FONTCHANGED
                                                             : CM_SHOWHINTCHANGED;
      // Passed down only when this control took the parent's value.
      const bool took = own == CM_COLORCHANGED  ? ParentColor()
                        : own == CM_FONTCHANGED ? ParentFont()
                                                : ParentShowHint();
      // So a new form colour travels down through controls with ParentColor set and stops at the
      // first one with a colour of its own.
      if (took)
        for (TControl* c : std::vector<TControl*>(FControls)) c->Perform(Message.Msg, 0, 0);
      return;
    }
    case CM_TEXTCHANGED:
      if (FHandle) SetWindowText(FHandle, Caption().c_str());
      return TControl::Dispatch(Message);
    default: return TControl::Dispatch(Message);
  }
}

// Without a window there is no system default to ask, and the message ends with a Result of 0.
void TWinControl::DefaultHandler(TMessage& Message) {
  if (FHandle) {
    Message.Result = os::DefWindowProc(FHandle, Message.Msg, Message.WParam, Message.LParam);
  } else {
    Message.Result = 0;
  }
}

}  // namespace vcl
