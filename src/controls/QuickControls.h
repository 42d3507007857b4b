#pragma once
// The toolkit's base controls: a windowless and a windowed base, the canvas extension that
// carries the bitmap a control paints into, the QuickFlags word that decides how a control
// is painted and hit, and the paint list through which a paint root paints its whole tree
// into one pooled back buffer, hiding what opaque controls cover.
//
// Coordinates: a paint list holds entries in its container's coordinates; a nested windowed
// toolkit container keeps its own list in its own coordinates and appears in its parent's
// list as one pkWindowed entry. WM_PAINT sent to a windowless toolkit control carries the
// device context in wParam and, when painting into a bitmap, the TDIB in lParam.
#include <cstdint>
#include <vector>

#include "graphics/DIBmp.h"
#include "graphics/QuickFont.h"
#include "graphics/QuickLists.h"
#include "os/Region.h"
#include "vcl/Controls.h"
#include "vcl/TypInfo.h"
#include "windows/QuickDispMetrics.h"

namespace controls {

using vcl::TControl;
using vcl::TRect;
using vcl::TWinControl;

// ---- QuickFlags
constexpr uint32_t qfBuffered = 0x1;          // paints through a temporary bitmap (NoFlicker)
constexpr uint32_t qfClipRects = 0x2;         // Paint once per rectangle of a complex clip
constexpr uint32_t qfNoCanvasHandle = 0x4;    // draws only into the bitmap
constexpr uint32_t qfTransparent = 0x8;       // the parent paints beneath first (Transparent)
constexpr uint32_t qfPaintRoot = 0x10;        // owns a paint list and paints its subtree
constexpr uint32_t qfNotListed = 0x20;        // left out of the parent's list; no background entry
constexpr uint32_t qfOverlay = 0x40;          // an extra entry painted above all children
constexpr uint32_t qfEraseBackground = 0x80;  // windowed: the system erase runs
constexpr uint32_t qfSolid = 0x200;           // hit by the mouse
constexpr uint32_t qfTouchTarget = 0x400;     // takes part in touch hit testing
constexpr uint32_t qfPreciseHitTest = 0x800;  // the control's own shape decides hits
constexpr uint32_t qfNoScroll = 0x1000;       // not moved when the parent scrolls
constexpr uint32_t qfHotMargins = 0x2000;     // the hot rectangle includes Margins
constexpr uint32_t qfNoFocusOnShow = 0x4000;  // forms only
constexpr uint32_t qfGraphicDefault = qfSolid | qfTouchTarget;
constexpr uint32_t qfWindowedDefault = qfSolid;

// ---- paint entries
constexpr int32_t pkControl = 0, pkWindowed = 1, pkBackground = 2, pkOverlay = 14;

struct TPaintEntry {
  TControl* Control;
  int32_t OffsetX, OffsetY;  // the control's origin in list coordinates
  TRect Box;                 // bounding box of what this entry paints
  os::HRGN Region;           // the exact area when it is complex; owned by the list
  int32_t Kind;
};

class TQuickPaintList : public graphics::TBufListOf<TPaintEntry> {
 public:
  TQuickPaintList() : TBufListOf(true) {}
  ~TQuickPaintList() override;

  bool Valid = false;     // matches the current tree
  int32_t LockCount = 0;  // above 0: not rebuilt on invalidation
  os::HRGN RootClip = 0;  // owned

  // Deletes every entry's region and the root clip.
  void Clear();
  // The entry of a control: its pkWindowed entry for a windowed control, else pkControl.
  TPaintEntry* Find(const TControl* Control) const;
  void Add(TControl* Control, int32_t X, int32_t Y, int32_t Kind, const TRect& Box, os::HRGN Region);
};

// Bit 0 of TQuickControlCanvasEx::PaintFlags: the container's overlay pass runs.
constexpr uint8_t pfOverlayPass = 1;

class TQuickControlCanvasEx : public vcl::TControlCanvas {
 public:
  explicit TQuickControlCanvasEx(TControl* AControl);
  ~TQuickControlCanvasEx() override;

  graphics::TDIB* DIB = nullptr;  // set only while a paint runs
  uint32_t QuickFlags = 0;        // the control's
  windows::TDispMetrics* Metrics;
  uint8_t PaintFlags = 0;

  // Created on first request.
  TQuickPaintList* PaintList();
  TQuickPaintList* PaintListIfAny() const { return FPaintList; }

 private:
  TQuickPaintList* FPaintList = nullptr;
};

// What the paint machinery asks of every toolkit control (the bases here and the forms).
class IQuickControl {
 public:
  virtual uint32_t QuickFlags() const = 0;
  virtual void SetQuickFlags(uint32_t Value) = 0;
  // Null for windowed controls that paint no list of their own.
  virtual TQuickControlCanvasEx* QuickCanvas() const = 0;
  // True for controls that take touch themselves: mouse messages made from touch are theirs to ignore.
  virtual bool HandlesTouch() const { return false; }

 protected:
  ~IQuickControl() = default;
};

// The mouse message being handled was made by the system from touch input (pen input stays
// the mouse's, marked ssPen).
bool MouseFromTouch();

IQuickControl* QuickOf(const TControl* Control);
uint32_t QuickFlagsOf(const TControl* Control);  // 0 for other controls
TQuickControlCanvasEx* QuickCanvasOf(const TControl* Control);
// The control's metrics: its canvas extension's, else its nearest toolkit parent's, else DefaultMetrics.
windows::TDispMetrics* MetricsOf(const TControl* Control);
// Gives Metrics to the control's canvas extension and those of all its descendants.
void AssignMetrics(TControl* Control, windows::TDispMetrics* Metrics);

// ---- the disabled fade: 0 shown normally, 1 fully disabled, negative returning from |p|
// One frame; false when the fade has ended.
bool DisabledFadeFrame(float& Amount, double Factor300, double Factor600);
int32_t DisabledFadeAlpha(float Amount);  // 256 − round(|p| × 156)

// Set by the popup-menu module: what an open quick popup menu makes of the gesture
// notification of Control (it closes a menu that allows clicks outside itself and passes).
enum TGestureNotifyAnswer { gnPass, gnBlock };
extern TGestureNotifyAnswer (*QuickPopupGestureCheck)(TWinControl* Control);

class TQuickGraphicControl : public vcl::TControl, public IQuickControl {
  VCL_DECLARE_CLASS

 public:
  explicit TQuickGraphicControl(vcl::TComponent* AOwner);
  ~TQuickGraphicControl() override;

  uint32_t QuickFlags() const override { return FQuickFlags; }
  void SetQuickFlags(uint32_t Value) override;
  TQuickControlCanvasEx* QuickCanvas() const override { return FCanvas; }
  TQuickControlCanvasEx* Canvas() const { return FCanvas; }
  windows::TDispMetrics* Metrics() const { return FCanvas->Metrics; }

  // Virtual operations of the toolkit, in order.
  virtual void UpdateHotRect();
  virtual void SetQuickFont(graphics::TQuickFont* Font);
  virtual bool DisabledFadeStep();

  graphics::TQuickFont* QuickFont();  // made on first use
  bool HasQuickFont() const { return FQuickFont != nullptr; }
  float DisabledFade() const { return FDisabledFade; }
  const TRect& HotRect() const { return FHotRect; }
  void SetHotRect(const TRect& R) { FHotRect = R; }

  // Flag properties.
  bool NoScroll() const { return FQuickFlags & qfNoScroll; }
  void SetNoScroll(bool Value) { SetFlag(qfNoScroll, Value); }
  bool Transparent() const { return FQuickFlags & qfTransparent; }
  void SetTransparent(bool Value) { SetFlag(qfTransparent, Value); }
  bool NoFlicker() const { return FQuickFlags & qfBuffered; }
  void SetNoFlicker(bool Value) { SetFlag(qfBuffered, Value); }
  bool Solid() const { return FQuickFlags & qfSolid; }
  void SetSolid(bool Value) { SetFlag(qfSolid, Value); }
  bool PreciseHitTest() const { return FQuickFlags & qfPreciseHitTest; }
  void SetPreciseHitTest(bool Value) { SetFlag(qfPreciseHitTest, Value); }
  bool HotMargins() const { return FQuickFlags & qfHotMargins; }
  void SetHotMargins(bool Value);

  TRect GetClientRect() const override { return FHotRect; }
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  void SetParent(TWinControl* AParent) override;
  void SetZOrder(bool TopMost) override;
  void Invalidate() override;
  void ChangeScale(int32_t M, int32_t D) override;
  void Dispatch(vcl::TMessage& Message) override;
  void Loaded() override;
  void Paint() override {}

 protected:
  void SetFlag(uint32_t Flag, bool Value) { SetQuickFlags(Value ? FQuickFlags | Flag : FQuickFlags & ~Flag); }
  // WM_PAINT from a parent that is no paint root.
  void PaintMessage(vcl::TMessage& Message);

 private:
  void QuickFontChanged(vcl::TObject* Sender);
  void StartDisabledFade();

  uint32_t FQuickFlags = qfGraphicDefault;
  float FDisabledFade = 0;
  TRect FHotRect;
  graphics::TQuickFont* FQuickFont = nullptr;
  TQuickControlCanvasEx* FCanvas;
};

class TQuickWinControl : public vcl::TWinControl, public IQuickControl {
  VCL_DECLARE_CLASS

 public:
  explicit TQuickWinControl(vcl::TComponent* AOwner);
  ~TQuickWinControl() override;

  uint32_t QuickFlags() const override { return FQuickFlags; }
  TQuickControlCanvasEx* QuickCanvas() const override { return nullptr; }

  // Virtual operations of the toolkit, in order.
  void SetQuickFlags(uint32_t Value) override;
  virtual void UpdateWindowStyle();
  virtual void SetQuickFont(graphics::TQuickFont* Font);

  graphics::TQuickFont* QuickFont();  // made on first use
  bool HasQuickFont() const { return FQuickFont != nullptr; }

  bool NoScroll() const { return FQuickFlags & qfNoScroll; }
  void SetNoScroll(bool Value) { SetFlag(qfNoScroll, Value); }
  bool Transparent() const { return FQuickFlags & qfTransparent; }
  void SetTransparent(bool Value) { SetFlag(qfTransparent, Value); }
  bool NoFlicker() const { return FQuickFlags & qfBuffered; }
  void SetNoFlicker(bool Value) { SetFlag(qfBuffered, Value); }
  bool Solid() const { return FQuickFlags & qfSolid; }
  void SetSolid(bool Value) { SetFlag(qfSolid, Value); }
  bool PreciseHitTest() const { return FQuickFlags & qfPreciseHitTest; }
  void SetPreciseHitTest(bool Value) { SetFlag(qfPreciseHitTest, Value); }
  bool HotMargins() const { return FQuickFlags & qfHotMargins; }
  void SetHotMargins(bool Value) { SetFlag(qfHotMargins, Value); }

  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  void SetParent(TWinControl* AParent) override;
  void SetZOrder(bool TopMost) override;
  void Invalidate() override;
  void Update() override;
  void ChangeScale(int32_t M, int32_t D) override;
  void Dispatch(vcl::TMessage& Message) override;
  void Loaded() override;

 protected:
  void SetFlag(uint32_t Flag, bool Value) { SetQuickFlags(Value ? FQuickFlags | Flag : FQuickFlags & ~Flag); }
  void StoreQuickFlags(uint32_t Value);
  void CreateParams(vcl::TCreateParams& Params) override;
  void CreateWnd() override;

 private:
  void QuickFontChanged(vcl::TObject* Sender);

  uint32_t FQuickFlags = qfWindowedDefault;
  graphics::TQuickFont* FQuickFont = nullptr;
};

class TQuickCustomControl : public TQuickWinControl {
  VCL_DECLARE_CLASS

 public:
  explicit TQuickCustomControl(vcl::TComponent* AOwner);
  ~TQuickCustomControl() override;

  TQuickControlCanvasEx* QuickCanvas() const override { return FCanvas; }
  TQuickControlCanvasEx* Canvas() const { return FCanvas; }
  windows::TDispMetrics* Metrics() const { return FCanvas->Metrics; }
  float DisabledFade() const { return FDisabledFade; }

  void SetQuickFlags(uint32_t Value) override;
  virtual bool DisabledFadeStep();

  void Dispatch(vcl::TMessage& Message) override;
  // The container's own background (and, in the overlay pass, what lies above its children).
  void Paint() override {}

 private:
  void StartDisabledFade();
  void TouchHitTest(vcl::TMessage& Message);

  float FDisabledFade = 0;
  TQuickControlCanvasEx* FCanvas;
};

// File names dropped on the control and the client point of the drop.
using TDropFilesProc = void (*)(void* Data, const std::vector<vcl::String>& Files, vcl::TPoint Point);

class TExtraQuickCustomControl : public TQuickCustomControl {
  VCL_DECLARE_CLASS

 public:
  using TQuickCustomControl::TQuickCustomControl;
  // The control takes files dropped on its window from other programs.
  bool DropFiles() const { return FDropFiles; }
  void SetDropFiles(bool Value);
  TDropFilesProc OnDropFiles = nullptr;
  void* DropFilesData = nullptr;
  // Delivers a drop to the callback while DropFiles is on; true when it was taken.
  bool DoDropFiles(const std::vector<vcl::String>& Files, vcl::TPoint Point);

 protected:
  void CreateWnd() override;
  void Dispatch(vcl::TMessage& Message) override;

 private:
  bool FDropFiles = false;
};

// ---- module operations
// The nearest control with qfPaintRoot from Control upwards, Offset its origin in the
// root's coordinates; Control itself when none is.
TControl* FindPaintRoot(TControl* Control, vcl::TPoint& Offset);
// Marks the list of the container's paint root stale.
void InvalidatePaintList(TControl* Container);
void LockPaintList(TWinControl* Form);
void UnlockPaintList(TWinControl* Form);
// R in the control's coordinates, invalidated as far as the control is visible.
void InvalidateRect(TControl* Control, const TRect& R);
// Rebuilds the list of a paint root from its tree.
void RebuildPaintList(TWinControl* Root);
// The paint-root procedure for WM_PAINT of a windowed toolkit control or form.
void PaintRootMessage(TWinControl* Control, vcl::TMessage& Message);
// The same into a bitmap whose origin is the control's and whose clip is the area to paint.
void PaintRootInto(TWinControl* Control, graphics::TDIB* Bitmap);
// What lies beneath the control in its paint root, into Bitmap with the control's origin at (X, Y).
void PaintParentBackground(TControl* Control, graphics::TDIB* Bitmap, int32_t X, int32_t Y);
// The control alone (a windowed one with its children), with csPaintCopy set.
void PaintTo(TControl* Control, graphics::TDIB* Bitmap, int32_t X, int32_t Y);
void SetPaintAlpha(TControl* Control, int32_t Alpha);
void ApplyDisplayMetrics(TWinControl* Form);
// Moves the children that neither scroll-lock nor align by (DX, DY); windowed ones in one batch.
void MoveChildren(TWinControl* Container, int32_t DX, int32_t DY, os::UINT Flags);
void BeginCapture(TControl* Control);
void EndCapture(TControl* Control);
// The control a right button last went down on (null once it is gone).
TControl* LastRightPressed();

// The flag properties of the bases, for the property tables of derived classes that
// declare other defaults.
template <class C>
void PublishQuickFlags(vcl::TClassBuilder<C>& Builder, bool Transparent = false, bool NoFlicker = false,
                       bool Solid = true) {
  Builder.Bool("NoScroll", &C::NoScroll, &C::SetNoScroll, false)
      .Bool("Transparent", &C::Transparent, &C::SetTransparent, Transparent)
      .Bool("NoFlicker", &C::NoFlicker, &C::SetNoFlicker, NoFlicker)
      .Bool("Solid", &C::Solid, &C::SetSolid, Solid)
      .Bool("PreciseHitTest", &C::PreciseHitTest, &C::SetPreciseHitTest, false)
      .Bool("HotMargins", &C::HotMargins, &C::SetHotMargins, false);
}

}  // namespace controls
