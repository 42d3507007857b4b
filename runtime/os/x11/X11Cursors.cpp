/*
 * Makes X cursors in three ways: from premultiplied pixels through RENDER, by name through the
 * cursor context, and from a blank one-pixel mask. The constructor fetches the theme context and
 * the ARGB picture format once; either may be missing, and the method that needs it then answers
 * 0. Standard and Hidden build a cursor on first use and keep it in Impl, while Create leaves its
 * cursor to the caller. Destroy tells the two kinds apart by searching that store, and the
 * destructor frees what is stored there, so a cursor from Create needs its own Destroy.
 */
#include "os/x11/X11Cursors.h"

#include <xcb/render.h>
#include <xcb/xcb.h>
#include <xcb/xcb_cursor.h>
#include <xcb/xcb_renderutil.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "os/Debug.h"
#include "os/Input.h"
#include "os/x11/X11Connection.h"
#include "os/x11/X11Reply.h"

namespace os::x11 {

namespace {

struct TStandardName {
  uintptr_t Id;
  const char* Name;  // the name the cursor theme and the cursor font both know
};

// Two numbers may share a name: IDC_SIZE and IDC_SIZEALL both give fleur. Standard keeps its
// cursors by number, so each of these loads its own.
constexpr TStandardName StandardNames[] = {
    {IDC_ARROW, "left_ptr"},
    {IDC_IBEAM, "xterm"},
    {IDC_WAIT, "watch"},
    {IDC_CROSS, "crosshair"},
    {IDC_UPARROW, "sb_up_arrow"},
    {IDC_SIZE, "fleur"},
    {IDC_ICON, "left_ptr"},
    {IDC_SIZENWSE, "bottom_right_corner"},
    {IDC_SIZENESW, "bottom_left_corner"},
    {IDC_SIZEWE, "sb_h_double_arrow"},
    {IDC_SIZENS, "sb_v_double_arrow"},
    {IDC_SIZEALL, "fleur"},
    {IDC_NO, "X_cursor"},
    {IDC_HAND, "hand2"},
    {IDC_APPSTARTING, "watch"},
    {IDC_HELP, "question_arrow"},
};

}  // namespace

const char* StandardCursorName(uint32_t Id) {
  for (const TStandardName& entry : StandardNames)
    if (entry.Id == Id) return entry.Name;
  return nullptr;
}

struct TX11Cursors::Impl {
  xcb_connection_t* Connection = nullptr;
  uint32_t Root = 0;
  xcb_cursor_context_t* Theme = nullptr;
  xcb_render_pictformat_t Argb = 0;
  std::map<uint32_t, xcb_cursor_t> Standard;  // by IDC_ number
  xcb_cursor_t Hidden = 0;

  // Compares cursor ids, not IDC_ numbers. Hidden is 0 until first asked for, so 0 would count as
  // shared here; Destroy turns 0 away before asking.
  bool Shared(uint32_t Cursor) const {
    return Cursor == Hidden ||
           std::any_of(Standard.begin(), Standard.end(), [&](const auto& entry) { return entry.second == Cursor; });
  }
};

TX11Cursors::TX11Cursors(const TX11Connection& Connection) : FImpl(std::make_unique<Impl>()) {
  Impl& impl = *FImpl;
  impl.Connection = Connection.Raw();
  impl.Root = Connection.Root();
  // A null Theme is what Standard and the destructor test for.
  if (xcb_cursor_context_new(impl.Connection, Connection.Screen(), &impl.Theme) < 0) impl.Theme = nullptr;
  if (Connection.HasRender()) {
    TReply<xcb_render_query_pict_formats_reply_t> formats(
        xcb_render_query_pict_formats_reply(impl.Connection, xcb_render_query_pict_formats(impl.Connection), nullptr));
    if (formats) {
      if (const xcb_render_pictforminfo_t* argb =
              xcb_render_util_find_standard_format(formats.get(), XCB_PICT_STANDARD_ARGB_32))
        impl.Argb = argb->id;
    }
  }
  if (!impl.Argb) OutputDebugStringA("X11: no RENDER ARGB format; cursors from bitmaps are not available");
}

// Frees through the raw connection, so the TX11Connection has to outlive this object.
TX11Cursors::~TX11Cursors() {
  Impl& impl = *FImpl;
  for (const auto& entry : impl.Standard) xcb_free_cursor(impl.Connection, entry.second);
  if (impl.Hidden) xcb_free_cursor(impl.Connection, impl.Hidden);
  if (impl.Theme) xcb_cursor_context_free(impl.Theme);
}

uint32_t TX11Cursors::Create(const uint32_t* Pixels, int32_t Width, int32_t Height, POINT HotSpot) {
  Impl& impl = *FImpl;
  // The limit of 1024 keeps both sides within the 16 bits of the requests and the byte count
  // within 32 bits: 1024 × 1024 × 4 is 4194304.
  if (!impl.Argb || !Pixels || Width <= 0 || Height <= 0 || Width > 1024 || Height > 1024) return 0;
  xcb_connection_t* c = impl.Connection;
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  // Depth 32 has to agree with the ARGB format of the picture and with the depth given to
  // xcb_put_image.
  xcb_create_pixmap(c, 32, pixmap, impl.Root, static_cast<uint16_t>(Width), static_cast<uint16_t>(Height));
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, pixmap, 0, nullptr);
  const auto bytes = static_cast<uint32_t>(Width) * static_cast<uint32_t>(Height) * 4;
  xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<uint16_t>(Width), static_cast<uint16_t>(Height),
                0, 0, 0, 32, bytes, reinterpret_cast<const uint8_t*>(Pixels));
  const xcb_render_picture_t picture = xcb_generate_id(c);
  xcb_render_create_picture(c, picture, pixmap, impl.Argb, 0, nullptr);
  const xcb_cursor_t cursor = xcb_generate_id(c);
  // The hot spot must lie inside the picture: at width 32, an x of 40 becomes 31 and -3 becomes 0.
  // Clamping before the cast keeps a negative value from wrapping to a large one.
  const auto hotX = static_cast<uint16_t>(std::clamp<int32_t>(HotSpot.x, 0, Width - 1));
  const auto hotY = static_cast<uint16_t>(std::clamp<int32_t>(HotSpot.y, 0, Height - 1));
  // This request alone is checked, which waits for the server. It also fails when the pixmap or
  // the picture could not be made, since it depends on both.
  const TReply<xcb_generic_error_t> error(
      xcb_request_check(c, xcb_render_create_cursor_checked(c, cursor, picture, hotX, hotY)));
  // The server's cursor does not need its source any more, so these go on success and failure
  // alike.
  xcb_render_free_picture(c, picture);
  xcb_free_gc(c, gc);
  xcb_free_pixmap(c, pixmap);
  return error ? 0 : cursor;
}

uint32_t TX11Cursors::Standard(uint32_t Id) {
  Impl& impl = *FImpl;
  const auto found = impl.Standard.find(Id);
  if (found != impl.Standard.end()) return found->second;
  const char* name = StandardCursorName(Id);
  if (!name || !impl.Theme) return 0;
  const xcb_cursor_t cursor = xcb_cursor_load_cursor(impl.Theme, name);
  // A failed load is not remembered; the next call for this number tries again.
  if (cursor == XCB_CURSOR_NONE) return 0;
  impl.Standard[Id] = cursor;
  return cursor;
}

uint32_t TX11Cursors::Hidden() {
  Impl& impl = *FImpl;
  if (impl.Hidden) return impl.Hidden;
  xcb_connection_t* c = impl.Connection;
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, 1, pixmap, impl.Root, 1, 1);
  // A cleared 1-bit mask: no pixel of the shape shows.
  const xcb_gcontext_t gc = xcb_generate_id(c);
  const uint32_t foreground[] = {0};
  // A new pixmap has undefined contents, so the fill with 0 is what makes the mask empty.
  xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, foreground);
  const xcb_rectangle_t all{0, 0, 1, 1};
  xcb_poly_fill_rectangle(c, pixmap, gc, 1, &all);
  impl.Hidden = xcb_generate_id(c);
  xcb_create_cursor(c, impl.Hidden, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
  xcb_free_gc(c, gc);
  xcb_free_pixmap(c, pixmap);
  return impl.Hidden;
}

void TX11Cursors::Destroy(uint32_t Cursor) {
  if (!Cursor || FImpl->Shared(Cursor)) return;
  xcb_free_cursor(FImpl->Connection, Cursor);
}

}  // namespace os::x11
