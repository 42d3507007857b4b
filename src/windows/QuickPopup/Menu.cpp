// The menu: opening and closing its windows, the modal loop, keys, the mouse, the submenu
// timer, activation of items, and host navigation.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "os/Input.h"
#include "os/Messages.h"
#include "os/Window.h"
#include "controls/CommonQuickControls.h"
#include "controls/CommonQuickControls/Selectors.h"
#include "vcl/Forms.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickPopup.h"
#include "windows/QuickPopup/Internal.h"
#include "windows/QuickTimers.h"

namespace windows {

using vcl::TMenuItem;

namespace {

// The hook procedures get no menu pointer, so they find the open menu here. PopupEx sets it before
// the first window opens and clears it only in its final cleanup, so it can still be set for a
// moment after FinishClose has ended the loop.
TQuickPopupMenu* OpenQuickMenu = nullptr;

bool IsNonClientPress(os::UINT M) {
  return M == os::WM_NCLBUTTONDOWN || M == os::WM_NCRBUTTONDOWN || M == os::WM_NCMBUTTONDOWN;
}

// The application losing or taking the activation ends the menu, wherever the message goes.
os::LRESULT WINAPI WindowHook(int32_t Code, os::WPARAM WParam, os::LPARAM LParam) {
  // LParam points to a CWPSTRUCT only when Code is HC_ACTION, so nothing is read through it before
  // that test. WM_ACTIVATEAPP is sent, not posted, so the PeekMessage loop would not get to see
  // it; this hook does.
  const auto* info = reinterpret_cast<const os::CWPSTRUCT*>(LParam);
  if (Code == os::HC_ACTION && info && info->message == os::WM_ACTIVATEAPP && OpenQuickMenu) OpenQuickMenu->CloseMenu();
  return os::CallNextHookEx(0, Code, WParam, LParam);
}

// So does a press on a frame, title or other non-client area, also one another loop takes.
os::LRESULT WINAPI MouseHook(int32_t Code, os::WPARAM WParam, os::LPARAM LParam) {
  // For a mouse hook WParam is the message identifier itself. When the menu's own loop later gets
  // the same press, its CloseMenu finds no windows and FRunning false and does nothing, so closing
  // twice does no harm.
  if (Code == os::HC_ACTION && IsNonClientPress(static_cast<os::UINT>(WParam)) && OpenQuickMenu)
    OpenQuickMenu->CloseMenu();
  return os::CallNextHookEx(0, Code, WParam, LParam);
}

bool HasVisibleChild(const TMenuItem* Item) {
  for (int i = 0; i < Item->Count(); ++i)
    if (Item->Items(i)->Visible) return true;
  return false;
}

// Uses the screen position stored with the message rather than lParam, which is relative to
// whichever window holds the capture and not to the menu window under the pointer.
TPoint ScreenPointOf(const os::MSG& Msg) { return {Msg.pt.x, Msg.pt.y}; }

bool IsPress(os::UINT M) {
  return M == os::WM_LBUTTONDOWN || M == os::WM_RBUTTONDOWN || M == os::WM_MBUTTONDOWN || M == os::WM_XBUTTONDOWN;
}
// Windows sends these in place of the second button-down, so IsPress does not match them. Mouse
// lets them fall through to its last step together with the releases.
bool IsDouble(os::UINT M) {
  return M == os::WM_LBUTTONDBLCLK || M == os::WM_RBUTTONDBLCLK || M == os::WM_MBUTTONDBLCLK ||
         M == os::WM_XBUTTONDBLCLK;
}
bool IsRelease(os::UINT M) { return M == os::WM_LBUTTONUP || M == os::WM_RBUTTONUP; }
// A mouse move carries these bits in wParam; ToScrollBar tests them to tell a drag from plain
// hovering.
constexpr os::WPARAM kMouseButtons =
    os::MK_LBUTTON | os::MK_RBUTTON | os::MK_MBUTTON | os::MK_XBUTTON1 | os::MK_XBUTTON2;
bool IsRightButton(os::UINT M) { return M == os::WM_RBUTTONDOWN || M == os::WM_RBUTTONUP || M == os::WM_RBUTTONDBLCLK; }

struct ButtonRelease {
  os::UINT Down, Up, Key;
};
// The extra buttons have no row, so ReleaseOf gives null for them and OutsideClick replays just
// their press.
constexpr ButtonRelease ButtonReleases[] = {{os::WM_LBUTTONDOWN, os::WM_LBUTTONUP, os::VK_LBUTTON},
                                            {os::WM_RBUTTONDOWN, os::WM_RBUTTONUP, os::VK_RBUTTON},
                                            {os::WM_MBUTTONDOWN, os::WM_MBUTTONUP, os::VK_MBUTTON}};
const ButtonRelease* ReleaseOf(os::UINT Down) {
  for (const ButtonRelease& r : ButtonReleases)
    if (r.Down == Down) return &r;
  return nullptr;
}

// The host's navigation codes and the keys they stand for.
struct THostKey {
  int32_t Code;
  uint16_t Key;  // 0: Down or Up by the sign of the value
};
constexpr THostKey HostKeys[] = {
    {0, 0},
    {1, 0},
    {3, 0},
    {7, 0},
    {10, os::VK_RETURN},
    {11, os::VK_ESCAPE},
    {13, os::VK_UP},
    {40, os::VK_UP},
    {14, os::VK_DOWN},
    {41, os::VK_DOWN},
    {42, os::VK_LEFT},
    {43, os::VK_RIGHT},
};

// The accelerator of a caption by the "&" rule, upper-cased; 0 for none.
char AcceleratorOf(const TMenuItem* Item) {
  if (ItemFlags(Item).Contains(qmfNormalCaption)) return 0;
  return vcl::GetHotkey(Item->Caption());
}

// Changes ASCII letters only and leaves other bytes alone. The keys compared with the result are
// already upper case.
char Upper(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }

}  // namespace

// ---- construction

const vcl::TEnumInfo QuickPopupOptionInfo{"TQuickPopupOption",
                                          {"poHideGutter", "poHideSubArrows", "poMultiAlphaBlend", "poSingleColumn",
                                           "poScrollOnMouseWheel", "poClickAnyOutside", "poEatClicks"}};

const vcl::TClassInfo& TQuickPopupMenu::StaticClass() {
  using C = TQuickPopupMenu;
  static const vcl::TClassInfo info = vcl::TClassBuilder<C>("TQuickPopupMenu", &vcl::TPopupMenu::StaticClass())
                                          .SetOf("Options", &C::GetOptions, &C::SetOptions, QuickPopupOptionInfo,
                                                 TQuickPopupOptions{poMultiAlphaBlend, poScrollOnMouseWheel})
                                          .Event("OnOpenWindow", &C::OnOpenWindow)
                                          .Event("OnCloseWindow", &C::OnCloseWindow)
                                          .Event("OnSelectItem", &C::OnSelectItem)
                                          .Event("OnCloseMenu", &C::OnCloseMenu)
                                          .Done();
  return info;
}

TQuickPopupMenu::TQuickPopupMenu(vcl::TComponent* AOwner) : vcl::TPopupMenu(AOwner) {}

// FAlive points to a flag on the stack of a PopupEx that may still be running below this call. It
// is cleared first so that PopupEx and RunLoop stop touching members once they get control back.
// CloseMenuNow drops FDragWindow if that window is still in the list, so the Free after it cannot
// hit the same window twice.
TQuickPopupMenu::~TQuickPopupMenu() {
  Destroying();
  if (FAlive) *FAlive = false;
  FAlive = nullptr;
  CloseMenuNow();
  vcl::Free(FDragWindow);
  FDragWindow = nullptr;
  if (OpenQuickMenu == this) OpenQuickMenu = nullptr;
}

void TQuickPopupMenu::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TPopupMenu::Notification(AComponent, Operation);
  if (Operation != vcl::opRemove) return;
  if (AComponent == FSubmenuTimer) FSubmenuTimer = nullptr;
  // What the menu was opened for goes away (its editor closing): so does the menu.
  if (FRunning && AComponent == FPopupFor) {
    FPopupFor = nullptr;
    CloseMenu();
  }
  for (size_t i = 0; i < FWindows.size(); ++i)
    if (FWindows[i] == AComponent) {
      // The window is being destroyed by someone else, so it is only dropped from the list, with
      // no Release. If it was the last one, FRunning stays true with an empty list, a state
      // CloseMenu handles on its own.
      FWindows.erase(FWindows.begin() + static_cast<std::ptrdiff_t>(i));
      if (FUnderMouse == AComponent) FUnderMouse = LastWindow();
      break;
    }
  if (FDragWindow == AComponent) FDragWindow = nullptr;
  if (FPendingWindow == AComponent) FPendingWindow = nullptr;
  // The root or an item being shown goes away: nothing can be shown any more.
  if (FRunning && dynamic_cast<TMenuItem*>(AComponent)) {
    // Walks from the root up through its parents, because freeing a menu item also frees the items
    // below it. Losing an ancestor therefore ends the whole menu, while losing a submenu's item
    // closes only that window and the deeper ones.
    for (TMenuItem* i = FRoot; i; i = i->Parent())
      if (i == AComponent) {
        FRoot = nullptr;
        CloseMenu();
        return;
      }
    for (TQuickPopupMenuWindow* w : FWindows)
      if (w->RootItem() == AComponent) {
        CloseMenu(w);
        // CloseMenu has just changed FWindows, so the loop over it must not go on.
        return;
      }
  }
}

// ---- the process's open menu

TQuickPopupMenu* TQuickPopupMenu::OpenMenu() { return OpenQuickMenu; }

bool TQuickPopupMenu::CloseOpenMenu() {
  if (!OpenQuickMenu) return false;
  OpenQuickMenu->CloseMenu();
  return true;
}

bool TQuickPopupMenu::IsMenuOpen() { return OpenQuickMenu != nullptr; }

bool TQuickPopupMenu::CloseIfClickAnyOutside() {
  if (!OpenQuickMenu || !OpenQuickMenu->Options.Contains(poClickAnyOutside)) return false;
  OpenQuickMenu->CloseMenu();
  return true;
}

// Turns a host code into at most one key press, whatever the size of Value. Code 1 with Value -3
// sends one Up; code 10 with Value 1 sends Return. Code 10 with Value 0 sends nothing but still
// returns true, because the code is known. False means no open menu or an unknown code.
bool TQuickPopupMenu::HandleHostNavigation(int32_t Code, int32_t Value) {
  TQuickPopupMenu* menu = OpenQuickMenu;
  if (!menu || menu->FWindows.empty()) return false;
  for (const THostKey& k : HostKeys) {
    if (k.Code != Code) continue;
    if (!k.Key) {
      if (Value != 0) menu->KeyDown(static_cast<uint16_t>(Value > 0 ? os::VK_DOWN : os::VK_UP));
    } else if (Value >= 1) {
      menu->KeyDown(k.Key);
    }
    return true;
  }
  return false;
}

// ---- popping up

void TQuickPopupMenu::Popup(int32_t X, int32_t Y) { PopupEx(X, Y, nullptr, nullptr); }

// Gives enabled, visible items without a hint their own caption as hint, at each depth: "&Open"
// gets "Open". Captions of one character or starting with "-" are left out. The hint is written
// into the item and stays there after the menu closes; the next popup finds it non-empty and keeps
// it.
void TQuickPopupMenu::ApplyHighVisibility(TMenuItem* Item) {
  for (int i = 0; i < Item->Count(); ++i) {
    TMenuItem* c = Item->Items(i);
    const vcl::String& caption = c->Caption();
    if (c->Enabled && c->Visible && c->Hint.empty() && caption.size() > 1 && caption[0] != '-')
      c->Hint = vcl::StripHotkey(caption);
    ApplyHighVisibility(c);
  }
}

// Blocks until the menu has closed, since RunLoop runs inside it. With Item the children of that
// item are shown, otherwise the menu's own items. The menu may be freed by any handler called on
// the way, so each later step tests alive before it uses a member.
void TQuickPopupMenu::PopupEx(int32_t X, int32_t Y, TMenuItem* Item, vcl::TComponent* Component) {
  // 1. One quick menu at a time.
  if (OpenQuickMenu && OpenQuickMenu != this) OpenQuickMenu->CloseMenu();
  FIgnoreRelease = false;
  if (!FWindows.empty() || FRunning) return;
  // Nothing opens for what is being freed (an editor closing) or while the menu is.
  const auto dying = [](const vcl::TComponent* C) { return C && C->ComponentState().Contains(vcl::csDestroying); };
  if (dying(this) || dying(Component) || (!Component && dying(PopupComponent.Get()))) return;
  FNoFade = false;
  // The window an item was dragged from was only hidden when the last menu closed; this is where
  // it is finally let go.
  if (FDragWindow) {
    FDragWindow->Release();
    FDragWindow = nullptr;
  }
  // The destructor clears this local through FAlive. It has to live on the stack, because a member
  // could not be read after the object is gone. The previous pointer is put back at the end for a
  // call further out.
  bool alive = true;
  bool* const outer = FAlive;
  FAlive = &alive;
  // 2.
  if (Component) PopupComponent = Component;
  if (!FSubmenuTimer) {
    FSubmenuTimer = new TQuickTimer(this);
    FSubmenuTimer->OnTimer = vcl::TNotifyEvent(this, &TQuickPopupMenu::SubmenuTimer);
  }
  SetPopupPoint({X, Y});
  // 3.
  bool go = true;
  if (Item) {
    FRoot = Item;
    // An item borrowed from another quick menu is shown on behalf of that menu's component, and
    // that menu's DoPopup runs so that its handler can prepare the items first.
    if (auto* parent = dynamic_cast<TQuickPopupMenu*>(Item->GetParentMenu())) {
      if (parent != this) PopupComponent = parent->PopupComponent.Get();
      parent->DoPopup(parent);
    }
    if (alive && !Item->Enabled) go = false;
    if (alive && go && OnSelectItem) OnSelectItem(this, Item);
  } else {
    FRoot = Items();
    DoPopup(this);
  }
  // 4.
  if (alive && go && FRoot && controls::HighVisibilitySetting) ApplyHighVisibility(FRoot);
  // 5., 6.
  if (alive && go && FRoot) {
    // Remembered so that Activate can hand the activation back if opening a submenu moved it.
    FActiveWindow = os::GetActiveWindow();
    if (vcl::Screen) vcl::Screen->SetCursor(vcl::crArrow);
    // A point the pointer cannot be at, so the first mouse move differs from it and is not skipped
    // as a repeat.
    FLastPoint = {-100000, -100000};
    OpenQuickMenu = this;
    FPopupFor = PopupComponent.Get();
    // Asks to be told when the component is freed; Notification then closes the menu instead of
    // leaving a dangling FPopupFor.
    if (FPopupFor) FPopupFor->FreeNotification(this);
    if (OpenWindow(FRoot, X, Y, 0) && alive) {
      // Every click and key is the menu's while it is open.
      FGrabWindow = FWindows.front()->Handle();
      // The root window takes the input for all menu windows. That is why Mouse looks up the
      // window by screen position and KeyDown goes to the last window, whichever handle a message
      // names.
      os::SetCapture(FGrabWindow);
      os::SetKeyboardGrab(FGrabWindow);
      // With no press seen yet, a button release outside the windows does not close the menu.
      // Otherwise letting go of the click that opened it could end it at once.
      FOutsidePress = 0;
      InstallHooks();
      RunLoop();
      if (alive) StopSubmenuTimer();
    }
  }
  // 7.
  if (alive) {
    // Reached with the menu open or not: after a normal close, after a disabled item, or when
    // OpenWindow had nothing to show. CloseMenuNow fires no events, so a menu that did not open
    // reports no close.
    FAlive = outer;
    CloseMenuNow();
    vcl::Free(FSubmenuTimer);
    FSubmenuTimer = nullptr;
    FRoot = nullptr;
    FPopupFor = nullptr;
    if (OpenQuickMenu == this) OpenQuickMenu = nullptr;
    if (vcl::Screen) vcl::Screen->SetCursor(vcl::crDefault);
  } else if (OpenQuickMenu == this) {
    OpenQuickMenu = nullptr;
  }
}

// ---- the modal loop

void TQuickPopupMenu::RunLoop() {
  // Kept in a local because reading FAlive later would itself need the object to exist.
  bool* alive = FAlive;
  FRunning = true;
  // Closes the menu on each way out of the loop, including an exception thrown by a message
  // handler, so that capture, keyboard grab and hooks are not left behind. A destroyed menu is not
  // touched.
  struct TEnd {
    TQuickPopupMenu* Menu;
    bool* Alive;
    ~TEnd() {
      if (*Alive) Menu->CloseMenu();
    }
  } end{this, alive};
  while (*alive && FRunning) {
    os::MSG msg{};
    // Fetching a message can also run the hooks and deliver sent messages, so the menu may be
    // closed or freed when this returns. The state is tested again for that reason.
    const bool got = os::PeekMessage(&msg, 0, 0, 0, os::PM_REMOVE) != 0;
    if (*alive && FRunning && HostGone()) {
      CloseMenu();
      // The message is already out of the queue and would be lost if it were not handled here.
      if (got) LoopMessage(msg);
      break;
    }
    if (!got) {
      const bool done = vcl::Application ? vcl::Application->DoIdle() : true;
      // Sleeps only when the idle work is done and the menu is still open. If an idle handler
      // closed the menu, waiting here would keep PopupEx from returning until some further message
      // came.
      if (*alive && FRunning && done) os::WaitMessage();
      continue;
    }
    LoopMessage(msg);
    // A scroll bar's drag ends with the capture released: the menu takes it back, or hands
    // it to the bar still under the pointer.
    if (*alive && FRunning && FGrabWindow && !os::GetCapture()) {
      os::POINT at{};
      os::GetCursorPos(&at);
      TNumBar* bar = BarAt({at.x, at.y});
      os::SetCapture(bar ? bar->Handle() : FGrabWindow);
    }
  }
}

// Finds the form of the control the menu was opened for, or takes the component itself when it is
// a window. Without either, or before the form has a handle, the host counts as present.
bool TQuickPopupMenu::HostGone() const {
  auto* control = dynamic_cast<vcl::TControl*>(FPopupFor);
  vcl::TWinControl* form = control ? control->GetParentForm() : nullptr;
  if (!form) form = dynamic_cast<vcl::TWinControl*>(FPopupFor);
  return form && form->HandleAllocated() && !os::IsWindowOnDisplay(form->Handle());
}

// The application's OnMessage comes first and can take any message away from the menu. Keys and
// client mouse messages end here without being dispatched, so the focused control gets none of
// them. The rest is dispatched normally.
bool TQuickPopupMenu::LoopMessage(os::MSG& Msg) {
  bool handled = false;
  if (vcl::Application && vcl::Application->OnMessage) vcl::Application->OnMessage(Msg, handled);
  if (handled) return true;
  const os::UINT m = Msg.message;
  if (m == os::WM_QUIT) {
    CloseMenu();
    // Posted again because this loop has consumed it; the outer loops need it to end as well.
    os::PostQuitMessage(static_cast<int32_t>(Msg.wParam));
    return true;
  }
  // The low four bits of a WM_SYSCOMMAND wParam are used by the system and must be masked off
  // before comparing. After closing, the message still goes on to the dispatch below, so the
  // window it was meant for acts on it.
  if (m == os::WM_CLOSE || (m == os::WM_SYSCOMMAND && (Msg.wParam & 0xFFF0) == os::SC_CLOSE) || IsNonClientPress(m)) {
    CloseMenu();
  } else if (m == kKeyF1) {
    return true;
  } else if (m >= os::WM_KEYFIRST && m <= os::WM_KEYLAST) {
    if (m == os::WM_KEYDOWN) KeyDown(static_cast<uint16_t>(Msg.wParam));
    // Bit 29 is set while Alt is held. F10 alone also arrives as WM_SYSKEYDOWN but without that
    // bit, and is swallowed without closing the menu.
    if (m == os::WM_SYSKEYDOWN && (Msg.lParam & (1 << 29))) CloseMenu();
    return true;
  } else if (m >= os::WM_MOUSEFIRST && m <= os::WM_MOUSELAST) {
    Mouse(Msg);
    return true;
  }
  os::TranslateMessage(&Msg);
  os::DispatchMessage(&Msg);
  return true;
}

// ---- closing

void TQuickPopupMenu::CloseDeeper(TQuickPopupMenuWindow* Window) {
  // FWindows runs from the root window to the deepest submenu, so the next entry is the submenu of
  // this one. Closing it takes the rest along.
  const auto at = std::find(FWindows.begin(), FWindows.end(), Window);
  if (at != FWindows.end() && at + 1 != FWindows.end()) CloseMenu(*(at + 1));
}

// Closes Window and all deeper ones; null means the whole menu. With root, A and B open,
// CloseMenu(A) removes B, then A, and the loop goes on with root. OnCloseWindow fires once, for
// the outermost window being closed.
void TQuickPopupMenu::CloseMenu(TQuickPopupMenuWindow* Window) {
  if (FWindows.empty()) {
    // The windows can be gone while the loop still runs, when they were destroyed elsewhere or
    // ClickFade took the last one out. The closing steps are still due then.
    if (FRunning) FinishClose();
    return;
  }
  if (!Window) Window = FWindows.front();
  const auto at = std::find(FWindows.begin(), FWindows.end(), Window);
  if (at == FWindows.end()) return;
  if (OnCloseWindow) OnCloseWindow(this, Window);
  const size_t index = static_cast<size_t>(at - FWindows.begin());
  while (FWindows.size() > index) {
    TQuickPopupMenuWindow* w = FWindows.back();
    FWindows.pop_back();
    if (FUnderMouse == w) FUnderMouse = LastWindow();
    if (FPendingWindow == w) StopSubmenuTimer();
    // Must come before the window goes, while its scroll bar's handle can still be compared with
    // the capture.
    GiveBackCapture(w);
    // The window an item is dragged from stays (hidden) until the next popup.
    if (w == FDragWindow) {
      w->Hide();
    } else {
      w->RemoveFreeNotification(this);
      // Release defers the destruction, as this may be running inside one of the window's own
      // messages. The notification is removed first so that the later destruction does not report
      // back here.
      w->Release();
    }
  }
  if (TQuickPopupMenuWindow* parent = LastWindow()) {
    parent->FOpened = -1;
    UpdateOpacities();
  }
  if (FWindows.empty() && FRunning) FinishClose();
}

void TQuickPopupMenu::FinishClose() {
  // Cleared first: a handler below that calls CloseMenu again then finds no windows and nothing
  // running, and returns. OnCloseMenu comes last, when grab, timer and hooks are already gone.
  FRunning = false;
  if (OnSelectItem) OnSelectItem(this, nullptr);
  ReleaseGrab();
  StopSubmenuTimer();
  RemoveHooks();
  if (OnCloseMenu) OnCloseMenu(this);
}

void TQuickPopupMenu::InstallHooks() {
  const os::DWORD thread = os::GetCurrentThreadId();
  // Both hooks cover just this thread. A handle that is already set is kept, so calling this twice
  // does not leak a hook.
  if (!FWindowHook) FWindowHook = os::SetWindowsHookEx(os::WH_CALLWNDPROC, WindowHook, 0, thread);
  if (!FMouseHook) FMouseHook = os::SetWindowsHookEx(os::WH_MOUSE, MouseHook, 0, thread);
}

void TQuickPopupMenu::RemoveHooks() {
  if (FWindowHook) os::UnhookWindowsHookEx(FWindowHook);
  if (FMouseHook) os::UnhookWindowsHookEx(FMouseHook);
  FWindowHook = FMouseHook = 0;
}

void TQuickPopupMenu::CloseMenuNow() {
  for (TQuickPopupMenuWindow* w : FWindows) {
    if (w == FDragWindow) FDragWindow = nullptr;
    // Without this, freeing the window would call Notification, which erases from FWindows while
    // this loop is walking it.
    w->RemoveFreeNotification(this);
    w->FMenu = nullptr;
    vcl::Free(w);
  }
  FWindows.clear();
  FUnderMouse = nullptr;
  ReleaseGrab();
  RemoveHooks();
  FRunning = false;
}

void TQuickPopupMenu::ReleaseGrab() {
  if (!FGrabWindow) return;
  os::SetKeyboardGrab(0);
  // Lets go of the capture only if the menu still has it, so one that another window has taken
  // since stays untouched.
  if (os::GetCapture() == FGrabWindow) os::ReleaseCapture();
  FGrabWindow = 0;
}

void TQuickPopupMenu::GiveBackCapture(TQuickPopupMenuWindow* Window) {
  TNumBar* bar = Window->ScrollBar;
  // HandleAllocated is asked before Handle, because reading Handle would create the bar's window
  // just to compare it.
  if (FGrabWindow && bar->HandleAllocated() && os::GetCapture() == bar->Handle()) os::SetCapture(FGrabWindow);
}

// ---- opening a window

TQuickPopupMenuWindow* TQuickPopupMenu::OpenWindow(TMenuItem* Item, int32_t X, int32_t Y, int32_t Level) {
  // 1.
  if (Level > 0) {
    // Runs before the children are counted, so the handler can fill or change the submenu. The
    // root level has had its DoPopup or OnSelectItem in PopupEx instead.
    if (Item->OnClick) Item->OnClick(Item);
  }
  if (!HasVisibleChild(Item)) {
    bool any = false;
    for (int i = 0; i < Item->Count() && !any; ++i)
      any = Level == 0 && ItemFlags(Item->Items(i)).Contains(qmfHideIfChild);
    if (!any) return nullptr;
  }
  // 2.
  auto* w = new TQuickPopupMenuWindow(this);
  w->FreeNotification(this);
  TQuickPopupMenuWindow* previous = LastWindow();
  FWindows.push_back(w);
  w->FMenu = this;
  w->FRoot = Item;
  w->FLevel = Level;
  // A submenu copies its parent window's settings, not the global ones. Changes made in
  // OnOpenWindow and a flipped OpenLeft thus carry on to deeper levels.
  if (previous) {
    w->FProp.Assign(previous->FProp);
  } else if (QuickMenuProp()) {
    w->FProp.Assign(*QuickMenuProp());
  }
  w->SetCaption("menu");
  w->HandleNeeded();
  // Called with the handle created but nothing laid out, so a handler can still change FProp. The
  // background colour and the placement are read from it afterwards.
  if (OnOpenWindow) OnOpenWindow(this, w);
  w->SetColor(w->FProp.Background);
  // 3.-5.
  const vcl::TPopupAlignment align = Level == 0 ? Alignment : vcl::paRight == Alignment ? vcl::paLeft : vcl::paLeft;
  int32_t x = X;
  if (Level > 0 && previous && w->FProp.OpenLeft && previous->CurrentIndex() >= 0) {
    const TRect parentItem = previous->ItemScreenRect(previous->CurrentIndex());
    w->LayoutAndPlace(parentItem.Left, Y, vcl::paRight);
  } else {
    w->LayoutAndPlace(x, Y, align);
  }
  // 6. Not over the parent's item: the other side, and deeper ones follow.
  if (Level > 0 && previous && previous->CurrentIndex() >= 0) {
    const TRect parentItem = previous->ItemScreenRect(previous->CurrentIndex());
    // The border is taken off before testing for overlap, so a frame that merely touches the item
    // does not count. With a border of 2 and an item ending at 200, a window starting at 198 has
    // its inside at 200 and does not overlap. On overlap the side is flipped once; the second
    // placement is not tested again.
    const int32_t b = w->FProp.BorderWidth;
    TRect mine = w->BoundsRect();
    mine = {mine.Left + b, mine.Top + b, mine.Right - b, mine.Bottom - b};
    if (mine.Left < parentItem.Right && parentItem.Left < mine.Right && mine.Top < parentItem.Bottom &&
        parentItem.Top < mine.Bottom) {
      w->FProp.OpenLeft = !w->FProp.OpenLeft;
      if (w->FProp.OpenLeft) {
        w->LayoutAndPlace(parentItem.Left, Y, vcl::paRight);
      } else {
        w->LayoutAndPlace(parentItem.Right + w->FProp.Margins[2], Y, vcl::paLeft);
      }
    }
  }
  // 7.
  w->SetOpacity(static_cast<uint8_t>(w->FProp.BaseOpacity));
  UpdateOpacities();
  w->SetOpacity(static_cast<uint8_t>(std::lrint(w->FOpacityValue)));
  // 8., 9.
  w->StartAnimation();
  w->ShowNoActivate = true;
  w->Show();
  // 10.
  os::POINT cursor{};
  os::GetCursorPos(&cursor);
  FOpenCursor = {cursor.x, cursor.y};
  // Down as far as the messages read say: the release of a quick click may already have
  // come in behind the press that opened the menu.
  const bool right = os::GetKeyState(os::VK_RBUTTON) < 0;
  const bool left = os::GetKeyState(os::VK_LBUTTON) < 0;
  const TRect r = w->BoundsRect();
  const int32_t b = w->FProp.BorderWidth;
  const bool inside =
      cursor.x >= r.Left + b && cursor.x < r.Right - b && cursor.y >= r.Top + b && cursor.y < r.Bottom - b;
  // The button that opened the menu may still be down, and its release must not pick the item that
  // happens to lie under the pointer. A left button matters only if the pointer is inside the new
  // window. Mouse drops that one release, or forgets about it once the pointer has moved far
  // enough.
  FIgnoreRelease = FIgnoreRelease || right || (left && inside);
  // 11.
  if (previous) previous->FOpened = previous->CurrentIndex();
  if (!FUnderMouse) FUnderMouse = w;
  // 14. of the layout: a default submenu opens at once.
  const int32_t first = w->InitialItem();
  // Selected without Notify, so FUnderMouse does not change. Activate calls OpenWindow again for
  // the child, and a chain of default submenus opens level by level.
  if (first >= 0) {
    SelectItem(w, first, true, false);
    TMenuItem* item = w->Item(first);
    if (item && item->Count() > 0 && w->Info(first).Selectable) Activate(w, first, true, 0);
  }
  return w;
}

// ---- opacities

void TQuickPopupMenu::UpdateOpacities() {
  // Goes from the deepest window to the root. Up to and including the window under the mouse each
  // gets the base value; every window behind it gets one step less. With base 240, step 40 and the
  // mouse on the middle of three windows, the deepest gets 240, the middle 240 and the root 200.
  // Stepping does not go below one step.
  const bool fading = MenuFadingMode() != 0;
  bool passed = false;
  int32_t a = 255;
  for (auto it = FWindows.rbegin(); it != FWindows.rend(); ++it) {
    TQuickPopupMenuWindow* w = *it;
    if (it == FWindows.rbegin()) a = fading ? w->FProp.BaseOpacity : 255;
    w->SetWindowOpacity(a);
    if (w == FUnderMouse) passed = true;
    if (passed && fading && Options.Contains(poMultiAlphaBlend))
      a = std::max(a - w->FProp.OpacityStep, w->FProp.OpacityStep);
  }
}

void TQuickPopupMenu::UnderMouse(TQuickPopupMenuWindow* Window) {
  if (Window == FUnderMouse) return;
  if (FPendingWindow && FPendingWindow != Window) StopSubmenuTimer();
  FUnderMouse = Window;
  // In the windows before this one the selection returns to the item whose submenu is open, so the
  // path to the current window stays marked. Notify is false, otherwise SelectItem would call back
  // into this method.
  for (TQuickPopupMenuWindow* w : FWindows) {
    if (w == Window) break;
    if (w->CurrentIndex() != w->OpenedIndex() && w->OpenedIndex() >= 0) SelectItem(w, w->OpenedIndex(), false, false);
  }
  UpdateOpacities();
}

// ---- selection

void TQuickPopupMenu::SelectItem(TQuickPopupMenuWindow* Window, int32_t Index, bool ScrollIntoView, bool Notify) {
  if (!Window) return;
  // Repainting, animation and OnSelectItem happen only on a real change; the hint below is set
  // again on each call. Index -1 clears the selection.
  if (Index != Window->FCurrent) {
    FDragPending = false;
    const int32_t old = Window->FCurrent;
    if (old >= 0) {
      if (AnimationLevel > 1) Window->Animate(old);
      Window->InvalidateItem(old);
    }
    Window->FCurrent = Index;
    if (Index >= 0) Window->InvalidateItem(Index);
    if (ScrollIntoView && Index >= 0) Window->ScrollIntoView(Index);
    // Makes this the window under the mouse before OnSelectItem runs. Keyboard selection passes
    // through here too, so the fading follows the keys as well.
    if (Notify) UnderMouse(Window);
    if (OnSelectItem) OnSelectItem(this, Window->Item(Index));
    if (Index >= 0) Window->Animate(Index);
  }
  // The hint line of the host shows the item's long hint.
  TMenuItem* item = Window->Item(Index);
  const vcl::String hint = item ? vcl::GetLongHint(item->Hint) : vcl::String();
  Window->SetHint(hint);
  if (Window->Visible() && vcl::Application) {
    if (auto* c = dynamic_cast<vcl::TControl*>(PopupComponent.Get())) vcl::Application->HintControl = c;
    vcl::Application->SetHint(hint);
  }
}

// ---- the submenu timer

void TQuickPopupMenu::StartSubmenuTimer(TQuickPopupMenuWindow* Window, int32_t Index) {
  if (!FSubmenuTimer) return;
  // Stopping and starting again gives the new item its full delay. An item with children waits 300
  // before its submenu opens; one without waits 450 before the deeper windows close, which leaves
  // time to cross it on the way to an open submenu.
  FSubmenuTimer->SetEnabled(false);
  FPendingWindow = Window;
  FPendingIndex = Index;
  TMenuItem* item = Window->Item(Index);
  FSubmenuTimer->SetInterval(item && item->Count() > 0 ? 300 : 450);
  FSubmenuTimer->SetEnabled(true);
}

void TQuickPopupMenu::StopSubmenuTimer() {
  if (FSubmenuTimer) FSubmenuTimer->SetEnabled(false);
  FPendingWindow = nullptr;
  FPendingIndex = -1;
}

void TQuickPopupMenu::SubmenuTimer(vcl::TObject*) {
  TQuickPopupMenuWindow* w = FPendingWindow;
  // Both values are copied first, because StopSubmenuTimer clears them.
  const int32_t index = FPendingIndex;
  StopSubmenuTimer();
  if (!w || std::find(FWindows.begin(), FWindows.end(), w) == FWindows.end()) return;
  TMenuItem* item = w->Item(index);
  if (!item) return;
  if (item->Count() == 0) {
    CloseDeeper(w);
  } else {
    Activate(w, index, true, 0);
  }
}

// ---- activation

void TQuickPopupMenu::Invoke(TMenuItem* Item) {
  // Posted, not called, so the item's handler runs from a later message and not inside Activate.
  // For an item that closes the menu, CloseMenu has then already run.
  os::PostMessage(vcl::PopupList().Window(), os::WM_COMMAND, Item->Command(), 0);
}

void TQuickPopupMenu::Activate(TQuickPopupMenuWindow* Window, int32_t Index, bool ByKeyboard, uint32_t Flags) {
  (void)ByKeyboard;
  TMenuItem* item = Window ? Window->Item(Index) : nullptr;
  if (!item) return;
  const TQuickMenuItemFlags flags = ItemFlags(item);
  if ((!item->Visible && !flags.Contains(qmfClickIfInvisible)) || !item->Enabled || IsMenuLine(item)) return;
  if (item->Count() == 0) {
    // An item marked qmfNoClose keeps the menu open only for a right click, touch or pen. A left
    // click or Return, whose flags hold none of these, still closes it.
    const bool close = !(flags.Contains(qmfNoClose) && (Flags & (qaRight | qaTouch | qaPen)));
    // A double click on an item without children does not invoke it; it closes the menu or, for an
    // item that stays open, does nothing.
    if (Flags & qaDouble) {
      if (!close) return;
    } else {
      if (close && AnimationLevel > 0) ClickFade(Window, Index);
      Invoke(item);
      if (!close) {
        Window->InvalidateInner();
        if (!(Flags & (qaTouch | qaPen))) {
          Window->FItems[static_cast<size_t>(Index)].Hover = 0;
          Window->Animate(Index);
        }
        return;
      }
    }
    CloseMenu();
    return;
  }
  // A double click on a submenu item runs its first usable default child directly, without opening
  // the submenu. If there is none, the submenu opens as for a single click.
  if (Flags & qaDouble) {
    for (int i = 0; i < item->Count(); ++i) {
      TMenuItem* c = item->Items(i);
      if (c->Default && c->Enabled && c->Visible && !IsMenuLine(c)) {
        Invoke(c);
        CloseMenu();
        return;
      }
    }
  }
  // This submenu is already showing; opening it again would only close and rebuild it.
  if (Window->FOpened == Index && Window != LastWindow()) return;
  CloseDeeper(Window);
  const TRect r = Window->ItemScreenRect(Index);
  if (!flags.Contains(qmfNoAnim) && AnimationLevel > 0) {
    Window->FItems[static_cast<size_t>(Index)].ClickFlash = 1;
    Window->Animate(Index);
  }
  // Must come before OpenWindow, which takes the parent's current index to place the submenu and
  // to test for overlap.
  if (Window->CurrentIndex() != Index) SelectItem(Window, Index, false, false);
  const TQuickMenuProp& p = Window->FProp;
  // The submenu starts beside the item and higher by its own frame and margin. With an item ending
  // at 200 with top 50, Margins[2] of 3, border 1 and Margins[1] of 2, it is placed at 203, 47.
  if (OpenWindow(item, r.Right + p.Margins[2], r.Top - p.BorderWidth - p.Margins[1], Window->Level() + 1)) {
    Window->FOpened = Index;
    RefreshHover();
  }
  if (FActiveWindow && os::IsWindow(FActiveWindow) && os::GetActiveWindow() != FActiveWindow)
    os::SetActiveWindow(FActiveWindow);
}

void TQuickPopupMenu::RefreshHover() {
  // A move to where the pointer already is: the item now under it takes the hover.
  FLastPoint = {-100000, -100000};
  if (!FGrabWindow) return;
  os::POINT at{};
  os::GetCursorPos(&at);
  os::ScreenToClient(FGrabWindow, &at);
  os::PostMessage(FGrabWindow, os::WM_MOUSEMOVE, 0, os::MAKELPARAM(at.x, at.y));
}

void TQuickPopupMenu::ClickFade(TQuickPopupMenuWindow* Window, int32_t Index) {
  if (MenuFadingMode() != 2 || FNoFade || ItemFlags(Window->Item(Index)).Contains(qmfNoAnim)) return;
  // The window leaves the menu and fades out by itself, showing the chosen item.
  const auto at = std::find(FWindows.begin(), FWindows.end(), Window);
  if (at == FWindows.end()) return;
  CloseDeeper(Window);
  GiveBackCapture(Window);
  Window->MakeFadeSnapshot(Index);
  // Searched anew, since CloseDeeper has changed the list and may have run event handlers after
  // the first search. CloseMenu, called next by Activate, closes what is left of the list, or just
  // finishes if it is empty.
  FWindows.erase(std::find(FWindows.begin(), FWindows.end(), Window));
  Window->RemoveFreeNotification(this);
  if (FUnderMouse == Window) FUnderMouse = LastWindow();
  Window->FMenu = nullptr;
  // It outlives the menu: the application frees it once faded.
  if (vcl::Application && Window->Owner() == this) {
    // Ownership moves to the application; otherwise destroying the menu would free the window in
    // the middle of its fade.
    RemoveComponent(Window);
    vcl::Application->InsertComponent(Window);
  }
}

// ---- keys

int32_t TQuickPopupMenu::ColumnTarget(TQuickPopupMenuWindow* Window, int32_t Direction) {
  const auto& columns = Window->Columns();
  if (columns.empty()) return -1;
  const int32_t current = Window->CurrentIndex();
  int32_t column = 0, middle = Window->Height() / 2;
  if (current >= 0) {
    const TMenuInfo& info = Window->Info(current);
    column = info.Column;
    middle = (info.Rect.Top + info.Rect.Bottom) / 2;
  }
  const auto n = static_cast<int32_t>(columns.size());
  // Adding n before the second remainder keeps a step left of column 0 positive: with three
  // columns, -1 becomes 2. With a single column the target is the same column, which normally
  // yields the current item, and KeyDown then does nothing.
  const int32_t target = ((column + Direction) % n + n) % n;
  int32_t last = -1;
  for (int32_t i = 0; i < Window->ItemCount(); ++i) {
    const TMenuInfo& info = Window->Info(i);
    if (info.Column != target || !info.Selectable) continue;
    // Items are taken from top to bottom, so the first one reaching down to the middle line is the
    // one beside the current item. If the column ends above that line, its last selectable item is
    // used.
    if (info.Rect.Bottom >= middle) return i;
    if (info.Rect.Top <= middle) last = i;
  }
  return last;
}

void TQuickPopupMenu::KeyDown(uint16_t Key) {
  TQuickPopupMenuWindow* w = LastWindow();
  if (!w) return;
  StopSubmenuTimer();
  const int32_t current = w->CurrentIndex();
  const int32_t count = w->ItemCount();
  int32_t target = -1;
  switch (Key) {
    case os::VK_RETURN:
      if (current >= 0 && !ItemFlags(w->Item(current)).Contains(qmfNoClick)) Activate(w, current, true, 0);
      return;
    case os::VK_UP:
    case os::VK_DOWN:
    case os::VK_PRIOR:
    case os::VK_NEXT:
    case os::VK_HOME:
    case os::VK_END: {
      // Home is a step down from -1 and End a step up from count, so both find the first
      // selectable item from their end. With five items, Home tries index 0 first and End index 4.
      // Up without a selection starts like End.
      const int32_t dir = Key == os::VK_DOWN || Key == os::VK_NEXT || Key == os::VK_HOME ? 1 : -1;
      const int32_t steps = Key == os::VK_PRIOR || Key == os::VK_NEXT ? 8 : 1;
      int32_t at = Key == os::VK_HOME ? -1 : Key == os::VK_END ? count : current;
      if (at < 0 && dir < 0) at = count;
      for (int32_t s = 0; s < steps && count > 0; ++s) {
        int32_t next = at;
        bool found = false;
        // Skips items that cannot be selected and wraps around the ends. At most count tries are
        // made, so a menu with nothing selectable ends the search instead of looping for ever.
        for (int32_t tries = 0; tries < count && !found; ++tries) {
          next = ((next + dir) % count + count) % count;
          found = w->Info(next).Selectable;
        }
        if (!found) break;
        at = next;
      }
      if (at >= 0 && at < count && w->Info(at).Selectable) target = at;
      break;
    }
    case os::VK_LEFT:
      // Left closes a submenu with one column. With several columns it moves to the neighbouring
      // column, and closes the submenu only if nothing is selected.
      if (w->Level() > 0 && w->Columns().size() <= 1 && FWindows.size() > 1) {
        CloseMenu(w);
        return;
      }
      if (current >= 0 || w->Level() == 0) {
        target = ColumnTarget(w, -1);
      } else {
        CloseMenu(w);
        return;
      }
      break;
    case os::VK_ESCAPE:
    // Closes just the deepest window. At the root level that is the last one, which ends the menu.
    case kF3: CloseMenu(w); return;
    case os::VK_RIGHT: {
      TMenuItem* item = w->Item(current);
      if (item && item->Count() > 0 && w->Info(current).Selectable) {
        Activate(w, current, true, 0);
        return;
      }
      target = ColumnTarget(w, 1);
      break;
    }
    default: {
      char k = 0;
      // The key codes of digits and letters equal their upper-case ASCII characters, so they can
      // be compared with the accelerators directly. The numeric keypad is shifted onto the same
      // digits.
      if (Key >= '0' && Key <= '9') k = static_cast<char>(Key);
      if (Key >= 'A' && Key <= 'Z') k = static_cast<char>(Key);
      if (Key >= os::VK_NUMPAD0 && Key <= os::VK_NUMPAD0 + 9) k = static_cast<char>('0' + Key - os::VK_NUMPAD0);
      if (k) Accelerator(k);
      return;
    }
  }
  if (target >= 0 && target != current) SelectItem(w, target, true, true);
}

void TQuickPopupMenu::Accelerator(char Key) {
  TQuickPopupMenuWindow* w = LastWindow();
  const int32_t count = w->ItemCount();
  const int32_t current = w->CurrentIndex();
  const auto matches = [&](bool ByPrefix) {
    std::vector<int32_t> found;
    for (int32_t s = 1; s <= count; ++s) {
      // Starts behind the current item and comes to it last: with four items and current 1 the
      // order is 2, 3, 0, 1. Repeated presses therefore cycle through equal accelerators. With no
      // items the loop body does not run, so there is no division by zero.
      const int32_t i = ((current < 0 ? -1 : current) + s) % count;
      TMenuItem* item = w->Item(i);
      if (!item || !item->Enabled || !item->Visible || IsMenuLine(item)) continue;
      if (!ByPrefix) {
        if (AcceleratorOf(item) == Key) found.push_back(i);
        continue;
      }
      const vcl::String& c = item->Caption();
      // An item with an accelerator of its own is not found by its first letter as well.
      if (!ItemFlags(item).Contains(qmfNormalCaption) && vcl::GetHotkey(c)) continue;
      if (!c.empty() && Upper(c[0]) == Key) found.push_back(i);
    }
    return found;
  };
  std::vector<int32_t> found = matches(false);
  if (found.empty()) found = matches(true);
  if (found.empty()) return;
  const int32_t first = found.front();
  const bool wasCurrent = first == current;
  SelectItem(w, first, true, true);
  // A single match is carried out at once. With several, the key only moves the selection and
  // Return has to confirm it.
  if (found.size() == 1 || wasCurrent) Activate(w, first, true, 0);
}

// ---- the mouse

TQuickPopupMenuWindow* TQuickPopupMenu::WindowAt(TPoint Screen) const {
  // Deepest first, so where a submenu overlaps its parent the submenu gets the mouse.
  for (auto it = FWindows.rbegin(); it != FWindows.rend(); ++it) {
    const TRect r = (*it)->BoundsRect();
    if (Screen.X >= r.Left && Screen.X < r.Right && Screen.Y >= r.Top && Screen.Y < r.Bottom) return *it;
  }
  return nullptr;
}

void TQuickPopupMenu::Mouse(os::MSG& Msg) {
  const os::UINT m = Msg.message;
  const TPoint screen = ScreenPointOf(Msg);
  // 1. The scroll bar takes its own input.
  if (ToScrollBar(Msg, screen)) return;
  // 2.
  if (IsRelease(m) && FIgnoreRelease) {
    FIgnoreRelease = false;
    return;
  }
  // 3.
  TQuickPopupMenuWindow* w = WindowAt(screen);
  // 4.
  if (m == os::WM_MOUSEMOVE) {
    // A deliberate move ends the waiting for the opening click's release, so press, drag and
    // release can choose an item. From 100, 100 a move to 117, 100 is enough, but 116, 116 is not.
    if (FIgnoreRelease && (std::abs(screen.X - FOpenCursor.X) > 16 || std::abs(screen.Y - FOpenCursor.Y) > 16))
      FIgnoreRelease = false;
    // Windows also sends moves when the pointer has not moved. Skipping them keeps a resting mouse
    // from undoing a selection made with the keys.
    if (w && screen != FLastPoint) {
      if (!FDragPending) {
        UnderMouse(w);
        const int32_t index = w->ItemAt(w->ScreenToClient(screen));
        if (index != w->CurrentIndex() && index >= 0) {
          SelectItem(w, index, false, true);
          // If this very item is already pending, its delay runs on instead of starting over.
          if (!(FPendingWindow == w && FPendingIndex == index)) {
            TMenuItem* item = w->Item(index);
            if ((item && item->Count() > 0) || index != w->OpenedIndex()) StopSubmenuTimer();
            StartSubmenuTimer(w, index);
          }
        }
      } else if (std::abs(screen.X - FDragStart.X) > 8 || std::abs(screen.Y - FDragStart.Y) > 8) {
        FDragPending = false;
        const int32_t index = w->CurrentIndex();
        if (index >= 0 && ItemFlags(w->Item(index)).Contains(qmfDraggable) && w->Info(index).Selectable) {
          // Set before Activate, because CloseMenu checks FDragWindow and then hides that window
          // instead of releasing it. FNoFade likewise has to be set before, or ClickFade would
          // take the window out of the menu.
          FDragWindow = w;
          FDragBitmap = w->RenderItem(index);
          const TRect r = w->ItemScreenRect(index);
          FDragPoint = {r.Left, r.Top};
          FDragOffset = {FDragStart.X - r.Left, FDragStart.Y - r.Top};
          FNoFade = true;
          Activate(w, index, true, 0);
        }
      }
    }
    FLastPoint = screen;
    return;
  }
  // 5.
  if (IsPress(m)) {
    if (w) {
      // From now on a release outside the windows closes the menu; the last step tests only
      // whether this is non-zero.
      FOutsidePress = IsRightButton(m) ? 2 : 1;
      if (m == os::WM_LBUTTONDOWN) {
        const int32_t index = w->ItemAt(w->ScreenToClient(screen));
        if (index >= 0 && ItemFlags(w->Item(index)).Contains(qmfDraggable)) {
          FDragPending = true;
          FDragStart = screen;
        }
      }
      return;
    }
    StopSubmenuTimer();
    // Closing comes before the replay, so that capture and keyboard grab are free when the click
    // reaches its target.
    CloseMenu();
    OutsideClick(Msg, screen);
    return;
  }
  // 6.
  if (m == os::WM_MOUSEWHEEL) {
    if (!Options.Contains(poScrollOnMouseWheel) || !LastWindow()) return;
    // The wheel distance is the signed high word of wParam; without the cast to 16 bits a turn
    // towards the user would look like a large positive number.
    const auto delta = static_cast<int16_t>(os::HIWORD(static_cast<uint32_t>(Msg.wParam)));
    TQuickPopupMenuWindow* last = LastWindow();
    if (last->ScrollBarShown()) {
      last->ScrollBar->WheelBy(delta);
      return;
    }
    KeyDown(static_cast<uint16_t>(delta > 0 ? os::VK_UP : os::VK_DOWN));
    const int32_t index = last->CurrentIndex();
    // The pointer is moved onto the newly selected item, so that the next small mouse move does
    // not jump back to the old one. Its x is kept unless it lies near or beyond the item's edges:
    // for an item from 100 to 200, an x of 102 becomes 175.
    if (index >= 0 && FWindows.size() && LastWindow() == last) {
      const TRect r = last->ItemScreenRect(index);
      os::POINT cursor{};
      os::GetCursorPos(&cursor);
      int32_t x = cursor.x;
      if (x < r.Left + 4 || x > r.Right - 5) x = r.Left + (r.Right - r.Left) * 3 / 4;
      os::SetCursorPos(x, (r.Top + r.Bottom) / 2);
    }
    return;
  }
  if (m == os::WM_MOUSEHWHEEL) return;
  // 7.
  FDragPending = false;
  if (w) {
    const int32_t index = w->ItemAt(w->ScreenToClient(screen));
    TMenuItem* item = w->Item(index);
    if (item && !ItemFlags(item).Contains(qmfNoClick)) {
      uint32_t flags = IsRightButton(m) ? qaRight : qaLeft;
      if (IsDouble(m)) flags |= qaDouble;
      if (controls::MouseFromTouch()) flags |= qaTouch;
      Activate(w, index, false, flags);
    }
    return;
  }
  // Outside all windows, a release counts only after a press was seen inside one; a double click
  // closes in any case.
  if (FOutsidePress || IsDouble(m)) {
    StopSubmenuTimer();
    CloseMenu();
  }
}

TNumBar* TQuickPopupMenu::BarAt(TPoint Screen) const {
  TQuickPopupMenuWindow* w = WindowAt(Screen);
  if (!w || !w->ScrollBarShown() || !w->ScrollBar->HandleAllocated()) return nullptr;
  const TPoint at = w->ScreenToClient(Screen);
  return w->ScrollBarRect().Contains(at.X, at.Y) ? w->ScrollBar : nullptr;
}

TNumBar* TQuickPopupMenu::BarHolding(os::HWND Capture) const {
  for (TQuickPopupMenuWindow* w : FWindows)
    if (Capture && w->ScrollBar->HandleAllocated() && w->ScrollBar->Handle() == Capture) return w->ScrollBar;
  return nullptr;
}

void TQuickPopupMenu::TakeBackFrom(TNumBar* Bar) {
  os::SetCapture(FGrabWindow);
  // The bar hears no more moves: it is left now rather than at the next one.
  os::TRACKMOUSEEVENT cancel{sizeof(os::TRACKMOUSEEVENT), os::TME_LEAVE | os::TME_CANCEL, Bar->Handle(), 0};
  // The pending leave tracking is cancelled first, so the leave performed below is not followed by
  // a second one from the system.
  os::TrackMouseEvent(&cancel);
  Bar->Perform(os::WM_MOUSELEAVE, 0, 0);
}

bool TQuickPopupMenu::ToScrollBar(os::MSG& Msg, TPoint Screen) {
  const os::UINT m = Msg.message;
  // The wheel goes to the last window's bar, wherever the pointer is.
  if (m == os::WM_MOUSEWHEEL || m == os::WM_MOUSEHWHEEL) return false;
  // A bar holds the mouse while the pointer is over it, so that its parts light as on any
  // window; the press, drag and release of a button stay the bar's.
  TNumBar* bar = BarHolding(os::GetCapture());
  TNumBar* under = BarAt(Screen);
  // A move tells by its wParam whether a button is down. Any other message except a press counts
  // as held, so the release that ends a drag still reaches the bar even when the pointer has left
  // it. A new press elsewhere takes the capture back.
  const bool buttonHeld = m == os::WM_MOUSEMOVE ? (Msg.wParam & kMouseButtons) != 0 : !IsPress(m);
  if (bar && bar != under && !buttonHeld) {
    TakeBackFrom(bar);
    bar = nullptr;
  }
  if (!bar) bar = under;
  if (!bar) return false;
  if (os::GetCapture() != bar->Handle()) os::SetCapture(bar->Handle());
  if (IsPress(m)) bar->StopInertia();
  os::MSG forwarded = Msg;
  forwarded.hwnd = bar->Handle();
  // The position in lParam was relative to the window that received the message, so it is computed
  // again from the screen point for the bar.
  const TPoint client = bar->ScreenToClient(Screen);
  forwarded.lParam = os::MAKELPARAM(client.X, client.Y);
  os::DispatchMessage(&forwarded);
  return true;
}

void TQuickPopupMenu::OutsideClick(const os::MSG& Msg, TPoint Screen) {
  // 8.
  if (Options.Contains(poEatClicks)) return;
  const os::HWND target = os::WindowFromPoint({Screen.X, Screen.Y});
  if (!target) return;
  if (!Options.Contains(poClickAnyOutside)) {
    // A click on the control the menu was opened for only closes the menu and is not passed on.
    // With poClickAnyOutside it is replayed like any other.
    auto* component = dynamic_cast<vcl::TControl*>(PopupComponent.Get());
    if (component && vcl::FindDragTarget(Screen, true) == component) return;
  }
  os::POINT client{Screen.X, Screen.Y};
  os::ScreenToClient(target, &client);
  const os::LPARAM at = os::MAKELPARAM(client.x, client.y);
  // The menu's loop has consumed the press, so it is posted again to the window below. A move goes
  // ahead of it, so the target knows the pointer position before the button.
  os::PostMessage(target, os::WM_MOUSEMOVE, 0, at);
  os::PostMessage(target, Msg.message, Msg.wParam, at);
  // A release that came before the menu closed would not reach the target after the press.
  const ButtonRelease* release = ReleaseOf(Msg.message);
  // GetAsyncKeyState gives the button's state right now, not as of the messages read. If it is
  // still down, the real release will follow by itself and must not be doubled.
  if (release && !(os::GetAsyncKeyState(static_cast<int32_t>(release->Key)) & 0x8000))
    os::PostMessage(target, release->Up, 0, at);
}

namespace {
// Registers the class during static initialisation; the comma expression only gives the constant a
// value to hold.
const bool Registered = (vcl::RegisterClasses({&TQuickPopupMenu::StaticClass()}), true);
}  // namespace

}  // namespace windows
