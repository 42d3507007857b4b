// Update regions, painting, window DCs and what they present, window regions and layered
// windows.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "os/Region.h"
#include "os/Window.h"
#include "os/WindowSystem.h"

namespace os {

namespace ws {

namespace {

// Client is kept relative to the window's own corner; here it is moved to 0,0, the coordinates in
// which Update is held.
RECT ClientBox(const TWindow& W) { return {0, 0, W.Client.right - W.Client.left, W.Client.bottom - W.Client.top}; }

// Windows of a thread in tree order, parents before children.
HWND FirstPainting(const std::vector<HWND>& List, DWORD Thread, HWND Filter) {
  for (const HWND h : List) {
    const TWindow* w = Find(h);
    // A hidden window takes its whole subtree out of the search.
    if (!w || !(w->Style & WS_VISIBLE)) continue;
    // Failing this test rules out the window alone: with redraw off or nothing to paint, its
    // children are still searched below.
    if (w->Thread == Thread && w->Redraw && !w->Destroying && (!w->Update.Empty() || w->InternalPaint) &&
        PassesWindow(h, Filter))
      return h;
    if (const HWND c = FirstPainting(w->Children, Thread, Filter)) return c;
  }
  return 0;
}

}  // namespace

// Only a window with a native one has a buffer, and it covers the whole window rectangle, frame
// included. The old picture is kept at the top left.
void ResizePixels(TWindow& W) {
  if (!W.Native) {
    W.Pixels.reset();
    return;
  }
  const int32_t width = W.Rect.right - W.Rect.left, height = W.Rect.bottom - W.Rect.top;
  if (W.Pixels && W.Pixels->Width == width && W.Pixels->Height == height) return;
  // Larger than any screen (64 megapixels): the window shows nothing rather than ask for
  // gigabytes. So does a window whose pixels cannot be had.
  constexpr uint64_t kMaxPixels = 8192u * 8192u;
  // Multiplying in 64 bits cannot overflow, and a negative side becomes a number above two
  // billion, so with a nonzero other side it is refused here too.
  if (uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) > kMaxPixels) {
    W.Pixels.reset();
    return;
  }
  auto pixels = std::make_shared<TPixelBuffer>();
  pixels->Width = width, pixels->Height = height;
  // Zeroed memory leaves newly gained area blank. At least one pixel is asked for, so that a
  // window of no size does not look like a failed allocation.
  pixels->Pixels = static_cast<uint32_t*>(
      std::calloc(std::max<size_t>(1, static_cast<size_t>(width) * static_cast<size_t>(height)), 4));
  if (!pixels->Pixels) {
    W.Pixels.reset();
    return;
  }
  if (W.Pixels) {
    // Rows are copied one by one because their lengths differ. Going from 100x50 to 80x60 copies
    // 80 pixels of 50 rows, and rows 50 to 59 stay zero.
    const int32_t cw = std::min(width, W.Pixels->Width), ch = std::min(height, W.Pixels->Height);
    for (int32_t y = 0; y < ch; ++y)
      std::memcpy(pixels->Pixels + static_cast<size_t>(y) * static_cast<size_t>(width),
                  W.Pixels->Pixels + static_cast<size_t>(y) * static_cast<size_t>(W.Pixels->Width),
                  static_cast<size_t>(cw) * 4);
  }
  W.Pixels = std::move(pixels);
}

// Climbs to the window without a parent, whose buffer its descendants share. Gives null for
// message-only windows, for a chain with a lost parent, and for a root without pixels, so callers
// must be ready for no surface.
TWindow* SurfaceRoot(const TWindow& W) {
  const TWindow* w = &W;
  while (w && w->Parent) w = w->Parent == HWND_MESSAGE ? nullptr : Find(w->Parent);
  return const_cast<TWindow*>(w && w->Pixels ? w : nullptr);
}

// Where the window's own corner lies in the root's buffer. A child's Rect counts from its parent's
// client area, so every level adds both: Rect.left 10 under a parent with Client.left 4 gives 14.
// A top-level window gives 0,0 wherever it is on the screen, as the buffer starts at its corner.
POINT OffsetInRoot(const TWindow& W) {
  POINT o{0, 0};
  for (const TWindow* w = &W; w && w->Parent && w->Parent != HWND_MESSAGE;) {
    const TWindow* p = Find(w->Parent);
    if (!p) break;
    o.x += w->Rect.left + p->Client.left;
    o.y += w->Rect.top + p->Client.top;
    w = p;
  }
  return o;
}

namespace {

RECT Moved(RECT R, POINT By) {
  OffsetRect(&R, By.x, By.y);
  return R;
}

}  // namespace

// The part of the window, or of its client area, that may be drawn on, in coordinates of the
// root's buffer. It starts from the full rectangle and takes away what the shape, the ancestors,
// the siblings above and, if asked, the children cover.
TRegion VisibleArea(const TWindow& W, bool Client, bool ClipChildren) {
  const POINT o = OffsetInRoot(W);
  const RECT whole{0, 0, W.Rect.right - W.Rect.left, W.Rect.bottom - W.Rect.top};
  TRegion r(Moved(Client ? W.Client : whole, o));
  if (W.Shape) {
    // Moved as a copy, since the stored shape must stay in window coordinates.
    TRegion shape = *W.Shape;
    shape.Translate(o.x, o.y);
    r.Intersect(shape);
  }
  for (const TWindow* c = &W; c->Parent && c->Parent != HWND_MESSAGE;) {
    const TWindow* p = Find(c->Parent);
    if (!p) break;
    const POINT po = OffsetInRoot(*p);
    const POINT inner{po.x + p->Client.left, po.y + p->Client.top};
    r.Intersect(Moved(p->Client, po));
    // Tested at each level of the climb, so a sibling lying over an ancestor is cut out as well,
    // if that ancestor has the style.
    if (c->Style & WS_CLIPSIBLINGS)
      for (const HWND s : p->Children) {
        if (s == c->Handle) break;  // the ones before it lie above it
        if (const TWindow* sibling = Find(s); sibling && (sibling->Style & WS_VISIBLE))
          r.Subtract(Moved(sibling->Rect, inner));
      }
    c = p;
  }
  if (ClipChildren) {
    const POINT inner{o.x + W.Client.left, o.y + W.Client.top};
    for (const HWND c : W.Children)
      if (const TWindow* child = Find(c); child && (child->Style & WS_VISIBLE)) r.Subtract(Moved(child->Rect, inner));
  }
  return r;
}

// Area is in coordinates of the root's buffer, like the result of VisibleArea. The buffer already
// holds the drawing; this hands it to the backend.
void Present(TWindow& W, const TRegion& Area) {
  TWindow* root = SurfaceRoot(W);
  if (!root || !root->Native || Area.Empty()) return;
  for (const TWindow* w = &W; w; w = w->Parent && w->Parent != HWND_MESSAGE ? Find(w->Parent) : nullptr)
    if (!w->Redraw) {
      // With redraw off for the window or one of its ancestors, the area is only noted in the
      // root's Dirty.
      root->Dirty.Union(Area);
      return;
    }
  TPixelBuffer& p = *root->Pixels;
  TRegion area = Area;
  // Drawn areas may reach past the buffer, for instance after it shrank, and the alpha loop below
  // writes to the pixels directly.
  area.Intersect(RECT{0, 0, p.Width, p.Height});
  if (area.Empty()) return;
  // The bounding box of the area goes out, so pixels in gaps between its rectangles are sent
  // along.
  const RECT box = area.Box();
  // A layered window painted the ordinary way is opaque; its constant alpha applies on top.
  if ((root->ExStyle & WS_EX_LAYERED) && !root->LayeredSet)
    for (LONG y = box.top; y < box.bottom; ++y)
      for (LONG x = box.left; x < box.right; ++x) p.Pixels[static_cast<size_t>(y * p.Width + x)] |= 0xFF000000u;
  Backend().Present(root->Native, p.Pixels, p.Width, p.Height, p.Width * 4, box);
}

// True when the client area does not fill the window rectangle exactly, so there is a border or
// caption to paint.
bool HasFrame(const TWindow& W) {
  return W.Client.left != 0 || W.Client.top != 0 || W.Client.right != W.Rect.right - W.Rect.left ||
         W.Client.bottom != W.Rect.bottom - W.Rect.top;
}

// The caller holds the lock. Region is in client coordinates of W and may be far too large, as it
// is cut to the client box here.
void InvalidateLocked(TWindow& W, const TRegion& Region, bool Erase, bool Children) {
  TRegion r = Region;
  r.Intersect(ClientBox(W));
  if (!r.Empty()) {
    W.Update.Union(r);
    // A request to erase sticks: a later invalidation without Erase does not take it back.
    W.Erase = W.Erase || Erase;
    Changed();
  }
  if (!Children) return;
  for (const HWND c : W.Children) {
    TWindow* child = Find(c);
    if (!child) continue;
    TRegion inChild = Region;
    // From the parent's client coordinates to the child's. With Rect.left 30 and Client.left 2,
    // columns 0 to 100 become -32 to 68, and the call below cuts them to start at 0.
    inChild.Translate(-(child->Rect.left + child->Client.left), -(child->Rect.top + child->Client.top));
    InvalidateLocked(*child, inChild, Erase, true);
  }
}

// Gives one window or 0. A window stays a candidate until its update region and InternalPaint are
// cleared, as BeginPaint does.
HWND PaintPending(DWORD Thread, HWND Filter) { return FirstPainting(TopLevel(), Thread, Filter); }

}  // namespace ws

using namespace ws;

namespace {

// InvalidateRect / InvalidateRgn / ValidateRect / ValidateRgn on a region in client coordinates
// (none: the whole client area).
BOOL ChangeUpdate(HWND Window, const std::optional<TRegion>& Region, bool Invalidate, bool Erase) {
  TGuard guard(Lock());
  // Validating without a window changes nothing and still succeeds.
  if (!Window) {
    // The whole screen: every top-level window of the process.
    if (Invalidate)
      for (const HWND h : TopLevel())
        if (TWindow* w = Find(h)) InvalidateLocked(*w, TRegion(RECT{0, 0, 1 << 20, 1 << 20}), Erase, true);
    return 1;
  }
  TWindow* w = Need(Window);
  if (!w) return 0;
  const TRegion area =
      Region.value_or(TRegion(RECT{0, 0, w->Client.right - w->Client.left, w->Client.bottom - w->Client.top}));
  if (Invalidate) {
    // Children are included when the parent paints beneath them; with WS_CLIPCHILDREN its painting
    // leaves them alone, so they keep their state.
    InvalidateLocked(*w, area, Erase, !(w->Style & WS_CLIPCHILDREN));
  } else {
    w->Update.Subtract(area);
    // With nothing left to paint, a pending erase would have no area to work on.
    if (w->Update.Empty()) w->Erase = false;
  }
  return 1;
}

// Tells a null handle, which stands for the whole client area, from one that cannot be read. Both
// give no region, so without Bad a wrong handle would affect the entire window.
std::optional<TRegion> RegionOrNone(HRGN Region, bool& Bad) {
  Bad = false;
  if (!Region) return std::nullopt;
  std::optional<TRegion> r = RegionCopy(Region);
  Bad = !r;
  return r;
}

}  // namespace

BOOL InvalidateRect(HWND Window, const RECT* Rect, BOOL Erase) {
  // A null rectangle means the whole client area, while an empty one becomes an empty region and
  // invalidates nothing.
  return ChangeUpdate(Window, Rect ? std::optional<TRegion>(TRegion(*Rect)) : std::nullopt, true, Erase != 0);
}

BOOL InvalidateRgn(HWND Window, HRGN Region, BOOL Erase) {
  bool bad;
  const std::optional<TRegion> r = RegionOrNone(Region, bad);
  if (bad) return 0;
  return ChangeUpdate(Window, r, true, Erase != 0);
}

BOOL ValidateRect(HWND Window, const RECT* Rect) {
  return ChangeUpdate(Window, Rect ? std::optional<TRegion>(TRegion(*Rect)) : std::nullopt, false, false);
}

BOOL ValidateRgn(HWND Window, HRGN Region) {
  bool bad;
  const std::optional<TRegion> r = RegionOrNone(Region, bad);
  if (bad) return 0;
  return ChangeUpdate(Window, r, false, false);
}

// Reports the update box without clearing it, so the window still gets its WM_PAINT. Only the
// erase request is used up, and only if Erase is set and something is waiting.
BOOL GetUpdateRect(HWND Window, RECT* Rect, BOOL Erase) {
  bool erase;
  BOOL some;
  {
    TGuard guard(Lock());
    TWindow* w = Need(Window);
    if (!w) return 0;
    if (Rect) *Rect = w->Update.Box();
    some = !w->Update.Empty();
    erase = Erase && w->Erase && some;
  }
  // Done after the lock is released, because Send runs the window procedure, which may call back
  // into these functions.
  if (erase) {
    // Erasing now, as BeginPaint would.
    const HDC dc = GetDCEx(Window, 0, DCX_CACHE);
    {
      TGuard guard(Lock());
      // Looked up again, since the window may have been destroyed while the lock was free.
      if (TWindow* w = Find(Window)) {
        w->Erase = false;
        // A copy, so that the region calls can run after the lock is given up.
        const TRegion update = w->Update;
        guard.unlock();
        const HRGN clip = RegionCreate(update);
        SelectClipRgn(dc, clip);
        DeleteObject(clip);
      }
    }
    Send(Window, WM_ERASEBKGND, dc, 0);
    ReleaseDC(Window, dc);
  }
  return some;
}

// The region returned is the one from before the erase, whatever the WM_ERASEBKGND handler
// invalidates or validates meanwhile.
int32_t GetUpdateRgn(HWND Window, HRGN Region, BOOL Erase) {
  TRegion update;
  {
    TGuard guard(Lock());
    TWindow* w = Need(Window);
    if (!w) return RGN_ERROR;
    update = w->Update;
  }
  if (Erase) GetUpdateRect(Window, nullptr, 1);
  if (!RegionAssign(Region, update)) return RGN_ERROR;
  const size_t n = update.Count();
  // The kind follows from the number of rectangles: none, one or several.
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL UpdateWindow(HWND Window) {
  bool paint;
  {
    TGuard guard(Lock());
    TWindow* w = Need(Window);
    if (!w) return 0;
    // The same conditions as in FirstPainting, apart from thread, filter and destruction, which do
    // not matter for a direct call.
    paint = (w->Style & WS_VISIBLE) && w->Redraw && (!w->Update.Empty() || w->InternalPaint);
  }
  // Sent straight to the window, outside the lock. A window with nothing to paint gets no message,
  // and the call still succeeds.
  if (paint) Send(Window, WM_PAINT, 0, 0);
  return 1;
}

BOOL RedrawWindow(HWND Window, const RECT* Rect, HRGN Region, UINT Flags) {
  bool bad;
  std::optional<TRegion> area = RegionOrNone(Region, bad);
  if (bad) return 0;
  // A region takes precedence over the rectangle; with neither, the whole client area is meant.
  if (!area && Rect) area = TRegion(*Rect);
  std::vector<HWND> children;
  {
    TGuard guard(Lock());
    TWindow* w = Need(Window);
    if (!w) return 0;
    const TRegion r =
        area.value_or(TRegion(RECT{0, 0, w->Client.right - w->Client.left, w->Client.bottom - w->Client.top}));
    // RDW_ALLCHILDREN wins over RDW_NOCHILDREN. With neither flag the window's own WS_CLIPCHILDREN
    // decides.
    const bool withChildren = (Flags & RDW_ALLCHILDREN) || (!(Flags & RDW_NOCHILDREN) && !(w->Style & WS_CLIPCHILDREN));
    if (Flags & RDW_INVALIDATE) InvalidateLocked(*w, r, (Flags & RDW_ERASE) != 0, withChildren);
    if (Flags & RDW_INTERNALPAINT) w->InternalPaint = true, Changed();
    if ((Flags & RDW_FRAME) && (Flags & RDW_INVALIDATE) && HasFrame(*w)) {
      // The frame is painted from BeginPaint, which sends WM_NCPAINT. InternalPaint makes sure a
      // WM_PAINT comes even if no client area is invalid.
      w->FramePending = true;
      w->InternalPaint = true, Changed();
    }
    if (Flags & RDW_VALIDATE) {
      w->Update.Subtract(r);
      if (Flags & RDW_NOINTERNALPAINT) w->InternalPaint = false;
    }
    if (Flags & RDW_NOERASE) w->Erase = false;
    // Copied under the lock, because the painting below may create or destroy children while the
    // list is walked.
    if (withChildren) children = w->Children;
  }
  // Either flag paints this window now, but only RDW_UPDATENOW goes on to the children. The
  // recursive call invalidates nothing; it flushes what is pending, and RDW_ALLCHILDREN carries it
  // down the tree.
  if (Flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
    UpdateWindow(Window);
    if (Flags & RDW_UPDATENOW)
      for (const HWND c : children) RedrawWindow(c, nullptr, 0, RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  return 1;
}

// Takes over the pending paint state and clears it under the lock, then sends messages. In that
// order, whatever the handlers invalidate counts as new and leads to another WM_PAINT.
HDC BeginPaint(HWND Window, PAINTSTRUCT* Paint) {
  if (!Paint) return 0;
  std::memset(Paint, 0, sizeof *Paint);
  HDC dc;
  bool erase, frame;
  {
    TGuard guard(Lock());
    TWindow* w = Need(Window);
    if (!w) return 0;
    TRegion update = w->Update;
    // The window may have shrunk since the area was invalidated.
    update.Intersect(RECT{0, 0, w->Client.right - w->Client.left, w->Client.bottom - w->Client.top});
    erase = w->Erase;
    frame = w->FramePending;
    w->FramePending = false;
    w->Update.Clear();
    w->Erase = false;
    w->InternalPaint = false;
    Paint->rcPaint = update.Box();
    const TWindow* root = SurfaceRoot(*w);
    if (!root) {
      // Without a surface the caller still gets a DC to draw on, but nothing of it reaches a
      // window.
      guard.unlock();
      dc = CreateCompatibleDC(0);
    } else {
      const POINT o = OffsetInRoot(*w);
      const POINT client{o.x + w->Client.left, o.y + w->Client.top};
      TRegion visible = update;
      // The update region is in client coordinates and VisibleArea in those of the root's buffer,
      // so it is moved before the two are intersected.
      visible.Translate(client.x, client.y);
      visible.Intersect(VisibleArea(*w, true, (w->Style & WS_CLIPCHILDREN) != 0));
      dc = CreateSurfaceDC(root->Pixels, Window, client, visible);
    }
  }
  // The 1 in place of a region handle means the entire frame.
  if (frame) Send(Window, WM_NCPAINT, 1, 0);
  Paint->hdc = dc;
  Paint->fErase = 1;
  if (erase) Paint->fErase = Send(Window, WM_ERASEBKGND, dc, 0) ? 0 : 1;
  return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* Paint) {
  if (!Paint) return 0;
  // ReleaseDC learns the window from the DC itself, so none is passed. This is the step that
  // presents what was painted.
  ReleaseDC(0, Paint->hdc);
  return 1;
}

// The DC draws into the root's buffer, with its origin at the window's corner for DCX_WINDOW and
// at the client area otherwise, and is limited to the visible part.
HDC GetDCEx(HWND Window, HRGN Clip, DWORD Flags) {
  if (!Window) return CreateCompatibleDC(0);
  std::optional<TRegion> extra;
  if (Clip && (Flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) extra = RegionCopy(Clip);
  TGuard guard(Lock());
  TWindow* w = Need(Window);
  if (!w) return 0;
  const TWindow* root = SurfaceRoot(*w);
  if (!root) {
    // The lock is not needed for a memory DC, which belongs to no window.
    guard.unlock();
    return CreateCompatibleDC(0);
  }
  const bool whole = (Flags & DCX_WINDOW) != 0;
  const POINT o = OffsetInRoot(*w);
  const POINT origin = whole ? o : POINT{o.x + w->Client.left, o.y + w->Client.top};
  TRegion visible = VisibleArea(*w, !whole, (w->Style & WS_CLIPCHILDREN) || (Flags & DCX_CLIPCHILDREN));
  if (extra) {
    extra->Translate(origin.x, origin.y);
    // If both flags are given, intersecting wins.
    if (Flags & DCX_INTERSECTRGN)
      visible.Intersect(*extra);
    else
      visible.Subtract(*extra);
  }
  return CreateSurfaceDC(root->Pixels, Window, origin, visible);
}

HDC GetDC(HWND Window) { return GetDCEx(Window, 0, DCX_CACHE); }

HDC GetWindowDC(HWND Window) { return GetDCEx(Window, 0, DCX_WINDOW | DCX_CACHE); }

// A window DC reports its window and the area drawn, which is then presented. Other DCs, such as
// the memory DCs GetDCEx gives when there is no surface, are deleted.
int32_t ReleaseDC(HWND, HDC DC) {
  HWND window;
  TRegion drawn;
  if (ReleaseSurfaceDC(DC, window, drawn)) {
    TGuard guard(Lock());
    // If the window is gone by now, the drawing is dropped and the release still succeeds.
    if (TWindow* w = Find(window)) Present(*w, drawn);
    return 1;
  }
  return DeleteDC(DC);
}

HWND WindowFromDC(HDC DC) { return SurfaceWindow(DC); }

// A null region takes the shape away. On failure the region is not deleted and stays with the
// caller; on success it is consumed.
int32_t SetWindowRgn(HWND Window, HRGN Region, BOOL) {
  std::optional<TRegion> shape;
  if (Region) {
    shape = RegionCopy(Region);
    if (!shape) return 0;
  }
  TGuard guard(Lock());
  TWindow* w = Need(Window);
  if (!w) return 0;
  w->Shape = shape;
  if (w->Native) {
    const std::vector<RECT> rects = shape ? shape->Rects() : std::vector<RECT>{};
    // An empty region hides everything: one empty rectangle says so.
    const RECT none{0, 0, 0, 0};
    // No rectangles at all is how a window without a shape is passed, so an empty shape has to
    // look different.
    if (shape && rects.empty())
      Backend().SetShape(w->Native, &none, 1);
    else
      Backend().SetShape(w->Native, rects.empty() ? nullptr : rects.data(), rects.size());
  }
  guard.unlock();
  if (Region) DeleteObject(Region);  // the system owns it now
  return 1;
}

int32_t GetWindowRgn(HWND Window, HRGN Region) {
  TRegion shape;
  {
    TGuard guard(Lock());
    TWindow* w = Need(Window);
    // A window without a shape is reported as an error, not as an empty region.
    if (!w || !w->Shape) return RGN_ERROR;
    shape = *w->Shape;
  }
  if (!RegionAssign(Region, shape)) return RGN_ERROR;
  const size_t n = shape.Count();
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Reads the client area out of the root's buffer without clipping, so children and siblings drawn
// over it appear in the result. Places outside the buffer read as 0.
BOOL ReadWindowPixels(HWND Window, uint32_t* Pixels, int32_t Width, int32_t Height) {
  TGuard guard(Lock());
  const TWindow* w = Need(Window);
  const TWindow* root = w ? SurfaceRoot(*w) : nullptr;
  if (!root || !Pixels || Width <= 0 || Height <= 0) return 0;
  const TPixelBuffer& p = *root->Pixels;
  const POINT o = OffsetInRoot(*w);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) {
      // With the window at column 14 of the buffer and Client.left 2, x 0 reads column 16.
      const int32_t sx = x + o.x + w->Client.left, sy = y + o.y + w->Client.top;
      Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)] =
          sx >= 0 && sy >= 0 && sx < p.Width && sy < p.Height
              ? p.Pixels[static_cast<size_t>(sy) * static_cast<size_t>(p.Width) + static_cast<size_t>(sx)]
              : 0;
    }
  return 1;
}

// ---- layered windows

BOOL UpdateLayeredWindow(HWND Window, HDC, const POINT* Position, const SIZE* Size, HDC Source,
                         const POINT* SourcePoint, COLORREF, const BLENDFUNCTION* Blend, DWORD Flags) {
  {
    // This first check has its own scope, so that the lock is free again when SetWindowPos runs.
    TGuard guard(Lock());
    TWindow* w = Need(Window);
    if (!w) return 0;
    if (!(w->ExStyle & WS_EX_LAYERED)) {
      Fail(ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  if (Position || Size)
    SetWindowPos(Window, 0, Position ? Position->x : 0, Position ? Position->y : 0, Size ? Size->cx : 0,
                 Size ? Size->cy : 0,
                 SWP_NOZORDER | SWP_NOACTIVATE | (Position ? 0 : SWP_NOMOVE) | (Size ? 0 : SWP_NOSIZE));
  // Without a source the call only moves or resizes the window.
  if (!Source) return 1;
  std::vector<uint32_t> source;
  int32_t sw = 0, sh = 0;
  // Reads the source into a separate vector before the lock is taken for the copy.
  if (!MemoryPixels(Source, source, sw, sh)) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const POINT from = SourcePoint ? *SourcePoint : POINT{0, 0};
  const bool perPixel = (Flags & ULW_ALPHA) && Blend && (Blend->AlphaFormat & AC_SRC_ALPHA);
  const uint32_t constant = (Flags & ULW_ALPHA) && Blend ? Blend->SourceConstantAlpha : 255;
  TGuard guard(Lock());
  // Looked up again after the unlocked stretch. The pixels, too, are taken now, since a resize
  // above may have replaced the buffer.
  TWindow* w = Need(Window);
  if (!w) return 0;
  // From here the picture's own alpha counts: Present stops forcing it to opaque, and
  // GetLayeredWindowAttributes fails until SetLayeredWindowAttributes resets the flag.
  w->LayeredSet = true;
  if (!w->Pixels) return 1;
  TPixelBuffer& p = *w->Pixels;
  for (int32_t y = 0; y < p.Height; ++y)
    for (int32_t x = 0; x < p.Width; ++x) {
      const int32_t sx = x + from.x, sy = y + from.y;
      uint32_t px = sx >= 0 && sy >= 0 && sx < sw && sy < sh
                        ? source[static_cast<size_t>(sy) * static_cast<size_t>(sw) + static_cast<size_t>(sx)]
                        : 0;
      // Without per-pixel alpha the source's top byte means nothing, so it is set to opaque.
      if (!perPixel || (Flags & ULW_OPAQUE)) px |= 0xFF000000u;
      if (constant != 255) {
        uint32_t out = 0;
        // Scales the four channels alike, which keeps premultiplied colours consistent with their
        // alpha. With constant 128, a channel of 255 gives (32640 + 127) / 255 = 128, so opaque
        // white becomes 0x80808080.
        for (int shift = 0; shift < 32; shift += 8) out |= (((px >> shift & 0xFF) * constant + 127) / 255) << shift;
        px = out;
      }
      p.Pixels[static_cast<size_t>(y) * static_cast<size_t>(p.Width) + static_cast<size_t>(x)] = px;
    }
  Present(*w, TRegion(RECT{0, 0, p.Width, p.Height}));
  return 1;
}

BOOL SetLayeredWindowAttributes(HWND Window, COLORREF Key, BYTE Alpha, DWORD Flags) {
  TGuard guard(Lock());
  TWindow* w = Need(Window);
  if (!w) return 0;
  if (!(w->ExStyle & WS_EX_LAYERED)) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Back to ordinary painting: Present makes pixels opaque again and the opacity below applies to
  // the window as a whole.
  w->LayeredSet = false;
  w->LayeredFlags = Flags;
  w->LayeredKey = Key;
  // Without LWA_ALPHA the window is fully opaque, whatever Alpha says.
  w->LayeredAlpha = (Flags & LWA_ALPHA) ? Alpha : 255;
  if (w->Native) Backend().SetOpacity(w->Native, w->LayeredAlpha);
  // The buffer may still hold a picture from UpdateLayeredWindow, so the client area and the
  // children are painted afresh.
  InvalidateLocked(*w, TRegion(RECT{0, 0, w->Client.right - w->Client.left, w->Client.bottom - w->Client.top}), true,
                   true);
  return 1;
}

BOOL GetLayeredWindowAttributes(HWND Window, COLORREF* Key, BYTE* Alpha, DWORD* Flags) {
  TGuard guard(Lock());
  const TWindow* w = Need(Window);
  if (!w) return 0;
  // Attributes do not describe a window whose picture came from UpdateLayeredWindow, so asking for
  // them fails.
  if (!(w->ExStyle & WS_EX_LAYERED) || w->LayeredSet) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (Key) *Key = w->LayeredKey;
  if (Alpha) *Alpha = w->LayeredAlpha;
  if (Flags) *Flags = w->LayeredFlags;
  return 1;
}

}  // namespace os
