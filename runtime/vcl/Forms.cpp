#include "vcl/Forms.h"

#include <algorithm>

#include "os/Input.h"
#include "vcl/FormRes.h"
#include "vcl/TypInfo.h"

namespace vcl {

// Both globals are null before StartApplication and after EndApplication, so a form can be built
// or destroyed while they are missing; its constructor and destructor test them for that reason.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

const TEnumInfo BorderStyleInfo{"TFormBorderStyle",
                                {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}};
const TEnumInfo BorderIconInfo{"TBorderIcon", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"}};
const TEnumInfo FormStyleInfo{"TFormStyle", {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"}};
const TEnumInfo WindowStateInfo{"TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"}};

// Windows disabled while a modal form runs, enabled again afterwards.
struct TDisabledWindows {
  // The modal form's own window, which has to stay enabled to take input.
  HWND Except;
  std::vector<HWND> Windows;
};

// Records just the windows it disables itself. A window that was already disabled, for instance by
// an outer modal form, is left out of the list and so stays disabled when the inner form ends.
// Returning true keeps the enumeration going.
os::BOOL WINAPI DisableOne(HWND Window, os::LPARAM Data) {
  auto* list = reinterpret_cast<TDisabledWindows*>(Data);
  if (Window != list->Except && os::IsWindowVisible(Window) && os::IsWindowEnabled(Window)) {
    list->Windows.push_back(Window);
    os::EnableWindow(Window, false);
  }
  return true;
}

}  // namespace

// --- TCustomForm

const TClassInfo& TCustomForm::StaticClass() {
  using C = TCustomForm;
  // Built on the first call, so the parent's class info is ready whatever the order of static
  // initialisation. Width and Height can be read from a resource but are not written, since the
  // client size carries the same information without depending on border thickness. Color is
  // written only when it is not taken from the parent.
  static const TClassInfo info =
      TClassBuilder<C>("TCustomForm", &TWinControl::StaticClass())
          .Int("Width", &C::Width, &C::SetWidth, std::nullopt)
          .Stored([](const C&) { return false; })
          .Int("Height", &C::Height, &C::SetHeight, std::nullopt)
          .Stored([](const C&) { return false; })
          .Color("Color", &C::Color, &C::SetColor, clBtnFace, &ColorIdents())
          .Stored([](const C& c) { return !c.ParentColor(); })
          .Bool("ParentColor", &C::ParentColor, &C::SetParentColor, false)
          .Bool("ParentFont", &C::ParentFont, &C::SetParentFont, false)
          .Bool("ParentShowHint", &C::ParentShowHint, &C::SetParentShowHint, false)
          .Bool("Visible", &C::Visible, &C::SetVisible, false)
          .SetOf("BorderIcons", &C::BorderIcons, &C::SetBorderIcons, BorderIconInfo,
                 TBorderIcons{biSystemMenu, biMinimize, biMaximize})
          .Enum("BorderStyle", &C::BorderStyle, &C::SetBorderStyle, BorderStyleInfo, bsSizeable)
          .Int(
              "ClientHeight", &C::ClientHeight, [](C& c, int32_t v) { c.SetClientSize(c.ClientWidth(), v); },
              std::nullopt)
          .Int(
              "ClientWidth", &C::ClientWidth, [](C& c, int32_t v) { c.SetClientSize(v, c.ClientHeight()); },
              std::nullopt)
          .Bool("AlphaBlend", &C::AlphaBlend, &C::AlphaBlend, false)
          .Int("AlphaBlendValue", &C::AlphaBlendValue, &C::AlphaBlendValue, 255)
          .Enum("FormStyle", &C::FormStyle, &C::SetFormStyle, FormStyleInfo, fsNormal)
          .Bool("KeyPreview", &C::KeyPreview, &C::KeyPreview, false)
          .Bool("OldCreateOrder", &C::OldCreateOrder, &C::OldCreateOrder, false)
          .Int("PixelsPerInch", &C::PixelsPerInch, &C::SetPixelsPerInch, std::nullopt)
          .Bool("Scaled", &C::Scaled, &C::Scaled, true)
          .Bool("ScreenSnap", &C::ScreenSnap, &C::ScreenSnap, false)
          .Int("SnapBuffer", &C::SnapBuffer, &C::SnapBuffer, 10)
          .Enum("WindowState", &C::WindowState, &C::SetWindowState, WindowStateInfo, wsNormal)
          .Event("OnActivate", &C::OnActivate)
          .Event("OnClose", &C::OnClose)
          .Event("OnCloseQuery", &C::OnCloseQuery)
          .Event("OnCreate", &C::OnCreate)
          .Event("OnDeactivate", &C::OnDeactivate)
          .Event("OnDestroy", &C::OnDestroy)
          .Event("OnHide", &C::OnHide)
          .Event("OnPaint", &C::OnPaint)
          .Event("OnShow", &C::OnShow)
          .Done();
  return info;
}

const TClassInfo& TForm::StaticClass() {
  static const TClassInfo info = TClassBuilder<TForm>("TForm", &TCustomForm::StaticClass()).Done();
  return info;
}

// fsCreating stays set until AfterConstruction has read the resource. The explicit setters give a
// form its own colour, font and hint setting and keep it hidden, matching the defaults declared in
// StaticClass.
TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner), FCanvas(new TControlCanvas(this)) {
  FFormState.Include(fsCreating);
  ControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  SetVisible(false);
  SetParentColor(false);
  SetColor(clBtnFace);
  SetParentFont(false);
  SetParentShowHint(false);
  // Starting from the screen's own density means that a form whose resource gives no PixelsPerInch
  // is not scaled in Loaded.
  FPixelsPerInch = Screen ? Screen->PixelsPerInch() : 96;
  if (Screen) Screen->AddForm(this);
}

// The form leaves Screen and Application before its window goes, so neither global keeps a pointer
// to it. The canvas is deleted last because PaintWindow draws through it while the window exists.
TCustomForm::~TCustomForm() {
  Destroying();
  if (Screen) Screen->RemoveForm(this);
  if (Application && Application->MainForm == this) Application->MainForm = nullptr;
  if (HandleAllocated()) DestroyHandle();
  delete FCanvas;
  FCanvas = nullptr;
}

// The resource is read before OnCreate fires, so the handler finds the child components in place
// and its own event already bound. A class without a resource simply goes on to OnCreate.
void TCustomForm::AfterConstruction() {
  InitInheritedComponent(this);
  FFormState.Exclude(fsCreating);
  DoCreate();
}

// FDestroyed is set before the handler runs, so OnDestroy fires once even if this is entered
// again.
void TCustomForm::BeforeDestruction() {
  if (FDestroyed) return;
  FDestroyed = true;
  DoDestroy();
}

void TCustomForm::Loaded() {
  TWinControl::Loaded();
  // A form designed at 96 pixels per inch and opened on a 144 screen is scaled by 144/96, so a
  // length of 200 becomes 300.
  if (Scaled && Screen && FPixelsPerInch > 0 && FPixelsPerInch != Screen->PixelsPerInch())
    ScaleBy(Screen->PixelsPerInch(), FPixelsPerInch);
  Realign();
  // ShowHandle ignores requests while csLoading is set, so a Visible = True met in the resource is
  // acted on here, when the tree is complete and scaled.
  if (Visible()) ShowHandle(true);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  // The border is part of the window styles worked out in CreateParams, so an existing window has
  // to be made again to show the change.
  RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
  if (FBorderIcons == Value) return;
  FBorderIcons = Value;
  RecreateWnd();
}

// Unlike the border, the topmost state can change on a live window, without moving, resizing or
// activating it. With no window yet, the stored value is picked up by CreateParams.
void TCustomForm::SetFormStyle(TFormStyle Value) {
  if (FFormStyle == Value) return;
  FFormStyle = Value;
  if (HandleAllocated() && !Parent() && !ParentWindow())
    os::SetWindowPos(Handle(), Value == fsStayOnTop ? os::HWND_TOPMOST : os::HWND_NOTOPMOST, 0, 0, 0, 0,
                     os::SWP_NOMOVE | os::SWP_NOSIZE | os::SWP_NOACTIVATE);
}

// While the form is hidden only the field changes; ShowHandle picks the matching show command
// later. The command table is indexed by the enumeration, so its order must follow normal,
// minimized, maximized.
void TCustomForm::SetWindowState(TWindowState Value) {
  if (FWindowState == Value) return;
  FWindowState = Value;
  if (HandleAllocated() && Visible()) {
    static constexpr int32_t commands[] = {os::SW_RESTORE, os::SW_MINIMIZE, os::SW_MAXIMIZE};
    os::ShowWindow(Handle(), commands[Value]);
  }
}

void TCustomForm::SetParentWindow(HWND Value) {
  if (Value == ParentWindow()) return;
  // The window changes kind (child of the host's window, or top-level again).
  const bool shown = Visible() && HandleAllocated();
  // The new host must be stored before the window is recreated, because CreateParams reads
  // ParentWindow to choose between child and top-level styles.
  TWinControl::SetParentWindow(Value);
  if (HandleAllocated() && !Parent()) RecreateWnd();
  if (shown) ShowHandle(true);
}

void TCustomForm::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  using namespace os;
  // The window is created hidden, whatever Visible says, so that ShowHandle can run OnShow before
  // anything appears.
  Params.Style &= ~WS_VISIBLE;
  Params.Style |= WS_CLIPCHILDREN;
  // A hosted form keeps the child styles from the base class; border, icons, blending and topmost
  // apply to top-level windows only.
  if (Parent() || ParentWindow()) return;
  Params.Style &= ~(WS_CHILD | WS_POPUP);
  switch (FBorderStyle) {
    case bsNone: Params.Style |= WS_POPUP; break;
    case bsSingle: Params.Style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable: Params.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
      Params.Style |= WS_POPUP | WS_CAPTION;
      Params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      break;
    case bsToolWindow:
      Params.Style |= WS_CAPTION;
      Params.ExStyle |= WS_EX_TOOLWINDOW;
      break;
    case bsSizeToolWin:
      Params.Style |= WS_CAPTION | WS_THICKFRAME;
      Params.ExStyle |= WS_EX_TOOLWINDOW;
      break;
  }
  if (FBorderStyle != bsNone) {
    if (FBorderIcons.Contains(biSystemMenu)) Params.Style |= WS_SYSMENU;
    // Only these two borders get minimize and maximize boxes. A bsDialog form with the default
    // icons therefore has just the system menu.
    if (FBorderStyle == bsSingle || FBorderStyle == bsSizeable) {
      if (FBorderIcons.Contains(biMinimize)) Params.Style |= WS_MINIMIZEBOX;
      if (FBorderIcons.Contains(biMaximize)) Params.Style |= WS_MAXIMIZEBOX;
    }
  }
  if (AlphaBlend) Params.ExStyle |= WS_EX_LAYERED;
  if (FFormStyle == fsStayOnTop) Params.ExStyle |= WS_EX_TOPMOST;
}

void TCustomForm::CreateWnd() {
  TWinControl::CreateWnd();
  // A window with WS_EX_LAYERED is not drawn until its attributes are set, so this must follow
  // creation. AlphaBlendValue runs from 0, invisible, to 255, opaque.
  if (AlphaBlend) os::SetLayeredWindowAttributes(Handle(), 0, AlphaBlendValue, os::LWA_ALPHA);
}

void TCustomForm::PaintWindow(os::HDC DC) {
  // The canvas draws on the given device context only for the life of this scope, so OnPaint
  // handlers can use it during Paint.
  const TCanvasHandleScope bound(FCanvas, DC);
  Paint();
}

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TCustomForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

void TCustomForm::Activate() {
  FActive = true;
  if (Screen) Screen->SetActiveForm(this);
  if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
  FActive = false;
  if (OnDeactivate) OnDeactivate(this);
}

// Refuses to hide a modal form while its loop still waits for a result. The Hide at the end of
// ShowModal passes because ModalResult is set by then, and fsShowing exempts changes made while
// OnShow runs.
void TCustomForm::VisibleChanging() {
  if (FFormState.Contains(fsModal) && Visible() && !FFormState.Contains(fsShowing) && ModalResult == mrNone)
    throw EInvalidOperation("Cannot hide a modal form");
}

void TCustomForm::ShowHandle(bool AVisible) {
  if (ComponentState().Contains(csLoading)) return;
  if (AVisible) {
    FFormState.Include(fsShowing);
    try {
      DoShow();
    } catch (...) {
      FFormState.Exclude(fsShowing);
      throw;
    }
    FFormState.Exclude(fsShowing);
    const HWND handle = Handle();
    static constexpr int32_t commands[] = {os::SW_SHOWNORMAL, os::SW_SHOWMINIMIZED, os::SW_SHOWMAXIMIZED};
    os::ShowWindow(handle, Parent() || ParentWindow() ? os::SW_SHOWNA : commands[FWindowState]);
    ShowChildWindows();
    if (!Parent() && !ParentWindow()) os::SetActiveWindow(handle);
  } else if (HandleAllocated()) {
    os::ShowWindow(Handle(), os::SW_HIDE);
    DoHide();
  }
}

void TCustomForm::ShowChildWindows() {
  for (int32_t i = 0; i < ControlCount(); ++i)
    if (auto* w = dynamic_cast<TWinControl*>(Controls(i)); w && w->Visible()) w->UpdateShowing();
}

// Showing a form that is already visible still brings its window to the top.
void TCustomForm::Show() {
  SetVisible(true);
  if (HandleAllocated() && !Parent() && !ParentWindow())
    os::SetWindowPos(Handle(), os::HWND_TOP, 0, 0, 0, 0, os::SWP_NOMOVE | os::SWP_NOSIZE);
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::Close() {
  // A modal form only records mrCancel here. The ShowModal loop then asks CloseQuery and OnClose,
  // so they are not called twice.
  if (FFormState.Contains(fsModal)) {
    ModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  // The default action hides the form; an OnClose handler may replace it. For the main form,
  // hiding means ending the application.
  TCloseAction action = caHide;
  DoClose(action);
  switch (action) {
    case caNone: return;
    case caHide:
      if (Application && Application->MainForm == this) return Application->Terminate();
      return Hide();
    case caMinimize: return SetWindowState(wsMinimized);
    case caFree: return Release();
  }
}

// Shows the form, disables the thread's other windows and handles messages until ModalResult is
// accepted. The form must be hidden, enabled and not already modal, or EInvalidOperation is
// raised. Both ways out, normal or by exception, go through finish, so the other windows do not
// stay disabled.
TModalResult TCustomForm::ShowModal() {
  if (Visible() || !Enabled() || FFormState.Contains(fsModal))
    throw EInvalidOperation("Cannot make a visible window modal");
  if (const HWND captured = os::GetCapture()) {
    // A control holding the mouse, say in mid-drag, is told to cancel first, since its window is
    // about to be disabled and would miss the button release.
    os::SendMessage(captured, os::WM_CANCELMODE, 0, 0);
    os::ReleaseCapture();
  }
  FFormState.Include(fsModal);
  if (Application) Application->ModalStarted();
  // Handle creates the window if needed, so the form's own window is known before the enumeration
  // and is spared.
  TDisabledWindows disabled{Handle(), {}};
  os::EnumThreadWindows(os::GetCurrentThreadId(), DisableOne, reinterpret_cast<os::LPARAM>(&disabled));
  const auto finish = [&] {
    // A window may have been destroyed while the loop ran, so each handle is checked before it is
    // enabled.
    for (HWND w : disabled.Windows)
      if (os::IsWindow(w)) os::EnableWindow(w, true);
    FFormState.Exclude(fsModal);
    if (Application) Application->ModalFinished();
  };
  TModalResult result = mrNone;
  try {
    ModalResult = mrNone;
    Show();
    while (ModalResult == mrNone) {
      Application->HandleMessage();
      // When the application is ending, the form cannot refuse: the result becomes mrCancel
      // without asking CloseQuery or OnClose.
      if (Application->Terminated()) {
        ModalResult = mrCancel;
      } else if (ModalResult != mrNone) {
        // The form may refuse, or OnClose may keep it open.
        TCloseAction action = caHide;
        if (!CloseQuery()) {
          // Going back to mrNone keeps the loop running. Any action other than caNone ends it, and
          // caFree does not release the form here, so the caller can still read its fields after
          // ShowModal.
          ModalResult = mrNone;
        } else {
          DoClose(action);
          if (action == caNone) ModalResult = mrNone;
        }
      }
    }
    // Taken before Hide, because an OnHide handler could change ModalResult.
    result = ModalResult;
    Hide();
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return result;
}

// Posting rather than deleting lets a handler of this form call Release and return normally; the
// form is freed when the message is dispatched later.
void TCustomForm::Release() {
  if (HandleAllocated()) os::PostMessage(Handle(), CM_RELEASE, 0, 0);
}

// Null clears the active control. On a form that is not showing, the control is only remembered,
// and WM_ACTIVATE gives it the focus later.
void TCustomForm::SetActiveControl(TWinControl* Control) {
  if (Control && !ContainsControl(Control)) throw EInvalidOperation("Invalid active control");
  FActiveControl = Control;
  if (Control && Control->CanFocus() && Showing()) os::SetFocus(Control->Handle());
}

// The form takes ownership of the new canvas and deletes the old one. Passing the current canvas
// must return early, or it would be deleted while still in use.
void TCustomForm::SetCanvas(TCanvas* Value) {
  if (Value == FCanvas) return;
  delete FCanvas;
  FCanvas = Value;
}

void TCustomForm::FocusChanged(TWinControl* Control) { FActiveControl = Control; }

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
}

void TCustomForm::KeyDown(uint16_t& Key, TShiftState Shift) { TWinControl::KeyDown(Key, Shift); }

// With M = 144 and D = 96, a density of 96 becomes 144 and a client width of 400 becomes 600.
// Equal factors or a zero divisor change nothing.
void TCustomForm::ChangeScale(int32_t M, int32_t D) {
  if (M == D || D == 0) return;
  FPixelsPerInch = MulDiv(FPixelsPerInch, M, D);
  // A form keeps its place; its client area and everything on it scale.
  DisableAlign();
  try {
    // Children scale before the client area, with alignment off so that the resize does not move
    // them a second time. The anchor rules are then taken afresh from the scaled positions.
    for (int32_t i = 0; i < ControlCount(); ++i) Controls(i)->ChangeScale(M, D);
    SetClientSize(MulDiv(ClientWidth(), M, D), MulDiv(ClientHeight(), M, D));
    if (!ParentFont()) Font()->SetHeight(MulDiv(Font()->Height(), M, D));
    for (int32_t i = 0; i < ControlCount(); ++i) Controls(i)->UpdateAnchorRules();
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
}

void TCustomForm::MouseWheelHandler(TMessage& Message) {
  // The wheel goes to the active control, or to the form itself when there is none, and that
  // control's answer becomes the message result.
  TWinControl* target = FActiveControl;
  Message.Result = (target && target != this ? target : static_cast<TControl*>(this))
                       ->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

void TCustomForm::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // Components that lie on nothing (menus, timers) come first, then the controls.
  if (Root == this)
    for (int32_t i = 0; i < ComponentCount(); ++i)
      if (!Components(i)->HasParent()) Proc(Components(i));
  TWinControl::GetChildren(Proc, Root);
}

void TCustomForm::Dispatch(TMessage& Message) {
  using namespace os;
  switch (Message.Msg) {
    case CM_VISIBLECHANGED: return ShowHandle(Visible());
    case WM_CLOSE:
      Close();
      // Default handling of WM_CLOSE destroys the window, so the message stops here and Close
      // decides what happens.
      Message.Result = 0;
      return;
    case WM_ACTIVATE:
      // Default handling can put the focus on the form's own window, so it runs first and the
      // active control gets the focus back afterwards. Only the low word tells activation; the
      // high word holds the minimized flag.
      DefaultHandler(Message);
      if (LOWORD(Message.WParam) != WA_INACTIVE) {
        Activate();
        if (TWinControl* c = FActiveControl; c && c->CanFocus()) os::SetFocus(c->Handle());
      } else {
        Deactivate();
      }
      return;
    case CM_DIALOGKEY: {
      // Tab and the arrows move the focus; a child may take the key first.
      const auto key = static_cast<UINT>(Message.WParam);
      const TShiftState shift = KeyboardShiftState();
      if ((key == VK_TAB && !shift.Contains(ssCtrl) && !shift.Contains(ssAlt)) || key == VK_LEFT || key == VK_RIGHT ||
          key == VK_UP || key == VK_DOWN) {
        // Tab goes forward unless Shift is down; Right and Down go forward, Left and Up go back.
        // Tab with Ctrl or Alt is left to the base class.
        const bool forward = key == VK_TAB ? !shift.Contains(ssShift) : (key == VK_RIGHT || key == VK_DOWN);
        SelectNext(ActiveControl(), forward, key == VK_TAB);
        Message.Result = 1;
        return;
      }
      return TWinControl::Dispatch(Message);
    }
    case CM_RELEASE:
      // The form is gone when this returns; nothing of it is touched afterwards.
      Free(this);
      return;
    default: return TWinControl::Dispatch(Message);
  }
}

// --- TScreen

const TClassInfo& TScreen::StaticClass() {
  static const TClassInfo info = TClassBuilder<TScreen>("TScreen", &TComponent::StaticClass()).Done();
  return info;
}

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {
  const os::HDC dc = os::GetDC(0);
  const int32_t ppi = dc ? os::GetDeviceCaps(dc, os::LOGPIXELSX) : 0;
  if (dc) os::ReleaseDC(0, dc);
  // 96 is used when no device context or no density is available.
  FPixelsPerInch = ppi > 0 ? ppi : 96;
}

TScreen::~TScreen() {
  // System cursors from LoadCursor are shared and must not be destroyed; only handles given
  // through SetCursors are.
  for (const auto& [index, handle] : FCursors)
    if (!FSharedCursors[index] && handle) os::DestroyCursor(handle);
  for (TMonitor* m : FMonitors) delete m;
}

int32_t TScreen::Width() const { return os::GetSystemMetrics(os::SM_CXSCREEN); }

int32_t TScreen::Height() const { return os::GetSystemMetrics(os::SM_CYSCREEN); }

TRect TScreen::DesktopRect() const {
  return Bounds(os::GetSystemMetrics(os::SM_XVIRTUALSCREEN), os::GetSystemMetrics(os::SM_YVIRTUALSCREEN),
                os::GetSystemMetrics(os::SM_CXVIRTUALSCREEN), os::GetSystemMetrics(os::SM_CYVIRTUALSCREEN));
}

TRect TScreen::WorkAreaRect() const {
  // Stays an empty rectangle if the system call fails.
  os::RECT r{};
  os::SystemParametersInfo(os::SPI_GETWORKAREA, 0, &r, 0);
  return {r.left, r.top, r.right, r.bottom};
}

namespace {

os::BOOL WINAPI CollectMonitor(os::HMONITOR Monitor, os::HDC, os::RECT*, os::LPARAM Data) {
  reinterpret_cast<std::vector<os::HMONITOR>*>(Data)->push_back(Monitor);
  return true;
}

}  // namespace

// Rebuilds the list from the system and deletes the old entries, so TMonitor pointers obtained
// earlier are no longer valid.
void TScreen::UpdateMonitors() {
  for (TMonitor* m : FMonitors) delete m;
  FMonitors.clear();
  std::vector<os::HMONITOR> handles;
  os::EnumDisplayMonitors(0, nullptr, CollectMonitor, reinterpret_cast<os::LPARAM>(&handles));
  for (os::HMONITOR h : handles) {
    auto* m = new TMonitor;
    m->Handle = h;
    m->MonitorNum = static_cast<int32_t>(FMonitors.size());
    // The system reads the structure's size from its first field and fails if it is not set.
    os::MONITORINFO info{sizeof(os::MONITORINFO), {}, {}, 0};
    if (os::GetMonitorInfo(h, &info)) {
      m->BoundsRect = {info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom};
      m->WorkareaRect = {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
      m->Primary = (info.dwFlags & os::MONITORINFOF_PRIMARY) != 0;
    }
    os::UINT dpiX = 0, dpiY = 0;
    const bool known = os::GetDpiForMonitor(h, os::MDT_EFFECTIVE_DPI, &dpiX, &dpiY) == os::S_OK && dpiX > 0;
    // If the monitor's own density cannot be read, the screen-wide value stands in.
    m->PixelsPerInch = known ? static_cast<int32_t>(dpiX) : FPixelsPerInch;
    FMonitors.push_back(m);
  }
}

// The list is filled on first use; the lookups below rely on this call before they index
// FMonitors.
int32_t TScreen::MonitorCount() {
  if (FMonitors.empty()) UpdateMonitors();
  return static_cast<int32_t>(FMonitors.size());
}

TMonitor* TScreen::Monitors(int32_t Index) {
  if (Index < 0 || Index >= MonitorCount())
    throw EListError("Monitor index out of range (" + std::to_string(Index) + ")");
  return FMonitors[static_cast<size_t>(Index)];
}

TMonitor* TScreen::PrimaryMonitor() {
  for (int32_t i = 0; i < MonitorCount(); ++i)
    if (FMonitors[static_cast<size_t>(i)]->Primary) return FMonitors[static_cast<size_t>(i)];
  // With no monitor marked as primary the first one is used, and null means there are none.
  return MonitorCount() ? FMonitors[0] : nullptr;
}

namespace {
os::DWORD MonitorFlags(TMonitorDefaultTo Default) {
  return Default == mdNull ? os::MONITOR_DEFAULTTONULL
                           : (Default == mdPrimary ? os::MONITOR_DEFAULTTOPRIMARY : os::MONITOR_DEFAULTTONEAREST);
}
}  // namespace

// Matches the system's handle against the cached list. With mdNull a point outside every monitor
// yields null, as does a monitor that the list does not hold.
TMonitor* TScreen::MonitorFromPoint(TPoint P, TMonitorDefaultTo Default) {
  const os::HMONITOR h = os::MonitorFromPoint({P.X, P.Y}, MonitorFlags(Default));
  for (int32_t i = 0; i < MonitorCount(); ++i)
    if (FMonitors[static_cast<size_t>(i)]->Handle == h) return FMonitors[static_cast<size_t>(i)];
  return nullptr;
}

TMonitor* TScreen::MonitorFromWindow(HWND Window, TMonitorDefaultTo Default) {
  const os::HMONITOR h = os::MonitorFromWindow(Window, MonitorFlags(Default));
  for (int32_t i = 0; i < MonitorCount(); ++i)
    if (FMonitors[static_cast<size_t>(i)]->Handle == h) return FMonitors[static_cast<size_t>(i)];
  return nullptr;
}

namespace {

struct TStandardCursor {
  TCursor Index;
  uintptr_t Id;
};
// Cursors without a system shape of their own take the nearest one.
const TStandardCursor StandardCursors[] = {
    {crDefault, os::IDC_ARROW},
    {crArrow, os::IDC_ARROW},
    {crCross, os::IDC_CROSS},
    {crIBeam, os::IDC_IBEAM},
    {crSize, os::IDC_SIZEALL},
    {crSizeNESW, os::IDC_SIZENESW},
    {crSizeNS, os::IDC_SIZENS},
    {crSizeNWSE, os::IDC_SIZENWSE},
    {crSizeWE, os::IDC_SIZEWE},
    {crUpArrow, os::IDC_UPARROW},
    {crHourGlass, os::IDC_WAIT},
    {crDrag, os::IDC_ARROW},
    {crNoDrop, os::IDC_NO},
    {crHSplit, os::IDC_SIZEWE},
    {crVSplit, os::IDC_SIZENS},
    {crMultiDrag, os::IDC_ARROW},
    {crSQLWait, os::IDC_WAIT},
    {crNo, os::IDC_NO},
    {crAppStart, os::IDC_APPSTARTING},
    {crHelp, os::IDC_HELP},
    {crHandPoint, os::IDC_HAND},
    {crSizeAll, os::IDC_SIZEALL},
};

}  // namespace

// A handle set by SetCursors or loaded earlier wins over the table. Loaded system cursors are
// cached and marked as shared.
os::HCURSOR TScreen::Cursors(TCursor Index) {
  if (const auto it = FCursors.find(Index); it != FCursors.end()) return it->second;
  if (Index == crNone) return 0;
  for (const TStandardCursor& s : StandardCursors) {
    if (s.Index != Index) continue;
    const os::HCURSOR h = os::LoadCursor(0, s.Id);
    FCursors[Index] = h;
    FSharedCursors[Index] = true;
    return h;
  }
  // crDefault is in the table, so this recursion ends after one step.
  return Cursors(crDefault);
}

// Takes ownership of Handle and destroys the owned cursor it replaces. A null handle removes the
// entry, so the next lookup loads the system shape again.
void TScreen::SetCursors(TCursor Index, os::HCURSOR Handle) {
  const auto it = FCursors.find(Index);
  if (it != FCursors.end()) {
    if (it->second == Handle) return;
    if (!FSharedCursors[Index] && it->second) os::DestroyCursor(it->second);
    FCursors.erase(it);
  }
  FSharedCursors[Index] = false;
  if (Handle) FCursors[Index] = Handle;
}

void TScreen::SetCursor(TCursor Value) {
  if (FCursor == Value) return;
  FCursor = Value;
  os::POINT p{};
  os::GetCursorPos(&p);
  if (Value != crDefault) {
    os::SetCursor(Cursors(Value));
  } else if (const HWND window = os::WindowFromPoint(p)) {
    // For crDefault the window under the mouse is asked to choose its own cursor, which otherwise
    // would not change until the mouse moved.
    os::SendMessage(window, os::WM_SETCURSOR, window, os::HTCLIENT);
  }
}

void TScreen::AddForm(TCustomForm* Form) { FForms.push_back(Form); }

void TScreen::RemoveForm(TCustomForm* Form) {
  FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
  // Runs after the form has left the list, so an OnActiveFormChange handler no longer finds it
  // there.
  if (FActiveForm == Form) SetActiveForm(nullptr);
}

void TScreen::SetActiveForm(TCustomForm* Form) {
  if (FActiveForm == Form) return;
  FActiveForm = Form;
  if (OnActiveFormChange) OnActiveFormChange(this);
}

// --- TApplication

const TClassInfo& TApplication::StaticClass() {
  static const TClassInfo info = TClassBuilder<TApplication>("TApplication", &TComponent::StaticClass()).Done();
  return info;
}

TApplication::~TApplication() = default;

HWND TApplication::MainFormHandle() const {
  HWND handle = 0;
  if (OnGetMainFormHandle) OnGetMainFormHandle(handle);
  return handle;
}

void TApplication::SetHint(const String& Value) {
  if (FHint == Value) return;
  FHint = Value;
  if (OnHint) OnHint(this);
}

// FHint holds Text only while OnHint runs, so handlers that read the hint see it, and the earlier
// hint returns afterwards without a second event.
void TApplication::DirectHint(TControl* Control, const String& Text) {
  HintControl = Control;
  const String stored = FHint;
  FHint = Text;
  if (OnHint) OnHint(this);
  FHint = stored;
}

// DoMouseIdle skips its work only while FMouseControl matches the control under the mouse, so
// clearing it forces a new lookup.
void TApplication::CancelHint() { FMouseControl = nullptr; }

void TApplication::HintMouseMessage(TControl*, const TMessage& Message) {
  // A press ends the hint of the control under the mouse; the next idle search starts anew.
  if (Message.Msg != os::WM_MOUSEMOVE) CancelHint();
}

void TApplication::DoMouseIdle() {
  os::POINT p{};
  if (!os::GetCursorPos(&p)) return;
  // While a window has captured the mouse, no control counts as being under it, and the hint is
  // cleared.
  TControl* control = os::GetCapture() ? nullptr : FindDragTarget({p.x, p.y}, true);
  if (control == FMouseControl.Get() && control == HintControl.Get()) return;
  FMouseControl = control;
  HintControl = control;
  SetHint(control && ShowHint ? GetLongHint(GetHint(control)) : String());
}

bool TApplication::DoIdle() {
  // Unless a handler sets this to false, Idle blocks until the next message. False makes the loop
  // call OnIdle again at once, for background work.
  bool done = true;
  if (OnIdle) OnIdle(this, done);
  return done;
}

void TApplication::Idle() {
  if (IdleHintSearch) DoMouseIdle();
  if (DoIdle()) os::WaitMessage();
}

// False means the queue was empty. WM_QUIT counts as a message and sets FTerminated, which ends
// Run and any modal loop.
bool TApplication::ProcessMessage(os::MSG& Msg) {
  if (!os::PeekMessage(&Msg, 0, 0, 0, os::PM_REMOVE)) return false;
  if (Msg.message == os::WM_QUIT) {
    FTerminated = true;
    return true;
  }
  bool handled = false;
  if (OnMessage) OnMessage(Msg, handled);
  // Keys not taken by OnMessage are offered to the controls before translation, so a key handled
  // there produces no character message.
  if (!handled && Msg.message >= os::WM_KEYFIRST && Msg.message <= os::WM_KEYLAST) handled = IsKeyMsg(Msg);
  if (!handled) {
    os::TranslateMessage(&Msg);
    os::DispatchMessage(&Msg);
  }
  return true;
}

bool TApplication::IsKeyMsg(const os::MSG& Msg) {
  // The control whose window (or an ancestor window) has the key hears of it first.
  for (HWND w = Msg.hwnd; w; w = os::GetParent(w)) {
    // Only the nearest control is asked, even if it declines; a non-zero answer marks the key as
    // handled.
    if (TWinControl* control = FindControl(w))
      return control->Perform(CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0;
  }
  return false;
}

// Empties the queue without waiting or running idle work, so long operations can keep windows
// responsive.
void TApplication::ProcessMessages() {
  os::MSG msg{};
  while (ProcessMessage(msg)) {
  }
}

void TApplication::HandleMessage() {
  os::MSG msg{};
  if (!ProcessMessage(msg)) Idle();
}

void TApplication::Run() {
  while (!FTerminated) HandleMessage();
}

// FTerminated is not set here but when WM_QUIT is fetched, which happens after the messages
// already posted.
void TApplication::Terminate() { os::PostQuitMessage(0); }

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
}

// The nearest non-empty hint counts, so a panel's hint also serves the controls on it that have
// none.
String GetHint(const TControl* Control) {
  for (const TControl* c = Control; c; c = c->Parent())
    if (!c->Hint().empty()) return c->Hint();
  return "";
}

// "Open|Open a file" gives "Open" here and "Open a file" from GetLongHint. Without a bar both
// return the whole text.
String GetShortHint(const String& Hint) {
  const size_t bar = Hint.find('|');
  return bar == String::npos ? Hint : Hint.substr(0, bar);
}

String GetLongHint(const String& Hint) {
  const size_t bar = Hint.find('|');
  return bar == String::npos ? Hint : Hint.substr(bar + 1);
}

// Calling this again keeps the existing objects.
void StartApplication() {
  if (!Application) Application = new TApplication();
  if (!Screen) Screen = new TScreen(nullptr);
}

// The pointers are cleared after deletion, so forms destroyed later skip the globals.
void EndApplication() {
  delete Screen;
  Screen = nullptr;
  delete Application;
  Application = nullptr;
}

namespace {
// Runs during static initialisation, before main, so resources can name these classes from the
// start.
const bool Registered = (RegisterClasses({&TCustomForm::StaticClass(), &TForm::StaticClass()}), true);
}  // namespace

}  // namespace vcl
