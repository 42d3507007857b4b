#pragma once
// Buttons and check boxes: selectors of the range 0..1 whose value is the button's Down state.
// TCustomQuickBtn carries the press and toggle logic, hover, accelerators, touch, the FX
// animation between the normal and the pressed or hovered look, the popup menu opened from the
// button, glyph strips and the painting of frame, glyph and caption. TQuickBtn publishes it as
// a push or toggle button, TQuickCheckBox as a check box, TVectorCheckBox draws a vector check.
#include <cstdint>

#include "controls/CommonQuickControls.h"
#include "graphics/DIBmp.h"
#include "graphics/Primitives.h"
#include "vcl/Menus.h"

namespace controls {

using graphics::TBtnCornerStyle;
using graphics::TBtnFrameStyle;
using graphics::TQuickBorderStyle;

// The FX amount that means the full effect.
constexpr int32_t FXFull = 12288;

enum TFXType { FX_None, FX_Blend, FX_Color, FX_HRasterBlend };
// TFXWhen and TFXBlink come with the knobs (CommonQuickControls).
enum TTextAlign {
  ttaTopLeft,
  ttaTop,
  ttaTopRight,
  ttaRight,
  ttaBottomRight,
  ttaBottom,
  ttaBottomLeft,
  ttaLeft,
  ttaCenter,
  ttaBitmapLeft,
  ttaBitmapRight,
  ttaBitmapTop,
  ttaBitmapBottom
};
enum TPopupAlign { Popup_Right, Popup_Bottom, Popup_Normal, Popup_Left, Popup_Top };

enum TTransBtnOption {
  tbDirectClick,
  tbNoRelease,
  tbNoLostFocus,
  tbShowPressed,
  tbShowDisabled,
  tbOnOver,
  tbHasDownGlyph,
  tbHasDisabledGlyph,
  tbHasOnOverGlyph,
  tbAutoOnOverGlyph,
  tbAutoDisabledGlyph,
  tbAutoSize,
  tbBorder,
  tbFocusParent,
  tbTransparent,
  tbOwnPopupProp,
  tbFlatCornersOnPopup,
  tbHiddenAnim,
  tbDownArrow,
  tbHighlight,
  tbCanEdit,
  tbSplitList,
  tbGlyphFromValue,
  tbNoText,
  tbLeftPopupAlign,
  tbTextFillWidth,
  tbTextCenterUpper,
  tbTextCenterGlyph,
  tbTextMidEllipsis,
  tbNoAutoMargins,
  tbTrashGlyph,
  tbLightenCaption
};
using TTransBtnOptions = vcl::TSet<TTransBtnOption>;
enum TTransBtnOption2 { tbStayDown, tbSorted, tbNoTree, tbKeepStateOnPopup };
using TTransBtnOptions2 = vcl::TSet<TTransBtnOption2>;

enum TQuickBorderStyleExFlag {
  bsxSingle,
  bsxDouble,
  bsxDoubleAlt,
  bsxDoubleOutline,
  bsxRoom,
  bsxOpaque,
  bsxColor,
  bsxMiter,
  bsxBlackFill,
  bsxGradient,
  bsxOldRaised,
  bsxOldFlat,
  bsxOldRounded
};
using TQuickBorderStyleEx = vcl::TSet<TQuickBorderStyleExFlag>;

enum TVectorCheckBoxCheckStyle {
  VCS_RoundLed,
  VCS_RoundLed2,
  VCS_Flat,
  VCS_FlatRound,
  VCS_RectangleLed,
  VCS_RectangleLedVert,
  VCS_Harmor,
  VCS_RoundLed3
};

extern const vcl::TEnumInfo FXTypeInfo, TextAlignInfo, PopupAlignInfo, TransBtnOptionInfo, TransBtnOption2Info,
    BorderStyleExInfo, BorderStyleInfo, FrameStyleInfo, CornerStyleInfo, CheckStyleInfo;

// The border of BorderStyleEx: 1 with bsxSingle, 2 with a double kind, else 0.
int32_t BorderWidthOf(TQuickBorderStyleEx Border);
// BorderStyle through its table; values outside it read as bsUnknown.
TQuickBorderStyleEx BorderStyleExOf(TQuickBorderStyle Style);
TQuickBorderStyle BorderStyleOf(TQuickBorderStyleEx Border);

// VCL colours: b + (a − b) × w per channel, clamped; lightened or darkened by N per channel.
vcl::TColor MixColor(vcl::TColor A, vcl::TColor B, float W);
vcl::TColor LightenColor(vcl::TColor C, int32_t N);

// The arrow glyph of the down-arrow buttons and scroll-bar arrows: Stroke is the stroke
// parameter (0: filled with straight back edge), Angle the direction (3π/2 points down).
void DrawArrowGlyph(graphics::TDIB* Surface, uint32_t Color, float Size, float WidthFactor, bool Filled, float Stroke,
                    float X, float Y, float Angle, bool Snapped, int32_t Alpha = 256);

class TCustomQuickBtn;
using TBeforePopupEvent = vcl::TMethodEvent<void(vcl::TObject* Sender, vcl::TPoint& P)>;
using TGetTextEvent = vcl::TMethodEvent<void(vcl::TObject* Sender, int32_t ThisValue, vcl::String& ThisText)>;

// Where the quick popup menu module plugs in: it shows Menu for Button at a screen point
// and returns when the menu has closed; false leaves the menu to its own Popup.
struct TButtonPopupRequest {
  TCustomQuickBtn* Button;
  vcl::TPopupMenu* Menu;
  vcl::TPoint ScreenPos;
  TPopupAlign Align;
  int32_t MinWidth;  // 0: none
  bool TrackLeft;    // the menu tracks the left button
  bool OwnColors;    // tbOwnPopupProp: colours from ButtonPopupColors
};
extern bool (*QuickPopupShow)(const TButtonPopupRequest& Request);
struct TButtonPopupColors {
  vcl::TColor Text, Background;
  int32_t DisabledOpacity;  // 0: the menu's own
};
TButtonPopupColors ButtonPopupColors(TCustomQuickBtn* Button);

class TCustomQuickBtn : public TCustomSelector {
  VCL_DECLARE_CLASS

 public:
  explicit TCustomQuickBtn(vcl::TComponent* AOwner);
  ~TCustomQuickBtn() override;

  vcl::TNotifyEvent OnPaint;
  vcl::TNotifyEvent OnPaintCaption;
  TBeforePopupEvent BeforePopup;
  TGetTextEvent OnGetText;

  // Virtual operations introduced here, in order.
  virtual void SetDown(bool Flag);
  // Draws the glyph into R (the glyph box).
  virtual void PaintContent(const vcl::TRect& R);

  void SetValueEx(int32_t V, bool Notify) override;
  void SetHighVisibility(THighVisibilityMode Mode) override;

  // Used by other modules.
  void StartFX(bool Target, bool OneShot);
  void SetDownNow(bool Flag);
  void ShowButtonPopup(vcl::TPopupMenu* Menu, TPopupAlign Align, uint32_t Flags);
  // One animation frame; false when everything reached its end.
  bool FXStep();
  // A touch contact's event (TOUCHEVENTF_DOWN, _MOVE or _UP) at a client point.
  void TouchContact(uint32_t Event, vcl::TPoint P);

  bool Down() const { return FDown; }
  void SetDownProp(bool Flag) { SetDown(Flag); }
  bool StayDown() const { return FOptions2.Contains(tbStayDown); }
  void SetStayDown(bool Value);
  TTransBtnOptions Options() const { return FOptions; }
  void SetOptions(TTransBtnOptions Value);
  TTransBtnOptions2 Options2() const { return FOptions2; }
  void SetOptions2(TTransBtnOptions2 Value) { FOptions2 = Value; }
  TBtnFrameStyle Style() const { return FStyle; }
  void SetStyle(TBtnFrameStyle Value);
  int32_t Spacing() const { return FSpacing; }
  void SetSpacing(int32_t Value);
  TTextAlign TextAlign() const { return FTextAlign; }
  void SetTextAlign(TTextAlign Value);
  vcl::TColor ExtraColor() const { return FExtraColor; }
  void SetExtraColor(vcl::TColor Value);
  uint8_t AccelKey() const { return FAccelKey; }
  void SetAccelKey(uint8_t Value) { FAccelKey = Value; }
  TQuickBorderStyleEx BorderStyleEx() const { return FBorderStyleEx; }
  void SetBorderStyleEx(TQuickBorderStyleEx Value);
  TQuickBorderStyle BorderStyle() const { return BorderStyleOf(FBorderStyleEx); }
  void SetBorderStyle(TQuickBorderStyle Value) { SetBorderStyleEx(BorderStyleExOf(Value)); }
  TFXType FXType() const { return FFXType; }
  void SetFXType(TFXType Value);
  TFXWhen FXWhen() const { return FFXWhen; }
  void SetFXWhen(TFXWhen Value) { FFXWhen = Value; }
  TFXBlink FXBlink() const { return FFXBlink; }
  void SetFXBlink(TFXBlink Value) { FFXBlink = Value; }
  int32_t FXAttack() const { return FFXAttack; }
  void SetFXAttack(int32_t Value) { FFXAttack = ClampSpeed(Value); }
  int32_t FXRelease() const { return FFXRelease; }
  void SetFXRelease(int32_t Value) { FFXRelease = ClampSpeed(Value); }
  int32_t FXAmount() const { return FFXAmount; }
  // Shows the effect at an amount without animating (previews and snapshots).
  void SetFXAmount(int32_t Value);
  bool FXTarget() const { return FFXTarget; }
  TBtnCornerStyle Corner(int32_t Index) const { return FCorners[Index]; }
  void SetCorner(int32_t Index, TBtnCornerStyle Value);
  TBtnCornerStyle TopLeftCorner() const { return FCorners[0]; }
  TBtnCornerStyle TopRightCorner() const { return FCorners[1]; }
  TBtnCornerStyle BottomRightCorner() const { return FCorners[2]; }
  TBtnCornerStyle BottomLeftCorner() const { return FCorners[3]; }
  void SetTopLeftCorner(TBtnCornerStyle V) { SetCorner(0, V); }
  void SetTopRightCorner(TBtnCornerStyle V) { SetCorner(1, V); }
  void SetBottomRightCorner(TBtnCornerStyle V) { SetCorner(2, V); }
  void SetBottomLeftCorner(TBtnCornerStyle V) { SetCorner(3, V); }
  // Reads as the top-left corner.
  TBtnCornerStyle AllCorners() const { return FCorners[0]; }
  void SetAllCorners(TBtnCornerStyle Value);
  TPopupAlign PopupAlign() const { return FPopupAlign; }
  void SetPopupAlign(TPopupAlign Value) { FPopupAlign = Value; }
  vcl::TMouseButton PopupButton() const { return FPopupButton; }
  void SetPopupButton(vcl::TMouseButton Value) { FPopupButton = Value; }
  bool PopupEnabled() const { return FPopupEnabled; }
  void SetPopupEnabled(bool Value) { FPopupEnabled = Value; }
  bool Hot() const { return FHot; }
  bool Shrunk() const { return FShrunk; }
  bool ShowDisabled() const { return FOptions.Contains(tbShowDisabled); }
  void SetShowDisabled(bool Value);

  // The glyph strip, made on first access; the shared strip of BmpList when there is one.
  graphics::TDIBmp* Glyph();
  graphics::TDIBmp* GlyphIfAny() const;
  void SetGlyph(graphics::TDIBmp* Value);
  graphics::TDIBmpList* BmpList() const { return FBmpList; }
  void SetBmpList(graphics::TDIBmpList* Value);
  int32_t NumGlyphs() const;
  void SetNumGlyphs(int32_t Value);
  int32_t ILIndex() const { return FILIndex; }
  void SetILIndex(int32_t Value);
  TCustomQuickBtn* SourceButton() const { return FSourceButton; }
  void SetSourceButton(TCustomQuickBtn* Value) { FSourceButton = Value; }
  int32_t GlyphWidth() const { return FGlyphWidth; }
  int32_t GlyphHeight() const { return FGlyphHeight; }
  // The strip cell drawn for the present state (disabled, down, hot, normal).
  int32_t StateCell() const;
  int32_t DownCellOffset() const { return FDownOffset; }
  int32_t DisabledCellOffset() const { return FDisabledOffset; }
  int32_t HoverCellOffset() const { return FHoverOffset; }

  // The look: the amount of the effect (0..1), the frame descriptor and the caption colour.
  float EffectAmount() const;
  graphics::TFrameDesc FrameDesc(const graphics::TFloatRect& R) const;
  vcl::TColor CaptionFontColor() const;
  vcl::TColor CaptionColor() const;
  // The arrow bounce and the flash (0..1, decaying).
  float ArrowBounce() const { return FArrowBounce; }
  float Flash() const { return FFlash; }

  void Paint() override;
  void Loaded() override;
  void ChangeScale(int32_t M, int32_t D) override;
  void Dispatch(vcl::TMessage& Message) override;
  void Click() override;
  void DoTouch() override;
  bool HandlesTouch() const override { return true; }

 protected:
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(vcl::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
  // TQuickBtn and TQuickCheckBox copy Down into the value and produce the caption.
  void MirrorDown();
  // The box the glyph takes (its size at the control's PPI; the check size of vector checks).
  virtual vcl::TPoint GlyphBoxSize();
  // Whether a loaded glyph bitmap is kept: not under a vector frame, nor where a check is drawn.
  virtual bool KeepsGlyph() const;
  void UpdateGlyphCells();
  bool CanAnimate() const;
  void SetHot(bool Flag);

  bool FMirrorsValue = false;

 private:
  static int32_t ClampSpeed(int32_t V) { return V < 1 ? 1 : (V > FXFull ? FXFull : V); }
  bool PressedByTouch(vcl::TShiftState Shift) const;
  void TouchPulse();
  void AccelChar(vcl::TMessage& Message);
  bool PreciseHit(int32_t X, int32_t Y);
  void ApplyAutoSize();
  void ShrinkToGlyph();
  void PaintFace();
  void PaintCaption(const vcl::TRect& R, vcl::TColor Color, int32_t Alpha, double Offset = 0);

  int32_t FSpacing = 2;
  vcl::TColor FExtraColor = vcl::clBlack;
  graphics::TDIBmp* FGlyph = nullptr;
  vcl::TRef<graphics::TDIBmpList> FBmpList{this};
  vcl::TRef<TCustomQuickBtn> FSourceButton{this};
  int32_t FGlyphWidth = 0, FGlyphHeight = 0;
  int32_t FILIndex = 0;
  int32_t FDownOffset = 0, FDisabledOffset = 0, FHoverOffset = 0;
  float FArrowBounce = 0;
  float FFlash = 0;
  int32_t FFXAttack = 85, FFXRelease = 64;
  int32_t FFXAmount = 0;
  bool FFXTarget = false;
  TFXType FFXType = FX_None;
  TFXWhen FFXWhen = FX_OnPress;
  TFXBlink FFXBlink = FX_NoBlink;
  TBtnCornerStyle FCorners[4] = {};
  TBtnFrameStyle FStyle = graphics::FS_Bitmap;
  TTextAlign FTextAlign = ttaCenter;
  TTransBtnOptions FOptions{tbHasDownGlyph, tbAutoSize};
  TTransBtnOptions2 FOptions2{tbStayDown};
  TQuickBorderStyleEx FBorderStyleEx{bsxDouble};
  uint8_t FPressState = 2;
  bool FDown = false;
  uint8_t FAccelKey = 255;
  bool FHot = false;
  bool FOneShot = false;
  bool FShrunk = false;
  TPopupAlign FPopupAlign = Popup_Right;
  vcl::TMouseButton FPopupButton = vcl::mbRight;
  bool FPopupEnabled = true;
  bool FInPopup = false;
};

class TQuickBtn : public TCustomQuickBtn {
  VCL_DECLARE_CLASS

 public:
  explicit TQuickBtn(vcl::TComponent* AOwner);
};

class TQuickCheckBox : public TCustomQuickBtn {
  VCL_DECLARE_CLASS

 public:
  explicit TQuickCheckBox(vcl::TComponent* AOwner);
  bool Checked() const { return Down(); }
  void SetChecked(bool Value) { SetDown(Value); }
};

class TVectorCheckBox : public TQuickCheckBox {
  VCL_DECLARE_CLASS

 public:
  explicit TVectorCheckBox(vcl::TComponent* AOwner);

  void PaintContent(const vcl::TRect& R) override;
  void ChangeScale(int32_t M, int32_t D) override;

  int32_t CheckSize() const { return FCheckSize; }
  void SetCheckSize(int32_t Value);
  TVectorCheckBoxCheckStyle CheckStyle() const { return FCheckStyle; }
  void SetCheckStyle(TVectorCheckBoxCheckStyle Value);
  vcl::TColor CheckOffColor() const { return FCheckOffColor; }
  void SetCheckOffColor(vcl::TColor Value);
  vcl::TColor CheckOnColor() const { return FCheckOnColor; }
  void SetCheckOnColor(vcl::TColor Value);
  vcl::TColor CheckGlossColor() const { return FCheckGlossColor; }
  void SetCheckGlossColor(vcl::TColor Value);
  // The check's side in pixels.
  int32_t EffectiveCheckSize();

 protected:
  vcl::TPoint GlyphBoxSize() override;
  bool KeepsGlyph() const override { return false; }

 private:
  int32_t FCheckSize = 0;
  TVectorCheckBoxCheckStyle FCheckStyle = VCS_RoundLed;
  vcl::TColor FCheckOffColor = 4933697;
  vcl::TColor FCheckOnColor = 2642152;
  vcl::TColor FCheckGlossColor = 14745599;
};

}  // namespace controls
