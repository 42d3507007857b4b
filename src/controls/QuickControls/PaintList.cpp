// Paint lists: what a paint root paints, in which order and where, with what opaque controls
// cover left out; the paint-root procedure into one pooled back buffer; invalidation cut to
// the part of a control that shows.
#include <algorithm>
#include <vector>

#include "controls/QuickControls.h"
#include "controls/QuickControls/Internal.h"
#include "os/Gdi.h"
#include "os/Region.h"
#include "os/Window.h"
#include "vcl/Forms.h"

namespace controls {

using graphics::TDIB;
using vcl::TPoint;

namespace detail {

// The rectangle is in the control's own coordinates and may reach past its bounds, so callers move
// it by Left and Top before comparing it with siblings.
TRect OutsideOf(TControl* Control) {
  TRect r;
  Control->GetRect_Outside(r);
  return r;
}

TWinControl* ListingRoot(TControl* Control, vcl::TPoint& Offset) {
  Offset = {};
  if (dynamic_cast<TWinControl*>(Control) && (!QuickCanvasOf(Control) || (QuickFlagsOf(Control) & qfPaintRoot)))
    return nullptr;
  // The sum starts at the control's own position and takes in each container on the way, but not
  // the root's. A control at (5, 6) in a container at (10, 20) directly inside the root gives (15,
  // 26). Offset stays zero on the paths that return null.
  vcl::TPoint sum{Control->Left(), Control->Top()};
  for (TWinControl* c = Control->Parent(); c; c = c->Parent()) {
    if (QuickFlagsOf(c) & qfPaintRoot) {
      Offset = sum;
      return c;
    }
    // An ordinary window paints its own children.
    if (!QuickCanvasOf(c)) return nullptr;
    sum.X += c->Left(), sum.Y += c->Top();
  }
  return nullptr;
}

}  // namespace detail

namespace {

using detail::OutsideOf;

TRect Moved(TRect R, int32_t DX, int32_t DY) {
  R.Offset(DX, DY);
  return R;
}

os::RECT ToRECT(const TRect& R) { return {R.Left, R.Top, R.Right, R.Bottom}; }
TRect FromRECT(const os::RECT& R) { return {R.left, R.top, R.right, R.bottom}; }

// Owns a region handle.
class TRgn {
 public:
  explicit TRgn(os::HRGN Handle = 0) : H(Handle) {}
  explicit TRgn(const TRect& R) : H(os::CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom)) {}
  ~TRgn() {
    if (H) os::DeleteObject(H);
  }
  TRgn(const TRgn&) = delete;
  TRgn& operator=(const TRgn&) = delete;
  // CombineRgn needs an existing destination region, hence the empty one made first. The caller
  // owns the copy and normally hands it to a TRgn.
  static os::HRGN CopyOf(os::HRGN Source) {
    const os::HRGN copy = os::CreateRectRgn(0, 0, 0, 0);
    os::CombineRgn(copy, Source, 0, os::RGN_COPY);
    return copy;
  }
  os::HRGN H;
};

// Lends a pooled bitmap and gives it back on every path.
class TTempDIB {
 public:
  // For an Area of (30, 40)-(130, 90) the bitmap is 100 by 50, and drawing at (30, 40) lands on
  // its first pixel.
  TTempDIB(const TRect& Area) : DIB(graphics::AcquireTempDIB(Area.Width(), Area.Height(), false)) {
    // Drawing coordinates are those of Area.
    DIB->MoveOrigin(-Area.Left, -Area.Top, graphics::CF_UpdateVector);
  }
  ~TTempDIB() { graphics::ReleaseTempDIB(DIB); }
  TTempDIB(const TTempDIB&) = delete;
  TTempDIB& operator=(const TTempDIB&) = delete;
  TDIB* DIB;
};

// Moves a bitmap's origin and narrows its clip for a while.
class TOriginShift {
 public:
  TOriginShift(TDIB* Target, int32_t DX, int32_t DY) : FTarget(Target), FDX(DX), FDY(DY), FClip(Target->ClipRect) {
    Target->MoveOrigin(DX, DY, graphics::CF_UpdateVector);
  }
  // The clip was read under the old origin, so the origin goes back first and the clip is set
  // after it. Nested shifts on one bitmap have to end in reverse order, which scoped objects give.
  ~TOriginShift() {
    FTarget->MoveOrigin(-FDX, -FDY, graphics::CF_UpdateVector);
    FTarget->SetClipRect(FClip);
  }
  TOriginShift(const TOriginShift&) = delete;
  TOriginShift& operator=(const TOriginShift&) = delete;

 private:
  TDIB* FTarget;
  int32_t FDX, FDY;
  TRect FClip;
};

// GetRegionData is called once for the size and once for the data. An empty region and a failed
// call both come out as an empty vector, so callers can't tell them apart.
std::vector<TRect> RectsOf(os::HRGN Region) {
  std::vector<TRect> out;
  const os::DWORD size = os::GetRegionData(Region, 0, nullptr);
  if (size < sizeof(os::RGNDATAHEADER)) return out;
  std::vector<char> data(size);
  auto* rd = reinterpret_cast<os::RGNDATA*>(data.data());
  if (!os::GetRegionData(Region, size, rd)) return out;
  const auto* rects = reinterpret_cast<const os::RECT*>(rd->Buffer);
  for (os::DWORD i = 0; i < rd->rdh.nCount; ++i) out.push_back(FromRECT(rects[i]));
  return out;
}

bool IsWindowed(const TControl* Control) { return dynamic_cast<const TWinControl*>(Control) != nullptr; }
bool IsRoot(const TControl* Control) { return (QuickFlagsOf(Control) & qfPaintRoot) != 0; }

// The list a windowed toolkit container keeps; null for other controls.
TQuickPaintList* ListOf(const TControl* Control, bool Create = false) {
  // A windowless control gets null even if it has a canvas, since it keeps no children. Without
  // Create, null can also mean that no list has been made yet.
  TQuickControlCanvasEx* canvas = IsWindowed(Control) ? QuickCanvasOf(Control) : nullptr;
  if (!canvas) return nullptr;
  return Create ? canvas->PaintList() : canvas->PaintListIfAny();
}

bool Destroying(const TControl* Control) { return Control->ComponentState().Contains(vcl::csDestroying); }

// The origin of Control in the coordinates of Ancestor (which holds it).
TPoint OffsetIn(const TControl* Control, const TControl* Ancestor) {
  TPoint p;
  for (const TControl* c = Control; c && c != Ancestor; c = c->Parent()) p.X += c->Left(), p.Y += c->Top();
  return p;
}

// ---- construction

void ClearBelow(TWinControl* Container) {
  // Rebuild does not go down into a hidden container, so the lists below it are emptied here.
  // Otherwise their old entries would keep pointing at controls that may since have been freed.
  for (int32_t i = 0; i < Container->ControlCount(); ++i) {
    auto* child = dynamic_cast<TWinControl*>(Container->Controls(i));
    if (!child) continue;
    if (TQuickPaintList* list = ListOf(child)) {
      list->Clear();
      list->Valid = true;
    }
    ClearBelow(child);
  }
}

// X and Y place the control in the list's coordinates, and E is the area it may paint there.
// Remaining is what nothing in front has covered yet; the entry gets the overlap of the two, and
// then the control's opaque part is taken out of Remaining for whatever comes later.
void AddEntry(TQuickPaintList& List, TControl* Control, int32_t X, int32_t Y, int32_t Kind, const TRect& E,
              os::HRGN Remaining) {
  if (E.IsEmpty()) return;
  const os::RECT e = ToRECT(E);
  // A cheap test that spares the region work for fully covered controls. They get no entry at all,
  // which InvalidateRect reads as nothing to redraw.
  if (!os::RectInRegion(Remaining, &e)) return;
  TRgn area(E);
  const int32_t shape = os::CombineRgn(area.H, area.H, Remaining, os::RGN_AND);
  if (shape == os::NULLREGION || shape == os::RGN_ERROR) return;
  os::RECT box{};
  os::GetRgnBox(area.H, &box);
  os::HRGN kept = 0;
  // A plain rectangle is described by its box alone. With E (0, 0)-(100, 50) and the left 40
  // columns already covered, the box is (40, 0)-(100, 50) and no region is kept; a hole in the
  // middle would need one. The swap leaves area empty, so its destructor does not delete the
  // handle that the list now owns.
  if (shape == os::COMPLEXREGION) std::swap(kept, area.H);
  List.Add(Control, X, Y, Kind, FromRECT(box), kept);
  // Windowed and overlay entries hide nothing: their own entries do.
  if (Kind & (pkWindowed | 8)) return;
  TRect opaque;
  Control->GetRect_Opacity(opaque);
  opaque = vcl::Intersect(Moved(opaque, X, Y), E);
  if (opaque.IsEmpty()) return;
  TRgn cut(opaque);
  os::CombineRgn(Remaining, Remaining, cut.H, os::RGN_DIFF);
}

// Clip, Remaining and R are all in Container's coordinates. The list is filled from front to back:
// overlay, windowed children, windowless children, background. Each entry shrinks Remaining for
// those behind it, so changing this order changes what is treated as hidden.
void Rebuild(TWinControl* Container, os::HRGN Clip, os::HRGN Remaining, const TRect& R) {
  if (Destroying(Container)) return;
  TQuickPaintList* list = ListOf(Container, true);
  if (!list) return;
  list->Clear();
  list->Valid = true;
  if (!Container->Visible()) return ClearBelow(Container);
  const uint32_t flags = QuickFlagsOf(Container);
  // Only the outermost call starts without a clip. The list owns the region; Clip is the same
  // handle, lent to the nested calls so that they can cut their ordinary windows out of it.
  if (!Clip && (flags & qfPaintRoot)) Clip = list->RootClip = Container->GetRgn_BaseClip();
  const TRect c = vcl::Intersect(vcl::Rect(0, 0, Container->Width(), Container->Height()), R);
  const TRect outside = vcl::Intersect(OutsideOf(Container), R);
  if (flags & qfOverlay) AddEntry(*list, Container, 0, 0, pkOverlay, outside, Remaining);
  // The child with the highest index lies in front, so the loop runs backwards.
  for (int32_t i = Container->ControlCount() - 1; i >= 0; --i) {
    auto* child = dynamic_cast<TWinControl*>(Container->Controls(i));
    if (!child) continue;
    const int32_t x = child->Left(), y = child->Top();
    const TRect e = vcl::Intersect(Moved(OutsideOf(child), x, y), c);
    // Toolkit containers are painted by the root and get an entry and a list of their own.
    // Ordinary windows and nested roots paint themselves, so their bounds are cut from Remaining
    // and from the root's clip instead.
    if (QuickCanvasOf(child) && !IsRoot(child)) {
      // The entry has to be added before the nested Rebuild. That call removes the child's own
      // opaque parts from Remaining, and the child's area would then come out with holes where its
      // content is. The nested call is made even without an entry, so that the child's old list is
      // cleared.
      if (child->HandleAllocated() && child->Visible()) AddEntry(*list, child, x, y, pkWindowed, e, Remaining);
      // A translucent child hides nothing of what lies beneath it.
      TRgn copy(child->PaintAlpha < 256 ? TRgn::CopyOf(Remaining) : 0);
      // Cuts made in a copy vanish with it, which is why only the shared region is shifted back
      // afterwards.
      const os::HRGN remaining = copy.H ? copy.H : Remaining;
      // Moves the region into the child's coordinates: for a child at (20, 30) the point (25, 35)
      // becomes (5, 5).
      os::OffsetRgn(remaining, -x, -y);
      if (Clip) os::OffsetRgn(Clip, -x, -y);
      Rebuild(child, Clip, remaining, Moved(e, -x, -y));
      if (!copy.H) os::OffsetRgn(Remaining, x, y);
      if (Clip) os::OffsetRgn(Clip, x, y);
    } else if (child->Visible() && Clip) {
      TRgn bounds(child->BoundsRect());
      os::CombineRgn(Remaining, Remaining, bounds.H, os::RGN_DIFF);
      os::CombineRgn(Clip, Clip, bounds.H, os::RGN_DIFF);
    }
  }
  // Windowless children lie beneath all windowed ones, whatever their index, so they take a second
  // pass after the windowed ones have cut Remaining.
  for (int32_t i = Container->ControlCount() - 1; i >= 0; --i) {
    TControl* child = Container->Controls(i);
    if (IsWindowed(child) || !child->Visible() || (QuickFlagsOf(child) & qfNotListed)) continue;
    const TRect e = vcl::Intersect(Moved(OutsideOf(child), child->Left(), child->Top()), c);
    AddEntry(*list, child, child->Left(), child->Top(), pkControl, e, Remaining);
  }
  if (!(flags & qfNotListed)) AddEntry(*list, Container, 0, 0, pkBackground, outside, Remaining);
  // A clip equal to the whole area removes nothing. Dropping it lets PaintRootMessage skip
  // selecting it.
  if (list->RootClip) {
    TRgn whole(R);
    if (os::EqualRgn(list->RootClip, whole.H)) {
      os::DeleteObject(list->RootClip);
      list->RootClip = 0;
    }
  }
}

// A root's list, rebuilt when stale.
TQuickPaintList* CurrentList(TWinControl* Root) {
  TQuickPaintList* list = ListOf(Root, true);
  if (list && !list->Valid) RebuildPaintList(Root);
  return list;
}

// The list a container paints from. A container inside a root paints its part of the root's
// list, brought up to date first unless a paint walks it: a stale one may name freed controls.
// Outside any root nothing keeps a container's list current, so it paints without one.
TQuickPaintList* PaintingList(TWinControl* Container) {
  if (IsRoot(Container)) return CurrentList(Container);
  TPoint offset;
  TWinControl* root = detail::ListingRoot(Container, offset);
  if (!root) return nullptr;
  TQuickPaintList* rootList = ListOf(root, true);
  // While PaintEntries walks the root's list its lock count is above zero, and a rebuild would
  // replace the entries under that walk.
  if (rootList && !rootList->Valid && rootList->LockCount == 0) RebuildPaintList(root);
  // Rebuilding the root also fills the lists of the containers below it, so the container's own
  // list is current here without a rebuild of its own.
  return ListOf(Container);
}

// ---- painting

// Binds a toolkit control's canvas to a bitmap (and its device context) for one paint; the
// bitmap is painted for the control's metrics meanwhile.
class TCanvasBinding {
 public:
  TCanvasBinding(TQuickControlCanvasEx* Canvas, TDIB* Target, os::HDC DC, bool Overlay)
      : FCanvas(Canvas),
        FTarget(Target),
        FMetrics(Target ? Target->Metrics : nullptr),
        FHandle(DC && !(Canvas->QuickFlags & qfNoCanvasHandle)) {
    FBefore = Canvas->HandleAllocated() ? Canvas->Handle() : 0;
    Canvas->DIB = Target;
    if (Target) Target->Metrics = Canvas->Metrics;
    if (FHandle) Canvas->SetHandle(DC);
    // A container can be listed twice, as overlay and as background. This flag is how its Paint
    // can tell the overlay pass from the ordinary one.
    if (Overlay) Canvas->PaintFlags |= pfOverlayPass;
  }
  ~TCanvasBinding() {
    FCanvas->DIB = nullptr;
    if (FTarget) FTarget->Metrics = FMetrics;
    FCanvas->PaintFlags &= static_cast<uint8_t>(~pfOverlayPass);
    if (FHandle) FCanvas->SetHandle(FBefore);
  }
  TCanvasBinding(const TCanvasBinding&) = delete;
  TCanvasBinding& operator=(const TCanvasBinding&) = delete;

 private:
  TQuickControlCanvasEx* FCanvas;
  TDIB* FTarget;
  const windows::TDispMetrics* FMetrics;
  bool FHandle;
  os::HDC FBefore = 0;
};

// Holds a DC's state and maps it onto a bitmap's drawing coordinates and clip.
class TDCMapping {
 public:
  TDCMapping(TDIB* Target, os::HRGN Region) : FDC(Target->GetDC()) {
    if (!FDC) return;
    FSaved = os::SaveDC(FDC);
    os::SetWindowOrgEx(FDC, 0, 0, nullptr);
    os::SetViewportOrgEx(FDC, Target->OriginX, Target->OriginY, nullptr);
    // SelectClipRgn takes device coordinates, so the clip is moved by the bitmap's origin: with
    // origin (10, 20), a clip of (0, 0)-(50, 40) becomes (10, 20)-(60, 60). The device context
    // keeps its own copy, so the region can be freed here.
    TRgn clip(Moved(Target->ClipRect, Target->OriginX, Target->OriginY));
    if (Region) {
      TRgn exact(TRgn::CopyOf(Region));
      os::OffsetRgn(exact.H, Target->OriginX, Target->OriginY);
      os::CombineRgn(clip.H, clip.H, exact.H, os::RGN_AND);
    }
    os::SelectClipRgn(FDC, clip.H);
  }
  ~TDCMapping() {
    if (FDC) os::RestoreDC(FDC, FSaved);
  }
  TDCMapping(const TDCMapping&) = delete;
  TDCMapping& operator=(const TDCMapping&) = delete;
  os::HDC DC() const { return FDC; }

 private:
  os::HDC FDC;
  int32_t FSaved = 0;
};

// Paint of one control straight into Target (drawing coordinates: the control's).
void CallPaint(TControl* Control, TDIB* Target, os::HRGN Region, bool Overlay) {
  // Declared before the binding, so it is destroyed after it: the canvas gets its former handle
  // back before the device context's state is restored.
  TDCMapping mapping(Target, Region);
  TQuickControlCanvasEx* canvas = QuickCanvasOf(Control);
  if (!canvas) {
    // Framework controls paint through the device context.
    if (mapping.DC()) Control->Perform(os::WM_PAINT, mapping.DC(), 0);
    return;
  }
  TCanvasBinding binding(canvas, Target, mapping.DC(), Overlay);
  std::vector<TRect> rects;
  // The bitmap's clip is a single rectangle. For controls with this flag, a region of several
  // rectangles is painted by one Paint call per rectangle, so an L-shaped area of two rectangles
  // means two calls. Such a Paint must bear being repeated.
  if ((canvas->QuickFlags & qfClipRects) && Region) rects = RectsOf(Region);
  if (rects.size() < 2) return Control->Paint();
  const TRect clip = Target->ClipRect;
  for (const TRect& r : rects) {
    Target->SetClipRect(vcl::Intersect(clip, r));
    if (!Target->ClipIsEmpty()) Control->Paint();
  }
  Target->SetClipRect(clip);
}

void PaintDirect(TControl* Control, TDIB* Target, os::HRGN Region, int32_t Kind) {
  // Region is not passed on because the container's own entries were already cut by what covers
  // them. Rebuild adds this kind only for windowed controls, which makes the cast valid.
  if (Kind == pkWindowed) return PaintRootInto(static_cast<TWinControl*>(Control), Target);
  CallPaint(Control, Target, Region, Kind == pkOverlay);
}

// Entries from the last down to First, area in list coordinates (Target's drawing coordinates).
void PaintEntries(TQuickPaintList& List, TDIB* Target, const TRect& Area, int32_t First = 0) {
  // Nothing painted here may rebuild the list under the walk.
  ++List.LockCount;
  struct TUnlock {
    TQuickPaintList& L;
    // Runs on exceptions too. A Paint that throws would otherwise leave the list locked, and
    // InvalidateRect would no longer narrow what it invalidates.
    ~TUnlock() { --L.LockCount; }
  } unlock{List};
  // The list runs from front to back, so painting from the end puts the background down first.
  for (int32_t i = List.Count - 1; i >= First; --i) {
    const TPaintEntry e = *List[i];
    TRect box = vcl::Intersect(e.Box, Area);
    if (box.IsEmpty()) continue;
    TRgn exact;
    if (e.Region) {
      exact.H = TRgn::CopyOf(e.Region);
      TRgn area(Area);
      os::RECT b{};
      // Both an error and an empty result are at or below NULLREGION, and either way there is
      // nothing to paint.
      if (os::CombineRgn(exact.H, exact.H, area.H, os::RGN_AND) <= os::NULLREGION) continue;
      os::GetRgnBox(exact.H, &b);
      box = FromRECT(b);
      os::OffsetRgn(exact.H, -e.OffsetX, -e.OffsetY);
    }
    // Box and region are in list coordinates, while the control paints in its own. With offset
    // (30, 40), a box of (30, 40)-(80, 60) becomes (0, 0)-(50, 20).
    TOriginShift shift(Target, e.OffsetX, e.OffsetY);
    if (Target->IntersectClipRect(Moved(box, -e.OffsetX, -e.OffsetY)))
      detail::PaintEntryControl(e.Control, Target, exact.H, e.Kind);
  }
}

// A container without a list: its background, then its windowless children by their paint messages.
void PaintWithoutList(TWinControl* Control, os::HDC DC, TDIB* Bitmap, const TRect& Area) {
  const auto intersects = [&](TControl* C) {
    return !IsWindowed(C) && C->Visible() && !vcl::Intersect(Moved(OutsideOf(C), C->Left(), C->Top()), Area).IsEmpty();
  };
  if (Bitmap) {
    CallPaint(Control, Bitmap, 0, false);
  } else if (TQuickControlCanvasEx* canvas = QuickCanvasOf(Control)) {
    const int32_t saved = os::SaveDC(DC);
    // Straight onto the window: children paint what lies beneath them themselves.
    for (int32_t i = 0; i < Control->ControlCount(); ++i)
      if (TControl* c = Control->Controls(i); intersects(c))
        os::ExcludeClipRect(DC, c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height());
    {
      TCanvasBinding binding(canvas, nullptr, DC, false);
      Control->Paint();
    }
    os::RestoreDC(DC, saved);
  }
  // Rising index paints from back to front, the same stacking that Rebuild gets by walking
  // backwards.
  for (int32_t i = 0; i < Control->ControlCount(); ++i) {
    TControl* c = Control->Controls(i);
    if (!intersects(c)) continue;
    if (Bitmap) {
      TOriginShift shift(Bitmap, c->Left(), c->Top());
      if (!Bitmap->IntersectClipRect(OutsideOf(c))) continue;
      if (QuickOf(c)) {
        TDCMapping mapping(Bitmap, 0);
        // A toolkit control receives the bitmap in LParam, next to a device context mapped onto
        // it.
        c->Perform(os::WM_PAINT, mapping.DC(), reinterpret_cast<os::LPARAM>(Bitmap));
      } else {
        CallPaint(c, Bitmap, 0, false);
      }
    } else {
      const int32_t saved = os::SaveDC(DC);
      os::POINT origin{};
      os::GetViewportOrgEx(DC, &origin);
      // The shift is added to the current origin, so nested paints add up. It comes before
      // IntersectClipRect, which reads its rectangle relative to the new origin.
      os::SetViewportOrgEx(DC, origin.x + c->Left(), origin.y + c->Top(), nullptr);
      const TRect outside = OutsideOf(c);
      os::IntersectClipRect(DC, outside.Left, outside.Top, outside.Right, outside.Bottom);
      c->Perform(os::WM_PAINT, DC, 0);
      os::RestoreDC(DC, saved);
    }
  }
}

// Bare pointers that own nothing. ForgetControl has to run before a control is freed, or they
// would dangle.
TControl* RightPressed = nullptr;
TControl* Captured = nullptr;

}  // namespace

// ---- the list

TQuickPaintList::~TQuickPaintList() { Clear(); }

// Entries own their regions, so they are deleted before the count is reset. Rebuild and the
// destructor both rely on this.
void TQuickPaintList::Clear() {
  for (int32_t i = 0; i < Count; ++i)
    if (os::HRGN r = (*this)[i]->Region) os::DeleteObject(r);
  // The blocks stay for the next build.
  SetCount(0);
  if (RootClip) os::DeleteObject(RootClip);
  RootClip = 0;
}

// Background and overlay entries are skipped because they stand for the container itself, not for
// a child. The result points into the list and holds only until the next rebuild.
TPaintEntry* TQuickPaintList::Find(const TControl* Control) const {
  // Compared by address only: the control may be gone.
  for (int32_t i = 0; i < Count; ++i)
    if (TPaintEntry* e = (*this)[i]; e->Control == Control && (e->Kind == pkControl || e->Kind == pkWindowed)) return e;
  return nullptr;
}

void TQuickPaintList::Add(TControl* Control, int32_t X, int32_t Y, int32_t Kind, const TRect& Box, os::HRGN Region) {
  *TBufListOf::Add() = TPaintEntry{Control, X, Y, Box, Region, Kind};
}

// ---- module operations

TControl* FindPaintRoot(TControl* Control, TPoint& Offset) {
  // Unlike ListingRoot, the search begins at the control itself and passes through ordinary
  // windows. If there is no root, the control stands in for it with a zero offset.
  TPoint sum;
  for (TControl* c = Control; c; c = c->Parent()) {
    if (IsRoot(c)) {
      Offset = sum;
      return c;
    }
    sum.X += c->Left(), sum.Y += c->Top();
  }
  Offset = {};
  return Control;
}

void InvalidatePaintList(TControl* Container) {
  if (!Container) return;
  TPoint offset;
  // Only marks the list. The rebuild waits for the next paint or InvalidateRect that needs it, so
  // many changes in a row cost one rebuild.
  if (TQuickPaintList* list = ListOf(FindPaintRoot(Container, offset))) list->Valid = false;
}

void LockPaintList(TWinControl* Form) {
  TPoint offset;
  // The list is created if need be, since the lock count lives in it. Calls nest, and each needs
  // its UnlockPaintList.
  if (TQuickPaintList* list = ListOf(FindPaintRoot(Form, offset), true)) ++list->LockCount;
  Form->DisableAlign();
}

void UnlockPaintList(TWinControl* Form) {
  // Alignment is released while the list is still locked, so an InvalidateRect it causes takes the
  // short path without rebuilding the list for each moved control.
  Form->EnableAlign();
  TPoint offset;
  if (TQuickPaintList* list = ListOf(FindPaintRoot(Form, offset)); list && list->LockCount > 0) --list->LockCount;
}

void RebuildPaintList(TWinControl* Root) {
  const TRect r = OutsideOf(Root);
  TRgn remaining(r);
  Rebuild(Root, 0, remaining.H, r);
}

// R is in the control's coordinates. Through the root's list it is narrowed to the part that
// shows, then passed to the root's window.
void InvalidateRect(TControl* Control, const TRect& R) {
  constexpr os::UINT flags = os::RDW_INVALIDATE | os::RDW_NOCHILDREN;
  TRect r = vcl::Intersect(R, OutsideOf(Control));
  if (r.IsEmpty() || !Control->Visible()) return;
  TPoint offset;
  TWinControl* root = detail::ListingRoot(Control, offset);
  if (!root) {
    // Painted by its own window, or by its parent's.
    auto* window = dynamic_cast<TWinControl*>(Control);
    if (!window) r.Offset(Control->Left(), Control->Top());
    if (!window) window = Control->Parent();
    const os::RECT rect = ToRECT(r);
    if (window && window->HandleAllocated()) os::RedrawWindow(window->Handle(), &rect, 0, flags);
    return;
  }
  if (!root->HandleAllocated()) return;
  r.Offset(offset.X, offset.Y);
  TQuickPaintList* rootList = ListOf(root);
  // Under a lock the list may be stale and must not be rebuilt, so the whole rectangle is
  // invalidated, covered parts included.
  if (!rootList || rootList->LockCount > 0) {
    const os::RECT rect = ToRECT(r);
    os::RedrawWindow(root->Handle(), &rect, 0, flags);
    return;
  }
  if (!rootList->Valid) RebuildPaintList(root);
  // The entry sits in the list of the container that holds the control.
  TWinControl* holder = Control->Parent();
  TQuickPaintList* list = ListOf(holder);
  const TPaintEntry* e = list ? list->Find(Control) : nullptr;
  if (!e) return;
  // The entry's box is in the holder's coordinates and r is in the root's. For a control at (5, 5)
  // in a holder at (100, 50), r (0, 0)-(20, 20) has become (105, 55)-(125, 75). An entry box of
  // (5, 5)-(15, 25) moves to (105, 55)-(115, 75), so only ten columns are redrawn.
  const TPoint at = OffsetIn(holder, root);
  const TRect box = vcl::Intersect(Moved(e->Box, at.X, at.Y), r);
  if (box.IsEmpty()) return;
  if (e->Region) {
    TRgn area(TRgn::CopyOf(e->Region));
    os::OffsetRgn(area.H, at.X, at.Y);
    TRgn cut(r);
    if (os::CombineRgn(area.H, area.H, cut.H, os::RGN_AND) > os::NULLREGION)
      os::RedrawWindow(root->Handle(), nullptr, area.H, flags);
    return;
  }
  const os::RECT rect = ToRECT(box);
  os::RedrawWindow(root->Handle(), &rect, 0, flags);
}

void PaintRootInto(TWinControl* Control, TDIB* Bitmap) {
  if (Destroying(Control)) return;
  if (TQuickPaintList* list = PaintingList(Control)) return PaintEntries(*list, Bitmap, Bitmap->ClipRect);
  PaintWithoutList(Control, 0, Bitmap, Bitmap->ClipRect);
}

void PaintRootMessage(TWinControl* Control, vcl::TMessage& Message) {
  if (Destroying(Control)) return;
  TPoint offset;
  auto dc = static_cast<os::HDC>(Message.WParam);
  // The update area has to be validated, or Windows would keep sending the paint message.
  if (!dc && detail::ListingRoot(Control, offset)) {
    // Its root paints it.
    os::ValidateRect(Control->Handle(), nullptr);
    return;
  }
  os::PAINTSTRUCT ps{};
  TRect area;
  if (!dc) {
    dc = os::BeginPaint(Control->Handle(), &ps);
    area = FromRECT(ps.rcPaint);
  } else {
    os::RECT box{};
    os::GetClipBox(dc, &box);
    area = FromRECT(box);
  }
  if (dc && !area.IsEmpty()) {
    TQuickPaintList* list = IsRoot(Control) ? CurrentList(Control) : nullptr;
    const int32_t saved = os::SaveDC(dc);
    // Keeps the copy from the back buffer off the windows that paint themselves.
    if (list && list->RootClip) os::ExtSelectClipRgn(dc, list->RootClip, os::RGN_AND);
    if (list || (QuickFlagsOf(Control) & qfBuffered)) {
      TTempDIB back(area);
      if (list) {
        PaintEntries(*list, back.DIB, area);
      } else {
        PaintWithoutList(Control, 0, back.DIB, area);
      }
      back.DIB->DrawTo(dc, area.Left, area.Top, area);
    } else {
      PaintWithoutList(Control, dc, nullptr, area);
    }
    os::RestoreDC(dc, saved);
  }
  // Tests the message and not dc, which BeginPaint has filled by now. EndPaint may only follow a
  // BeginPaint made here.
  if (!Message.WParam) os::EndPaint(Control->Handle(), &ps);
}

void detail::PaintEntryControl(TControl* Control, TDIB* Target, os::HRGN Region, int32_t Kind) {
  const int32_t alpha = Control->PaintAlpha;
  // A container's alpha is applied when its entry in the parent's list is painted. Applying it
  // again to its background would fade it twice.
  if (alpha >= 256 || Kind == pkBackground) return PaintDirect(Control, Target, Region, Kind);
  if (alpha <= 0) return;
  const TRect clip = Target->ClipRect;
  if (clip.IsEmpty()) return;
  // What lies beneath, painted over, then mixed back by the control's weight.
  TTempDIB layer(clip);
  Target->CopyTo(layer.DIB, clip.Left, clip.Top, clip);
  PaintDirect(Control, layer.DIB, Region, Kind);
  layer.DIB->BlendTo(Target, clip.Left, clip.Top, clip, alpha);
}

void PaintParentBackground(TControl* Control, TDIB* Bitmap, int32_t X, int32_t Y) {
  TWinControl* parent = Control->Parent();
  if (!parent) return;
  TPoint offset;
  TWinControl* root = detail::ListingRoot(Control, offset);
  TOriginShift at(Bitmap, X, Y);
  if (!Bitmap->IntersectClipRect(OutsideOf(Control))) return;
  TQuickPaintList* rootList = root ? CurrentList(root) : nullptr;
  if (!rootList) {
    // The bitmap is in the control's coordinates here; this moves it to the parent's, in which the
    // parent paints.
    TOriginShift inParent(Bitmap, -Control->Left(), -Control->Top());
    if (QuickOf(parent)) {
      CallPaint(parent, Bitmap, 0, false);
    } else {
      const auto c = static_cast<uint32_t>(vcl::ColorToRGB(parent->Color()));
      // Swaps red and blue from the Windows colour order and sets full alpha: 0x00336699 becomes
      // 0xFF996633.
      Bitmap->FillRect(Bitmap->ClipRect, 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
    }
    return;
  }
  // Each level from the root down: what its list paints beneath the next level.
  std::vector<TControl*> levels{Control};
  for (TControl* c = parent; c != root; c = c->Parent()) levels.push_back(c);
  levels.push_back(root);
  TOriginShift inRoot(Bitmap, -offset.X, -offset.Y);
  // The control is at index 0 and the root is last, so the walk goes from the outermost level
  // inwards, each painting over the one before.
  for (size_t i = levels.size() - 1; i > 0; --i) {
    TQuickPaintList* list = ListOf(levels[i]);
    if (!list) continue;
    const TPoint levelAt = OffsetIn(levels[i], root);
    TOriginShift inLevel(Bitmap, levelAt.X, levelAt.Y);
    // Entries after the next level's own entry lie beneath it. If that entry is at index 2 of 5,
    // painting covers index 4 and then 3. If it has no entry, the whole list is painted.
    int32_t first = 0;
    for (int32_t k = 0; k < list->Count; ++k)
      if ((*list)[k]->Control == levels[i - 1] && (*list)[k]->Kind != pkBackground) first = k + 1;
    PaintEntries(*list, Bitmap, Bitmap->ClipRect, first);
  }
}

void PaintTo(TControl* Control, TDIB* Bitmap, int32_t X, int32_t Y) {
  Control->ControlState.Include(vcl::csPaintCopy);
  // Takes the state flag off again on the early returns and on exceptions as well.
  struct TReset {
    TControl* C;
    ~TReset() { C->ControlState.Exclude(vcl::csPaintCopy); }
  } reset{Control};
  TOriginShift at(Bitmap, X, Y);
  if (!Bitmap->IntersectClipRect(OutsideOf(Control))) return;
  if (auto* windowed = dynamic_cast<TWinControl*>(Control); windowed && QuickCanvasOf(windowed))
    return PaintRootInto(windowed, Bitmap);
  CallPaint(Control, Bitmap, 0, false);
}

void SetPaintAlpha(TControl* Control, int32_t Alpha) {
  const int32_t old = Control->PaintAlpha;
  Control->PaintAlpha = Alpha;
  // Only crossing 256 or 0 can change what the control hides. 256 to 200 and 10 to 0 both cross,
  // while 200 to 100 needs just a repaint.
  const bool crossed = (old >= 256) != (Alpha >= 256) || (old > 0) != (Alpha > 0);
  if (crossed && (Control->ControlStyle.Contains(vcl::csOpaque) || (QuickFlagsOf(Control) & qfBuffered)))
    InvalidatePaintList(Control->Parent());
  Control->Invalidate();
}

void ApplyDisplayMetrics(TWinControl* Form) {
  windows::TDispMetrics* main = windows::MainMetrics;
  if (!main || MetricsOf(Form) == main) return;
  AssignMetrics(Form, main);
  // Sizes are scaled from a base of 96, so at that density there is nothing to do; 144 would
  // enlarge by half.
  if (main->PPI == 96) return;
  LockPaintList(Form);
  try {
    Form->ChangeScale(main->PPI, 96);
  } catch (...) {
    UnlockPaintList(Form);
    throw;
  }
  UnlockPaintList(Form);
}

namespace {
// The bounds fields, to move a child without the invalidation of SetBounds.
struct TBoundsAccess : vcl::TControl {
  // Naming the protected fields through a derived class makes them reachable, and the resulting
  // member pointers work on any TControl. No object of this type is ever needed.
  static constexpr int32_t vcl::TControl::*Left = &TBoundsAccess::FLeft;
  static constexpr int32_t vcl::TControl::*Top = &TBoundsAccess::FTop;
};
}  // namespace

void MoveChildren(TWinControl* Container, int32_t DX, int32_t DY, os::UINT Flags) {
  bool moved = false;
  os::HDWP batch = 0;
  for (int32_t i = 0; i < Container->ControlCount(); ++i) {
    TControl* c = Container->Controls(i);
    // Aligned children are left to Realign at the end, which places them by their alignment.
    if ((QuickFlagsOf(c) & qfNoScroll) || c->Align() != vcl::alNone) continue;
    moved = true;
    auto* w = dynamic_cast<TWinControl*>(c);
    if (!w || !w->HandleAllocated()) {
      c->*TBoundsAccess::Left += DX;
      c->*TBoundsAccess::Top += DY;
      continue;
    }
    if (!batch) batch = os::BeginDeferWindowPos(Container->ControlCount());
    // Children that the root paints need no redraw by the system when their windows move.
    const os::UINT flags = QuickOf(w) && !IsRoot(w) ? Flags | os::SWP_NOREDRAW : Flags;
    // The call may return a different handle, which has to replace the old one for the next child
    // and for EndDeferWindowPos.
    if (batch)
      batch = os::DeferWindowPos(batch, w->Handle(), 0, w->Left() + DX, w->Top() + DY, w->Width(), w->Height(), flags);
  }
  if (batch) os::EndDeferWindowPos(batch);
  if (!moved) return;
  Container->Realign();
  // Entries store offsets and boxes, so they are out of date once a child has moved.
  InvalidatePaintList(Container);
}

void BeginCapture(TControl* Control) {
  if (vcl::GetCaptureControl() != Control) vcl::SetCaptureControl(Control);
  Captured = Control;
}

void EndCapture(TControl* Control) {
  if (!Control || Captured != Control) return;
  // Cleared before the capture is released, so a nested EndCapture for the same control returns at
  // once. The capture is released only if this control still holds it.
  Captured = nullptr;
  if (vcl::GetCaptureControl() == Control) vcl::SetCaptureControl(nullptr);
}

TControl* LastRightPressed() { return RightPressed; }

void detail::SetLastRightPressed(TControl* Control) { RightPressed = Control; }

void detail::ForgetControl(TControl* Control) {
  if (RightPressed == Control) RightPressed = nullptr;
  if (Captured == Control) Captured = nullptr;
}

}  // namespace controls
