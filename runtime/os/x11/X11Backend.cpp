/*
 * Drives windows, pointer, keyboard, clipboard and displays of one X server over a single xcb
 * connection. Calls that name a window look it up in FWindows, send their requests and mostly
 * flush, while questions to the server wait for its reply. Events go through ProcessPending, first
 * those in FDeferred and then those on the connection, and Translate offers each to the drop
 * target before TranslateEvent turns it into backend events with the help of FContext. Facts about
 * the displays are kept until a DisplayChange event clears them. One recursive lock guards the
 * state, and CreateX11Backend is the way in.
 */
#include "os/x11/X11Backend.h"

#include <time.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>
#include <xcb/randr.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include "os/Debug.h"
#include "os/PointerWarps.h"
#include "os/x11/X11Clipboard.h"
#include "os/x11/X11Connection.h"
#include "os/x11/X11Cursors.h"
#include "os/x11/X11Events.h"
#include "os/x11/X11Keyboard.h"
#include "os/x11/X11MessageBox.h"
#include "os/x11/X11Present.h"
#include "os/x11/X11Reply.h"
#include "os/x11/X11Drop.h"
#include "os/x11/X11Screens.h"

namespace os::x11 {

namespace {

// What a window of ours listens to in the core protocol. The structure events matter to the
// bookkeeping as well: they bring the reparent and destroy notices from which Intercept keeps
// XParent and Gone right.
constexpr uint32_t WindowEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS |
                                  XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS |
                                  XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                  XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
                                  XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_PROPERTY_CHANGE;
// XInput takes the three touch events only together; selecting some of them without the others is
// an error.
constexpr uint32_t TouchEvents =
    XCB_INPUT_XI_EVENT_MASK_TOUCH_BEGIN | XCB_INPUT_XI_EVENT_MASK_TOUCH_UPDATE | XCB_INPUT_XI_EVENT_MASK_TOUCH_END;
// The mask of a pointer grab, which may hold pointer events only. Key or structure bits would make
// the grab fail, so WindowEvents cannot be used for it.
constexpr uint32_t PointerEvents = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                   XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                                   XCB_EVENT_MASK_LEAVE_WINDOW;

// ICCCM WM_HINTS: flags, input, and seven fields nobody here sets.
constexpr uint32_t WmHintsInput = 1;
// ICCCM WM_SIZE_HINTS: flags, then x, y, width, height as the user asked.
constexpr uint32_t SizeHintsUserPosition = 1;
constexpr uint32_t SizeHintsUserSize = 2;

// What is remembered of a window made here, under its X id in FWindows. The record can outlive the
// server's window: Gone stays set until DestroyWindow drops the record, and Find answers null
// meanwhile.
struct TWindow {
  // Set at creation to 32 or the root's depth and handed to the presenter, as an image put into a
  // window must have the window's depth.
  uint8_t Depth = 24;
  bool TopLevel = true;   // its parent is the root (before any window manager frame)
  // Once a window manager has framed a top-level window this is the frame, while TopLevel stays
  // true. FramedPosition knows a framed window by that difference.
  uint32_t XParent = 0;   // the parent the server reports
  bool Gone = false;      // destroyed with a foreign parent; requests would fail
  bool Embedded = false;  // in another client's window, which that client destroys when it likes
};

// Positions are signed 16-bit numbers in the protocol. A plain cast would wrap 40000 to -25536, on
// the other side of the screen; here it becomes 32767.
int32_t Clamp16(int32_t Value) { return std::clamp<int32_t>(Value, -32768, 32767); }
// A width or height of zero is an error in X, so an empty or reversed rectangle still gives 1, and
// 50000 gives 32767.
uint32_t Extent(int32_t Value) { return static_cast<uint32_t>(std::clamp<int32_t>(Value, 1, 32767)); }

// A TNativeWindow given out here is the X window id itself, so it goes into requests unchanged.
// FWindows tells whether the id is ours, and Find whether it still lives.
class TX11Backend final : public TBackend {
 public:
  // The members are initialised in the order they are declared, so FConnection is filled before
  // the helpers take a reference to it. The keyboard may be null, which the code below allows for.
  explicit TX11Backend(std::unique_ptr<TX11Connection> Connection)
      : FConnection(std::move(Connection)),
        FKeyboard(TX11Keyboard::Open(*FConnection)),
        FPresenter(*FConnection),
        FCursors(*FConnection),
        FClipboard(*FConnection),
        FDrops(*FConnection) {
    xcb_connection_t* c = Raw();
    // The work area is a property of the root window, so its changes arrive as property events
    // there. The mask belongs to this client alone and leaves the window manager's own selection
    // as it is.
    const uint32_t rootEvents[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_change_window_attributes(c, FConnection->Root(), XCB_CW_EVENT_MASK, rootEvents);
    if (FConnection->HasRandr())
      xcb_randr_select_input(c, FConnection->Root(),
                             XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                 XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    // A compositing manager owns the selection _NET_WM_CM_S plus the screen number, such as
    // _NET_WM_CM_S0. The three events cover its start, the end of its window and the end of its
    // client; they are reported to the clipboard's window.
    if (FConnection->XFixesEventBase()) {
      const uint32_t selection = FConnection->InternAtom("_NET_WM_CM_S" + std::to_string(FConnection->ScreenNumber()));
      xcb_xfixes_select_selection_input(c, FClipboard.Window(), selection,
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                            XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                            XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    }
    FContext.WmProtocols = FConnection->Atom(TAtom::WM_PROTOCOLS);
    FContext.WmDeleteWindow = FConnection->Atom(TAtom::WM_DELETE_WINDOW);
    FContext.NetWorkarea = FConnection->Atom(TAtom::_NET_WORKAREA);
    FContext.XInputOpcode = FConnection->XInputOpcode();
    // Read before any window exists, because CreateWindow selects the pens' events from this list.
    FContext.Pens = QueryPenDevices(*FConnection);
    FContext.XkbEventBase = FKeyboard ? FKeyboard->EventBase() : 0;
    FContext.RandrEventBase = FConnection->RandrEventBase();
    FContext.XFixesEventBase = FConnection->XFixesEventBase();
    FContext.Root = FConnection->Root();
    FContext.Keyboard = FKeyboard.get();
    // Milliseconds cut to 32 bits, so the value starts again from 0 after about 49.7 days. Compare
    // two times by their unsigned difference.
    FContext.Now = [this] { return static_cast<uint32_t>(NowNs() / 1000000); };
    // These hooks serve the translation of an event, which runs under the lock ProcessPending
    // holds, so Intercept and FramedPosition take none themselves.
    FContext.Intercept = [this](const TXEvent& Event) { return Intercept(Event); };
    FContext.FramedPosition = [this](uint32_t Window, POINT& Screen) { return FramedPosition(Window, Screen); };
    // Events the clipboard reads while it waits for something else are not lost: they queue here
    // and ProcessPending translates them later.
    FClipboard.SetDeferred(
        [this](TXEvent* Event) { FDeferred.push_back(reinterpret_cast<xcb_generic_event_t*>(Event)); });
    xcb_flush(c);
  }

  ~TX11Backend() override {
    const TGuard guard(FLock);
    // Events come from xcb as malloc'd blocks, so those never processed are freed here. This body
    // runs before the members go, which keeps Raw() and the lock valid throughout.
    for (xcb_generic_event_t* event : FDeferred) std::free(event);
    if (FConfineWindow) xcb_destroy_window(Raw(), FConfineWindow);
  }

  const char* Name() const override { return "x11"; }

  // ---- native windows

  TNativeWindow CreateWindow(const TNativeWindowDesc& Desc) override {
    const TGuard guard(FLock);
    xcb_connection_t* c = Raw();
    // A layered window needs the 32-bit visual for its alpha. Visual, depth and colour map must
    // agree, so all three follow this one choice.
    const bool argb = Desc.Layered && FConnection->ArgbVisual();
    // A parent of 0 or one that is not ours gives a top-level window instead of a failure.
    const uint32_t parent = Desc.Parent && FWindows.count(Desc.Parent) ? Desc.Parent : FConnection->Root();
    // The id is made on the client's side, so the requests below can name the window at once,
    // without waiting for the server to create it.
    const uint32_t window = xcb_generate_id(c);
    const uint8_t depth = argb ? 32 : FConnection->RootDepth();
    // In mask order: back pixmap (none: no flashing before the first present), border
    // pixel (needed for another depth than the parent's), bit gravity, override
    // redirect, events, colour map.
    const uint32_t values[] = {
        XCB_BACK_PIXMAP_NONE,   0,
        XCB_GRAVITY_NORTH_WEST, Desc.Popup ? 1u : 0u,
        WindowEvents,           argb ? FConnection->ArgbColormap() : FConnection->DefaultColormap()};
    xcb_create_window(c, depth, window, parent, static_cast<int16_t>(Clamp16(Desc.Bounds.left)),
                      static_cast<int16_t>(Clamp16(Desc.Bounds.top)),
                      static_cast<uint16_t>(Extent(Desc.Bounds.right - Desc.Bounds.left)),
                      static_cast<uint16_t>(Extent(Desc.Bounds.bottom - Desc.Bounds.top)), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, argb ? FConnection->ArgbVisual() : FConnection->RootVisual(),
                      XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_BIT_GRAVITY | XCB_CW_OVERRIDE_REDIRECT |
                          XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
                      values);
    if (Desc.Layered && !argb) OutputDebugStringA("X11: no 32-bit visual; a layered window is made opaque");
    // The record must be in the map before the calls below: SetTitle and SetInputTransparent look
    // the window up and would silently do nothing without it.
    TWindow& info = FWindows[window];
    info.Depth = depth;
    info.TopLevel = parent == FConnection->Root();
    info.XParent = parent;
    if (info.TopLevel) DescribeTopLevel(window, Desc);
    if (Desc.InputTransparent) SetInputTransparent(window, true);
    SelectPenEvents(window);
    xcb_flush(c);
    return window;
  }

  void DestroyWindow(TNativeWindow Window) override {
    const TGuard guard(FLock);
    // Looks in the map rather than through Find, because a window already gone on the server still
    // has a record to drop.
    const auto found = FWindows.find(Window);
    if (found == FWindows.end()) return;
    FDrops.Forget(Window);
    // The embedding client may have destroyed the window already, so the request is checked. The
    // answer does not matter: the window is gone either way.
    if (found->second.Embedded && !found->second.Gone) {
      Quietly(xcb_destroy_window_checked(Raw(), Window));
    } else if (!found->second.Gone) {
      xcb_destroy_window(Raw(), Window);
    }
    Forget(Window);
    xcb_flush(Raw());
  }

  // Parent goes before Foreign, and with neither the window moves to the root. When the window or
  // its target is unknown the answer is false and nothing has changed.
  bool Reparent(TNativeWindow Window, TNativeWindow Parent, uint32_t Foreign, POINT Position) override {
    const TGuard guard(FLock);
    TWindow* info = Find(Window);
    if (!info) return false;
    uint32_t target = FConnection->Root();
    if (Parent) {
      if (!Find(Parent)) return false;
      target = Parent;
    } else if (Foreign) {
      // Costs a round trip, but a dead id is found out here instead of in an error event after the
      // reparent request.
      if (!IsForeignWindow(Foreign)) return false;
      target = Foreign;
    }
    xcb_reparent_window(Raw(), Window, target, static_cast<int16_t>(Clamp16(Position.x)),
                        static_cast<int16_t>(Clamp16(Position.y)));
    // Set at once rather than when the reparent notice is read, so that a Restack or Show right
    // after this judges by the new parent. A later notice may put a window manager's frame into
    // XParent.
    info->TopLevel = target == FConnection->Root();
    info->XParent = target;
    info->Embedded = !Parent && Foreign;
    if (Foreign) {
      // XEmbed: protocol version 0, mapped as the embedder shows it.
      const uint32_t embedInfo[] = {0, 1};
      xcb_change_property(Raw(), XCB_PROP_MODE_REPLACE, Window, FConnection->Atom(TAtom::_XEMBED_INFO),
                          FConnection->Atom(TAtom::_XEMBED_INFO), 32, 2, embedInfo);
    }
    xcb_flush(Raw());
    return true;
  }

  bool IsForeignWindow(uint32_t Id) override {
    const TGuard guard(FLock);
    // Our own windows and the root are turned down without asking the server. For an id that no
    // longer exists the reply is null, which also answers false.
    if (!Id || FWindows.count(Id) || Id == FConnection->Root()) return false;
    TReply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(Raw(), xcb_get_window_attributes(Raw(), Id), nullptr));
    // An input-only window holds no window that shows.
    return reply && reply->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
  }

  bool ScreenPosition(TNativeWindow Window, POINT& Origin) override {
    const TGuard guard(FLock);
    return Find(Window) && OriginOnScreen(Window, Origin);
  }

  bool ForeignWindowSize(uint32_t Id, SIZE& Size) override {
    const TGuard guard(FLock);
    // Unlike IsForeignWindow this also answers for the root window. Size is left alone when the
    // answer is false.
    if (!Id || FWindows.count(Id)) return false;
    TReply<xcb_get_geometry_reply_t> reply(xcb_get_geometry_reply(Raw(), xcb_get_geometry(Raw(), Id), nullptr));
    if (!reply) return false;
    Size = {reply->width, reply->height};
    return true;
  }

  void Show(TNativeWindow Window, bool Visible, bool Activate) override {
    const TGuard guard(FLock);
    TWindow* info = Find(Window);
    if (!info) return;
    xcb_connection_t* c = Raw();
    if (!Visible && info->Embedded) {
      // A failed unmap means that the embedding client destroyed the window. Marking it Gone makes
      // the later calls that use Find leave it alone.
      info->Gone = !Quietly(xcb_unmap_window_checked(c, Window));
    } else if (!Visible) {
      xcb_unmap_window(c, Window);
    } else {
      // The map request goes first because Focus asks whether the window is viewable. Under a
      // window manager it may not be yet, and Focus then asks for activation instead.
      xcb_map_window(c, Window);
      if (Activate) Focus(Window);
    }
    xcb_flush(c);
  }

  void SetBounds(TNativeWindow Window, const RECT& Bounds) override {
    const TGuard guard(FLock);
    if (!Find(Window)) return;
    // In the order of the mask bits: x, y, width, height. A negative position passes through as
    // its bit pattern, -10 as 0xFFFFFFF6, and the server reads the low 16 bits as signed.
    const uint32_t values[] = {static_cast<uint32_t>(Clamp16(Bounds.left)), static_cast<uint32_t>(Clamp16(Bounds.top)),
                               Extent(Bounds.right - Bounds.left), Extent(Bounds.bottom - Bounds.top)};
    xcb_configure_window(Raw(), Window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(Raw());
  }

  void Restack(TNativeWindow Window, TNativeWindow Sibling, bool Above) override {
    const TGuard guard(FLock);
    const TWindow* info = Find(Window);
    if (!info) return;
    // The server restacks only among the children of one parent (a window manager takes
    // the requests of top-level windows, whatever frames they are in).
    const TWindow* sibling = Sibling ? Find(Sibling) : nullptr;
    // Naming a window that is no sibling is an error in X. A sibling that is gone or has another
    // parent is therefore left out, and the window goes to the top or bottom of its stack.
    if (sibling && (info->TopLevel ? sibling->TopLevel : sibling->XParent == info->XParent)) {
      const uint32_t values[] = {Sibling, XCB_STACK_MODE_ABOVE};
      xcb_configure_window(Raw(), Window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    } else {
      const uint32_t values[] = {Above ? XCB_STACK_MODE_ABOVE : XCB_STACK_MODE_BELOW};
      xcb_configure_window(Raw(), Window, XCB_CONFIG_WINDOW_STACK_MODE, values);
    }
    xcb_flush(Raw());
  }

  void SetTitle(TNativeWindow Window, const std::string& Title) override {
    const TGuard guard(FLock);
    if (!Find(Window)) return;
    const auto length = static_cast<uint32_t>(Title.size());
    // Window managers that follow EWMH prefer _NET_WM_NAME, which is UTF-8. WM_NAME serves the
    // programs that know only the older property.
    xcb_change_property(Raw(), XCB_PROP_MODE_REPLACE, Window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, length,
                        Title.data());
    xcb_change_property(Raw(), XCB_PROP_MODE_REPLACE, Window, FConnection->Atom(TAtom::_NET_WM_NAME),
                        FConnection->Atom(TAtom::UTF8_STRING), 8, length, Title.data());
    xcb_flush(Raw());
  }

  void Present(TNativeWindow Window, const uint32_t* Pixels, int32_t Width, int32_t Height, int32_t Stride,
               const RECT& Rect) override {
    const TGuard guard(FLock);
    const TWindow* info = Find(Window);
    if (!info) return;
    FPresenter.Present(Window, info->Depth, Pixels, Width, Height, Stride, Rect);
  }

  void SetShape(TNativeWindow Window, const RECT* Rects, size_t Count) override {
    const TGuard guard(FLock);
    // No rectangles at all, a null pointer with count 0, takes the shape away and shows the whole
    // window. A real pointer with count 0 sets an empty shape, which shows nothing.
    ShapeOf(Window, XCB_SHAPE_SK_BOUNDING, Rects, Count, Rects == nullptr && Count == 0);
  }

  void SetOpacity(TNativeWindow Window, uint8_t Alpha) override {
    const TGuard guard(FLock);
    if (!Find(Window)) return;
    const uint32_t atom = FConnection->Atom(TAtom::_NET_WM_WINDOW_OPACITY);
    // A window without the property counts as opaque, so full opacity removes it.
    if (Alpha == 255) {
      xcb_delete_property(Raw(), Window, atom);
    } else {
      // Spreads the 8-bit alpha over the 32-bit range by repeating the byte: 128 (0x80) becomes
      // 0x80808080, and 255 would be 0xFFFFFFFF, so both ends of the scale are met exactly.
      const uint32_t value = Alpha * 0x01010101u;
      xcb_change_property(Raw(), XCB_PROP_MODE_REPLACE, Window, atom, XCB_ATOM_CARDINAL, 32, 1, &value);
    }
    xcb_flush(Raw());
  }

  void SetInputTransparent(TNativeWindow Window, bool Transparent) override {
    const TGuard guard(FLock);
    // Transparent sets an empty input region, so that clicks fall through to whatever lies below
    // while the window still shows. Otherwise the region is lifted and the whole window takes
    // input again.
    ShapeOf(Window, XCB_SHAPE_SK_INPUT, nullptr, 0, !Transparent);
  }

  // ---- pointer and keyboard

  TNativeCursor CreateCursor(const uint32_t* Pixels, int32_t Width, int32_t Height, POINT HotSpot) override {
    const TGuard guard(FLock);
    const uint32_t cursor = FCursors.Create(Pixels, Width, Height, HotSpot);
    xcb_flush(Raw());
    return cursor;
  }
  TNativeCursor StandardCursor(uint32_t Id) override {
    const TGuard guard(FLock);
    return FCursors.Standard(Id);
  }
  void DestroyCursor(TNativeCursor Cursor) override {
    const TGuard guard(FLock);
    FCursors.Destroy(static_cast<uint32_t>(Cursor));
    xcb_flush(Raw());
  }

  void SetCursor(TNativeWindow Window, TNativeCursor Cursor) override {
    const TGuard guard(FLock);
    if (!Find(Window)) return;
    // Cursor 0 means a hidden pointer. X's own "no cursor" would not do, since the window would
    // then show its parent's cursor.
    const uint32_t values[] = {Cursor ? static_cast<uint32_t>(Cursor) : FCursors.Hidden()};
    xcb_change_window_attributes(Raw(), Window, XCB_CW_CURSOR, values);
    xcb_flush(Raw());
  }

  bool NativeAlive(TNativeWindow Window) override {
    const TGuard guard(FLock);
    // Turns false once the destroy notice has been read, an unmap of an embedded window has
    // failed, or the record was dropped, so a window that has just died may still count as alive.
    return Find(Window) != nullptr;
  }

  bool GrabKeyboard(TNativeWindow Window) override {
    const TGuard guard(FLock);
    xcb_connection_t* c = Raw();
    if (!Window) {
      xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
      xcb_flush(c);
      return true;
    }
    if (!Find(Window)) return false;
    // Every key reports to Window, wherever the focus is.
    TReply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, Window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
    // The server refuses while another client holds the keyboard or when Window is not viewable,
    // as before it is mapped.
    return reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
  }

  bool GrabPointer(TNativeWindow Window) override {
    const TGuard guard(FLock);
    if (Window && !Find(Window)) return false;
    // Kept even when the grab is refused, so the next Regrab, such as one from ConfinePointer,
    // asks for it again. With Window 0 a confinement still in force gets a grab of its own.
    FCapture = Window;
    return Regrab();
  }

  // While the pointer is grabbed every move is ours, so the position seen last is where the
  // pointer was: the warp moves it by the difference, and moves still on their way keep
  // their travel. Otherwise the pointer may be anywhere, and goes to Screen.
  void WarpPointer(POINT Screen) override {
    const TGuard guard(FLock);
    // Worked out before the warp is noted, from the position seen last. Seen at (100, 100) with
    // Screen at (400, 300), the travel is (300, 200).
    const POINT by = FWarps.By(Screen);
    const xcb_void_cookie_t warp =
        FGrabbed ? xcb_warp_pointer(Raw(), XCB_WINDOW_NONE, XCB_WINDOW_NONE, 0, 0, 0, 0,
                                    static_cast<int16_t>(Clamp16(by.x)), static_cast<int16_t>(Clamp16(by.y)))
                 : xcb_warp_pointer(Raw(), XCB_WINDOW_NONE, FConnection->Root(), 0, 0, 0, 0,
                                    static_cast<int16_t>(Clamp16(Screen.x)), static_cast<int16_t>(Clamp16(Screen.y)));
    // The request's number is kept with the warp so that Translate can tell events made before it
    // from those made after.
    FWarps.Made(warp.sequence, by, Screen);
    xcb_flush(Raw());
  }

  bool PointerPosition(POINT& Screen) override {
    const TGuard guard(FLock);
    TReply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(Raw(), xcb_query_pointer(Raw(), FConnection->Root()), nullptr));
    if (!reply) return false;
    Screen = {reply->root_x, reply->root_y};
    return true;
  }

  void SetFocus(TNativeWindow Window) override {
    const TGuard guard(FLock);
    if (!Find(Window)) return;
    Focus(Window);
    xcb_flush(Raw());
  }

  void ConfinePointer(const RECT* Rect) override {
    const TGuard guard(FLock);
    xcb_connection_t* c = Raw();
    // The old window goes first, whatever comes next. The server ends a grab whose confining
    // window is no longer viewable, so the Regrab below is needed to restore a capture too.
    if (FConfineWindow) {
      xcb_destroy_window(c, FConfineWindow);
      FConfineWindow = 0;
    }
    // A null rectangle, or an empty one such as left equal to right, only lifts the confinement.
    if (Rect && Rect->right > Rect->left && Rect->bottom > Rect->top) {
      // The pointer can only be kept inside a viewable window: an input-only one at the
      // bottom of the stack that selects nothing, so it takes no input from anyone.
      FConfineWindow = xcb_generate_id(c);
      // Override redirect keeps a window manager from framing or delaying the window. It is then
      // viewable as soon as it is mapped, which the grab that follows requires.
      const uint32_t values[] = {1};
      xcb_create_window(c, 0, FConfineWindow, FConnection->Root(), static_cast<int16_t>(Clamp16(Rect->left)),
                        static_cast<int16_t>(Clamp16(Rect->top)),
                        static_cast<uint16_t>(Extent(Rect->right - Rect->left)),
                        static_cast<uint16_t>(Extent(Rect->bottom - Rect->top)), 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                        XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
      const uint32_t below[] = {XCB_STACK_MODE_BELOW};
      xcb_configure_window(c, FConfineWindow, XCB_CONFIG_WINDOW_STACK_MODE, below);
      xcb_map_window(c, FConfineWindow);
    }
    Regrab();
  }

  // ---- displays

  std::vector<TMonitorDesc> Monitors() override {
    const TGuard guard(FLock);
    // Asked of the server once and kept until Translate sees a display change. The same holds for
    // the resolution, touch and composition answers below.
    if (!FMonitors) FMonitors = QueryMonitors(*FConnection);
    return *FMonitors;
  }

  int32_t LogicalPPI() override {
    const TGuard guard(FLock);
    if (!FPPI) FPPI = QueryLogicalPPI(*FConnection);
    return *FPPI;
  }

  int32_t Digitizer() override {
    const TGuard guard(FLock);
    // Digitizer and MaximumTouches share this one answer, so whichever is called first fills it
    // for both.
    if (!FTouch) FTouch = QueryTouchDevices(*FConnection);
    return FTouch->Digitizer;
  }

  int32_t MaximumTouches() override {
    const TGuard guard(FLock);
    if (!FTouch) FTouch = QueryTouchDevices(*FConnection);
    return FTouch->MaximumTouches;
  }

  bool CompositionEnabled() override {
    const TGuard guard(FLock);
    if (!FComposition) FComposition = QueryComposition(*FConnection);
    return *FComposition;
  }

  // ---- clipboard

  bool ClipboardWrite(uint32_t Format, const std::vector<uint8_t>& Data) override {
    const TGuard guard(FLock);
    return FClipboard.Write(Format, Data);
  }
  void ClipboardEmpty() override {
    const TGuard guard(FLock);
    FClipboard.Empty();
  }

  bool ClipboardOwned() override {
    const TGuard guard(FLock);
    return FClipboard.Owned();
  }

  bool ClipboardRead(uint32_t Format, std::vector<uint8_t>& Data) override {
    // The lock is held for the whole read. Other events that arrive meanwhile go to FDeferred.
    const TGuard guard(FLock);
    return FClipboard.Read(Format, Data);
  }

  // ---- message box

  int32_t MessageBox(TNativeWindow Owner, const char* Text, const char* Caption, uint32_t Type) override {
    const TGuard guard(FLock);
    TMessageBoxRequest request;
    // An owner that is unknown or already gone becomes 0, so the box opens without one instead of
    // naming a dead window.
    request.Owner = Find(Owner) ? Owner : 0;
    request.Text = Text;
    request.Caption = Caption;
    request.Type = Type;
    // The lock stays held until the box is answered, so backend calls from other threads wait for
    // it. The events it hands back are translated by the next ProcessPending.
    return RunMessageBox(*FConnection, FKeyboard.get(), request, [this](TXEvent* Event) {
      FDeferred.push_back(reinterpret_cast<xcb_generic_event_t*>(Event));
    });
  }

  // ---- events

  int EventFd() override { return FConnection->FileDescriptor(); }

  bool EventsWaiting() override {
    const TGuard guard(FLock);
    // Looks only at events xcb has already read from the socket. Waiting on the file descriptor
    // would not wake for those, so ask here before sleeping. An event taken from xcb cannot be put
    // back and moves to FDeferred, which is empty at this point, so the order holds.
    if (FDeferred.empty())
      if (xcb_generic_event_t* event = xcb_poll_for_queued_event(Raw())) FDeferred.push_back(event);
    return !FDeferred.empty();
  }

  bool ProcessPending(std::vector<TBackendEvent>& Out) override {
    const TGuard guard(FLock);
    if (FLost) return false;
    // The deferred events were read earlier than whatever is still on the connection, so they go
    // first. Each is taken off before it is translated, as handling it may append more.
    while (!FDeferred.empty()) {
      xcb_generic_event_t* event = FDeferred.front();
      FDeferred.pop_front();
      Translate(*event, Out);
      std::free(event);
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(Raw())) {
      Translate(*event, Out);
      std::free(event);
    }
    // xcb_poll_for_event answers null both when nothing is waiting and when the connection has
    // failed; this tells the two apart.
    if (FConnection->Broken()) {
      // Makes the loss reported once: later calls return false at the top and add no second
      // ConnectionLost.
      FLost = true;
      OutputDebugStringA("X11: the connection to the X server was lost");
      TBackendEvent lost;
      lost.Kind = TBackendEvent::TKind::ConnectionLost;
      lost.Time = static_cast<uint32_t>(NowNs() / 1000000);
      Out.push_back(lost);
      return false;
    }
    return true;
  }

  void Flush() override {
    const TGuard guard(FLock);
    // Waits for a reply instead of merely sending. The server works through requests in order, so
    // once it answers it has handled all that were sent before. The focus itself is of no
    // interest.
    TReply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(Raw(), xcb_get_input_focus(Raw()), nullptr));
  }

  uint64_t NowNs() override {
    // Takes no lock because it touches no shared state. The monotonic clock does not jump when the
    // system's time is set.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
  }

  void AcceptDrops(TNativeWindow Window, bool Accept) override {
    const TGuard guard(FLock);
    if (Find(Window)) FDrops.SetAware(Window, Accept);
  }

  // XInput 2 touch events for Window instead of the pointer events the server makes
  // from touches.
  void EnableTouch(TNativeWindow Window, bool Enable) override {
    const TGuard guard(FLock);
    if (!Find(Window) || !FConnection->HasXInputTouch()) return;
    // The mask word must lie directly behind its header, where the request reads it. Zero bits
    // drop the selection. It counts for the master devices only, so the pens' selections stay.
    struct {
      xcb_input_event_mask_t Head;
      uint32_t Bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, Enable ? TouchEvents : 0u};
    xcb_input_xi_select_events(Raw(), Window, 1, &mask.Head);
    xcb_flush(Raw());
  }

 private:
  xcb_connection_t* Raw() const { return FConnection->Raw(); }

  // Each pen's own motion and buttons, which say which device made them (the core events
  // do not).
  void SelectPenEvents(uint32_t Window) {
    // A selection belongs to one window and one device, so it is made for each new window and each
    // pen, and does nothing where there are no pens.
    for (const TPenDevice& pen : FContext.Pens) {
      struct {
        xcb_input_event_mask_t Head;
        uint32_t Bits;
      } mask{{pen.Id, 1},
             XCB_INPUT_XI_EVENT_MASK_MOTION | XCB_INPUT_XI_EVENT_MASK_BUTTON_PRESS |
                 XCB_INPUT_XI_EVENT_MASK_BUTTON_RELEASE};
      xcb_input_xi_select_events(Raw(), Window, 1, &mask.Head);
    }
  }

  // Children die with their parent on the server.
  void Forget(uint32_t Window) {
    // The children are gathered first because each recursive call erases from FWindows, which
    // would break the loop walking it. Windows moved to another parent by then are not among them.
    std::vector<uint32_t> children;
    for (const auto& [id, info] : FWindows)
      if (info.XParent == Window) children.push_back(id);
    for (const uint32_t child : children) Forget(child);
    FWindows.erase(Window);
    // The server ends the grab with the window; this keeps the next Regrab from naming a dead one.
    if (FCapture == Window) FCapture = 0;
  }

  // A request for a window in another client's window may come after that client destroyed
  // it, before its end was read here: it is checked, so that it fails without an error event.
  // False when it failed.
  bool Quietly(xcb_void_cookie_t Cookie) {
    // The check waits for the server, a round trip each time, so it is used only for embedded
    // windows.
    return TReply<xcb_generic_error_t>(xcb_request_check(Raw(), Cookie)) == nullptr;
  }

  // The pointer stays good while other windows are added or dropped, until this window's own
  // record is erased.
  TWindow* Find(uint32_t Window) {
    const auto found = FWindows.find(Window);
    return found == FWindows.end() || found->second.Gone ? nullptr : &found->second;
  }

  // Window managers read these properties when the window is mapped, so they are set at creation,
  // before the first Show.
  void DescribeTopLevel(uint32_t Window, const TNativeWindowDesc& Desc) {
    xcb_connection_t* c = Raw();
    // Without this protocol a window manager may close the window by cutting off the whole client.
    // A popup is override redirect and has no close button from a manager.
    if (!Desc.Popup) {
      const uint32_t protocols[] = {FConnection->Atom(TAtom::WM_DELETE_WINDOW)};
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, Window, FConnection->Atom(TAtom::WM_PROTOCOLS), XCB_ATOM_ATOM, 32,
                          1, protocols);
    }
    const TAtom type = Desc.Popup        ? TAtom::_NET_WM_WINDOW_TYPE_POPUP_MENU
                       : Desc.ToolWindow ? TAtom::_NET_WM_WINDOW_TYPE_UTILITY
                                         : TAtom::_NET_WM_WINDOW_TYPE_NORMAL;
    const uint32_t types[] = {FConnection->Atom(type)};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, Window, FConnection->Atom(TAtom::_NET_WM_WINDOW_TYPE), XCB_ATOM_ATOM,
                        32, 1, types);
    // A client may write this state itself only before the window is mapped; afterwards it has to
    // ask the window manager.
    if (Desc.ToolWindow) {
      const uint32_t states[] = {FConnection->Atom(TAtom::_NET_WM_STATE_SKIP_TASKBAR)};
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, Window, FConnection->Atom(TAtom::_NET_WM_STATE), XCB_ATOM_ATOM, 32,
                          1, states);
    }
    // Input 0 asks the window manager not to give the window the keyboard focus.
    const uint32_t hints[9] = {WmHintsInput, Desc.NoActivate ? 0u : 1u};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, Window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    // The user flags ask the window manager to keep this position and size rather than choose its
    // own. The other fields stay zero, but the property must have its full 18 words.
    const uint32_t sizeHints[18] = {SizeHintsUserPosition | SizeHintsUserSize, static_cast<uint32_t>(Desc.Bounds.left),
                                    static_cast<uint32_t>(Desc.Bounds.top),
                                    Extent(Desc.Bounds.right - Desc.Bounds.left),
                                    Extent(Desc.Bounds.bottom - Desc.Bounds.top)};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, Window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        sizeHints);
    if (!Desc.Title.empty()) SetTitle(Window, Desc.Title);
  }

  // Lift is separate from an empty list because they are opposites: a mask of none gives back the
  // whole window, while zero rectangles leave nothing of it.
  void ShapeOf(uint32_t Window, xcb_shape_kind_t Kind, const RECT* Rects, size_t Count, bool Lift) {
    if (!Find(Window)) return;
    if (Lift) {
      xcb_shape_mask(Raw(), XCB_SHAPE_SO_SET, Kind, Window, 0, 0, XCB_PIXMAP_NONE);
    } else {
      std::vector<xcb_rectangle_t> rectangles;
      for (size_t i = 0; Rects && i < Count; ++i) {
        const RECT& r = Rects[i];
        // Skipped because Extent would make at least one pixel of it: a rectangle with left and
        // right both 10 would otherwise add a column one pixel wide.
        if (r.right <= r.left || r.bottom <= r.top) continue;
        rectangles.push_back({static_cast<int16_t>(Clamp16(r.left)), static_cast<int16_t>(Clamp16(r.top)),
                              static_cast<uint16_t>(Extent(r.right - r.left)),
                              static_cast<uint16_t>(Extent(r.bottom - r.top))});
      }
      xcb_shape_rectangles(Raw(), XCB_SHAPE_SO_SET, Kind, XCB_CLIP_ORDERING_UNSORTED, Window, 0, 0,
                           static_cast<uint32_t>(rectangles.size()), rectangles.data());
    }
    xcb_flush(Raw());
  }

  // Focusing a window that is not viewable is an error, so the server is asked first. The last
  // flush is left to the callers, Show and SetFocus.
  void Focus(uint32_t Window) {
    TReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(Raw(), xcb_get_window_attributes(Raw(), Window), nullptr));
    if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
      xcb_set_input_focus(Raw(), XCB_INPUT_FOCUS_PARENT, Window, XCB_CURRENT_TIME);
      return;
    }
    // Not viewable yet: a window manager holds the map; ask it to activate the window.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = Window;
    message.type = FConnection->Atom(TAtom::_NET_ACTIVE_WINDOW);
    message.data.data32[0] = 1;  // from an application
    xcb_send_event(Raw(), 0, FConnection->Root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
  }

  // One grab serves capture and confinement: capture sends every pointer event to the
  // capture window; confinement alone leaves events where they fall.
  bool Regrab() {
    xcb_connection_t* c = Raw();
    // Cleared first, so that releasing the grab leaves it false. WarpPointer chooses between a
    // relative and an absolute move by it.
    FGrabbed = false;
    if (!FCapture && !FConfineWindow) {
      xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
      xcb_flush(c);
      return true;
    }
    // With capture and confinement both set, the capture window gets the events and FConfineWindow
    // only bounds the pointer. With confinement alone FConfineWindow is the grab window too.
    const uint32_t window = FCapture ? FCapture : FConfineWindow;
    // A new grab by the same client replaces the one it holds, so nothing is released first and
    // the pointer is not free in between.
    TReply<xcb_grab_pointer_reply_t> reply(xcb_grab_pointer_reply(
        c,
        xcb_grab_pointer(c, FCapture ? 0 : 1, window, PointerEvents, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                         FConfineWindow ? FConfineWindow : uint32_t{XCB_WINDOW_NONE}, XCB_CURSOR_NONE,
                         XCB_CURRENT_TIME),
        nullptr));
    FGrabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    return FGrabbed;
  }

  bool FramedPosition(uint32_t Window, POINT& Screen) {
    const TWindow* info = Find(Window);
    // False for a window directly in the root, whose position in an event is a screen position
    // already. Inside a frame that position may count from the frame, so the server is asked.
    return info && info->TopLevel && info->XParent != FConnection->Root() && OriginOnScreen(Window, Screen);
  }

  // Only the server knows where a window inside a frame or a foreign window lies.
  bool OriginOnScreen(uint32_t Window, POINT& Screen) {
    TReply<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
        Raw(), xcb_translate_coordinates(Raw(), Window, FConnection->Root(), 0, 0), nullptr));
    if (!reply) return false;
    Screen = {reply->dst_x, reply->dst_y};
    return true;
  }

  bool Intercept(const TXEvent& XEvent) {
    // The clipboard sees each event first, and true means that the event is used up and needs no
    // further translation.
    if (FClipboard.Handle(XEvent)) return true;
    const auto& Event = reinterpret_cast<const xcb_generic_event_t&>(XEvent);
    // The top bit marks events that another client sent; without it both sorts compare alike.
    switch (Event.response_type & 0x7F) {
      case XCB_REPARENT_NOTIFY: {
        const auto& reparent = reinterpret_cast<const xcb_reparent_notify_event_t&>(Event);
        // TopLevel is left alone on purpose: a window put into a frame by the window manager still
        // counts as top-level for Restack.
        if (TWindow* info = Find(reparent.window)) info->XParent = reparent.parent;
        return true;
      }
      case XCB_DESTROY_NOTIFY: {
        const auto& destroy = reinterpret_cast<const xcb_destroy_notify_event_t&>(Event);
        // Marked rather than erased, because the caller still holds the id and will pass it to
        // DestroyWindow.
        if (TWindow* info = Find(destroy.window)) info->Gone = true;
        return true;
      }
      default: return false;
    }
  }

  void Translate(const xcb_generic_event_t& Event, std::vector<TBackendEvent>& Out) {
    if (FDrops.Handle(reinterpret_cast<const TXEvent&>(Event), Out)) return;
    // Out may hold events from earlier X events; the loop below must touch only the new ones.
    const size_t before = Out.size();
    // An event carries the number of the last request the server had handled when it was made.
    // After a warp with number 500, a move numbered 498 was made before it and one numbered 501
    // after it.
    FWarps.For(Event.full_sequence);
    TranslateEvent(reinterpret_cast<const TXEvent&>(Event), FContext, Out);
    for (size_t i = before; i < Out.size(); ++i) {
      FWarps.Place(Out[i], Event.full_sequence);
      // A new screen layout can change each of these answers, so all four are dropped and asked
      // again when next wanted.
      if (Out[i].Kind == TBackendEvent::TKind::DisplayChange) {
        FMonitors.reset();
        FPPI.reset();
        FComposition.reset();
        FTouch.reset();
      }
    }
  }

  // Calls come from any thread of the window system; xcb is safe across threads, what
  // is kept here is guarded by one lock (taken again by calls the backend makes itself).
  using TGuard = std::lock_guard<std::recursive_mutex>;
  std::recursive_mutex FLock;
  // Must stay ahead of the helpers: members are destroyed in reverse order, so the connection
  // outlives everything that refers to it.
  std::unique_ptr<TX11Connection> FConnection;
  std::unique_ptr<TX11Keyboard> FKeyboard;
  TX11Presenter FPresenter;
  TX11Cursors FCursors;
  TX11Clipboard FClipboard;
  TX11DropTarget FDrops;
  TX11EventContext FContext;
  std::map<uint32_t, TWindow> FWindows;
  // The queue owns its events: ProcessPending frees each after translating it, and the destructor
  // frees the rest.
  std::deque<xcb_generic_event_t*> FDeferred;  // read while waiting for a selection, or looked at
  uint32_t FCapture = 0;
  uint32_t FConfineWindow = 0;
  bool FGrabbed = false;  // the last grab asked for was given
  TPointerWarps FWarps;
  bool FLost = false;
  // Empty means not asked yet, which keeps a true answer of 0 or false from being asked for again.
  std::optional<std::vector<TMonitorDesc>> FMonitors;
  std::optional<int32_t> FPPI;
  std::optional<bool> FComposition;
  std::optional<TTouchDevices> FTouch;
};

}  // namespace

// Answers null when no connection can be opened, so the caller must be ready to go on without X11.
std::unique_ptr<TBackend> CreateX11Backend(const char* Display) {
  std::unique_ptr<TX11Connection> connection = TX11Connection::Open(Display);
  if (!connection) return nullptr;
  return std::make_unique<TX11Backend>(std::move(connection));
}

namespace {

// Before the headless backend: X11 runs wherever $DISPLAY names a server that answers.
const TBackendRegistrar X11Registrar("x11", 10, [] { return CreateX11Backend(nullptr); });

}  // namespace

}  // namespace os::x11
