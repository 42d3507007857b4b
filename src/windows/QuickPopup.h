#pragma once
// The system's popup menus: framework menu items shown in custom-drawn, translucent and
// animated windows of their own, one per open level, with columns, sections, glyph marks,
// shortcuts, submenus after a hover delay, keyboard, mouse, wheel, touch and host navigation.
// Popup runs a modal loop of its own; the chosen item's click arrives after the menu closed,
// through the framework's menu commands.
#include <cstdint>
#include <memory>
#include <vector>

#include "controls/MyTransBtn.h"
#include "graphics/QuickFont.h"
#include "vcl/Menus.h"
#include "windows/QuickScroller.h"
#include "windows/WPControl.h"

namespace windows {

class TQuickTimer;
class TQuickPopupMenu;
class TQuickPopupMenuWindow;

// ---- the look of a menu window

class TQuickMenuProp {
 public:
  TQuickMenuProp();
  ~TQuickMenuProp();
  TQuickMenuProp(const TQuickMenuProp&) = delete;
  TQuickMenuProp& operator=(const TQuickMenuProp&) = delete;
  // Fonts (copies), colours and sizes of Source.
  void Assign(const TQuickMenuProp& Source);
  // Fonts and sizes for the scale x (the popup factor, at least 9/11).
  void ApplyScale(float Factor);
  // The colours that follow from Background and HighlightBackground.
  void DeriveColors();

  graphics::TQuickFont* ItemFont;
  graphics::TQuickFont* DefaultItemFont;
  graphics::TQuickFont* SectionFont;
  graphics::TQuickFont* ShortcutFont;
  graphics::TQuickFont* ImageGlyphFont;
  graphics::TQuickFont* SmallGlyphFont;
  vcl::TColor BorderColor = 0;
  vcl::TColor Background = 13091513;
  vcl::TColor ItemText = 0;
  vcl::TColor HighlightBackground = 7695454;
  vcl::TColor HighlightText = 0;
  vcl::TColor DisabledText = 0;
  vcl::TColor SectionBackground = 0;
  vcl::TColor SectionText = 0;
  vcl::TColor FaintColor = 0;
  int32_t BaseOpacity = 255;
  int32_t OpacityStep = 40;
  bool OpenLeft = false;
  float Scale = 1;
  int32_t Margins[4] = {2, 2, 2, 2};  // left, top, right, bottom
  int32_t MinimumWidth = 0;
  int32_t ItemHeight = 0;
  int32_t TextInset = 0;
  int32_t BorderWidth = 2;
  int32_t BarBreakGap = 1;
  int32_t GutterShown = 16, GutterHidden = 3;
  int32_t ArrowShown = 16, ArrowHidden = 8;
  int32_t ImageWidth = 0;
  int32_t ImageGap = 8;
  int32_t SectionInset = 3;
  int32_t SectionHeight = 0;
  int32_t SeparatorThickness = 1;
  int32_t SeparatorMargin = 3;
  int32_t ShortcutGap = 22;
  // Opacity (of 256) of disabled captions; 0: drawn in DisabledText at full opacity.
  int32_t DisabledOpacity = 0;
};

// The process-wide properties every first-level window copies; null before the module starts.
TQuickMenuProp* QuickMenuProp();

// ---- items

enum TQuickMenuItemFlag {
  qmfNormalCaption,
  qmfStartEllipsis,
  qmfEndEllipsis,
  qmfClickIfInvisible,
  qmfNoAnim,
  qmfHideIfChild,
  qmfDraggable,
  qmfNoClick,
  qmfNoClose
};
using TQuickMenuItemFlags = vcl::TSet<TQuickMenuItemFlag>;
extern const vcl::TEnumInfo QuickMenuItemFlagInfo;

class TQuickMenuItem : public vcl::TMenuItem {
  VCL_DECLARE_CLASS

 public:
  explicit TQuickMenuItem(vcl::TComponent* AOwner);

  TQuickMenuItemFlags Flags;
  TQuickMenuItemFlags GetFlags() const { return Flags; }
  void SetFlags(TQuickMenuItemFlags Value) { Flags = Value; }
  // "-" is no line with qmfNormalCaption.
  bool IsLine() const;
  // A radio item that is already checked does nothing.
  void Click() override;
};

// The flags of any item (none for plain framework items).
TQuickMenuItemFlags ItemFlags(const vcl::TMenuItem* Item);
// Whether Item shows as a separator line ("-" alone, unless qmfNormalCaption).
bool IsMenuLine(const vcl::TMenuItem* Item);

// ---- the menu

enum TQuickPopupOption {
  poHideGutter,
  poHideSubArrows,
  poMultiAlphaBlend,
  poSingleColumn,
  poScrollOnMouseWheel,
  poClickAnyOutside,
  poEatClicks
};
using TQuickPopupOptions = vcl::TSet<TQuickPopupOption>;
extern const vcl::TEnumInfo QuickPopupOptionInfo;

using TQuickMenuWindowEvent = vcl::TMethodEvent<void(vcl::TObject* Sender, TQuickPopupMenuWindow* Window)>;
using TQuickMenuSelectEvent = vcl::TMethodEvent<void(vcl::TObject* Sender, vcl::TMenuItem* Item)>;

// Activation flags: the button and how the item was chosen.
constexpr uint32_t qaLeft = 8, qaRight = 16, qaDouble = 0x40, qaTouch = 0x80, qaPen = 0x100;

class TQuickPopupMenu : public vcl::TPopupMenu {
  VCL_DECLARE_CLASS

 public:
  explicit TQuickPopupMenu(vcl::TComponent* AOwner);
  ~TQuickPopupMenu() override;

  TQuickPopupOptions Options{poMultiAlphaBlend, poScrollOnMouseWheel};
  TQuickPopupOptions GetOptions() const { return Options; }
  void SetOptions(TQuickPopupOptions Value) { Options = Value; }
  TQuickMenuWindowEvent OnOpenWindow;
  TQuickMenuWindowEvent OnCloseWindow;
  TQuickMenuSelectEvent OnSelectItem;
  vcl::TNotifyEvent OnCloseMenu;
  // Set by a button for one popup: where the first window goes, which button it tracks.
  controls::TPopupAlign PopupAlign = controls::Popup_Normal;
  bool TrackLeft = false;

  // Opens the menu at a screen point and returns once it has closed.
  void Popup(int32_t X, int32_t Y) override;
  // With Item: that item's children; with Component: it becomes PopupComponent.
  void PopupEx(int32_t X, int32_t Y, vcl::TMenuItem* Item, vcl::TComponent* Component);
  // Closes Window and every deeper one; null closes all.
  void CloseMenu(TQuickPopupMenuWindow* Window = nullptr);

  // The open windows, first level first.
  int32_t WindowCount() const { return static_cast<int32_t>(FWindows.size()); }
  TQuickPopupMenuWindow* Window(int32_t Index) const { return FWindows[static_cast<size_t>(Index)]; }
  TQuickPopupMenuWindow* LastWindow() const { return FWindows.empty() ? nullptr : FWindows.back(); }
  TQuickPopupMenuWindow* WindowUnderMouse() const { return FUnderMouse; }
  bool Running() const { return FRunning; }
  vcl::TMenuItem* RootItem() const { return FRoot; }
  // The last item dragged out of the menu: its picture, where it lay on the screen and where
  // in it the pointer took it; what the owner does with them is its own affair.
  const graphics::TDIB* DragBitmap() const { return FDragBitmap.get(); }
  TPoint DragPoint() const { return FDragPoint; }
  TPoint DragOffset() const { return FDragOffset; }

  // The quick menu that is open in the process, or null.
  static TQuickPopupMenu* OpenMenu();
  // Closes the open quick menu; whether one was open.
  static bool CloseOpenMenu();
  static bool IsMenuOpen();
  // When the open menu has poClickAnyOutside: closes it and answers true.
  static bool CloseIfClickAnyOutside();
  // Navigation codes a host sends (value > 0 forward, < 0 backward), fed to the open menu
  // as keys; false for unknown codes and whenever no quick menu is open.
  static bool HandleHostNavigation(int32_t Code, int32_t Value);

  // Input as the modal loop hands it over; public for the window and the tests.
  void KeyDown(uint16_t Key);
  void SelectItem(TQuickPopupMenuWindow* Window, int32_t Index, bool ScrollIntoView, bool Notify);
  void Activate(TQuickPopupMenuWindow* Window, int32_t Index, bool ByKeyboard, uint32_t Flags);
  void UnderMouse(TQuickPopupMenuWindow* Window);
  void UpdateOpacities();

  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  friend class TQuickPopupMenuWindow;
  TQuickPopupMenuWindow* OpenWindow(vcl::TMenuItem* Item, int32_t X, int32_t Y, int32_t Level);
  void RunLoop();
  void FinishClose();
  // Frees the windows at once (the menu itself going away).
  void CloseMenuNow();
  bool LoopMessage(os::MSG& Msg);
  void Mouse(os::MSG& Msg);
  void OutsideClick(const os::MSG& Msg, TPoint Screen);
  bool ToScrollBar(os::MSG& Msg, TPoint Screen);
  // The shown scroll bar under a screen point; the open window's bar that holds the capture.
  TNumBar* BarAt(TPoint Screen) const;
  TNumBar* BarHolding(os::HWND Capture) const;
  void TakeBackFrom(TNumBar* Bar);
  // A window leaving the menu hands the capture its bar holds back to the menu.
  void GiveBackCapture(TQuickPopupMenuWindow* Window);
  void ReleaseGrab();
  // The window the popup component lives in is gone from the display.
  bool HostGone() const;
  TQuickPopupMenuWindow* WindowAt(TPoint Screen) const;
  void StartSubmenuTimer(TQuickPopupMenuWindow* Window, int32_t Index);
  void StopSubmenuTimer();
  void SubmenuTimer(vcl::TObject* Sender);
  void CloseDeeper(TQuickPopupMenuWindow* Window);
  void Accelerator(char Key);
  int32_t ColumnTarget(TQuickPopupMenuWindow* Window, int32_t Direction);
  void ClickFade(TQuickPopupMenuWindow* Window, int32_t Index);
  void Invoke(vcl::TMenuItem* Item);
  void ApplyHighVisibility(vcl::TMenuItem* Item);
  void InstallHooks();
  void RemoveHooks();
  void RefreshHover();

  std::vector<TQuickPopupMenuWindow*> FWindows;
  TQuickPopupMenuWindow* FUnderMouse = nullptr;
  TQuickPopupMenuWindow* FDragWindow = nullptr;
  vcl::TMenuItem* FRoot = nullptr;
  int32_t FOutsidePress = 0;
  TQuickTimer* FSubmenuTimer = nullptr;
  int32_t FPendingIndex = -1;
  TQuickPopupMenuWindow* FPendingWindow = nullptr;
  bool FRunning = false;
  TPoint FOpenCursor;
  bool FIgnoreRelease = false;
  bool FNoFade = false;
  TPoint FLastPoint{-100000, -100000};
  TPoint FDragStart{-1, -1};
  std::unique_ptr<graphics::TDIB> FDragBitmap;
  TPoint FDragPoint, FDragOffset;
  bool FDragPending = false;
  vcl::TComponent* FPopupFor = nullptr;  // PopupComponent while the menu runs
  os::HWND FActiveWindow = 0;
  os::HWND FGrabWindow = 0;
  os::HHOOK FWindowHook = 0, FMouseHook = 0;
  bool* FAlive = nullptr;  // cleared when the menu is freed while its loop runs
};

// ---- windows

// A vector form whose painted area is made more transparent by an opacity.
class TBaseGlassForm : public TChildVectorForm {
  VCL_DECLARE_CLASS

 public:
  explicit TBaseGlassForm(vcl::TComponent* AOwner);
  uint8_t Opacity() const { return FOpacity; }
  float OpacityFactor() const { return FOpacityFactor; }
  void SetOpacity(uint8_t Value);
  void Paint() override;

 private:
  uint8_t FOpacity = 255;
  float FOpacityFactor = 1;
};

struct TColumnInfo {
  int32_t FirstItem = 0, Width = 0, Gap = 0;
};

struct TMenuInfo {
  TRect Rect;
  int32_t Column = 0;
  float ClickFlash = 0;
  float Hover = 0;
  TQuickMenuItemFlags Flags;
  bool Selectable = false;
  uint8_t Separator = 0;  // 0 none, 1 line, 2 section header
};

class TQuickPopupMenuWindow : public TBaseGlassForm {
  VCL_DECLARE_CLASS

 public:
  explicit TQuickPopupMenuWindow(vcl::TComponent* AOwner);
  ~TQuickPopupMenuWindow() override;

  TQuickPopupMenu* Menu() const { return FMenu; }
  vcl::TMenuItem* RootItem() const { return FRoot; }
  int32_t Level() const { return FLevel; }
  TQuickMenuProp& Prop() { return FProp; }
  // Index (among the root's items) of the current item, −1 for none.
  int32_t CurrentIndex() const { return FCurrent; }
  vcl::TMenuItem* CurrentItem() const;
  int32_t OpenedIndex() const { return FOpened; }
  int32_t ItemCount() const { return static_cast<int32_t>(FItems.size()); }
  const TMenuInfo& Info(int32_t Index) const { return FItems[static_cast<size_t>(Index)]; }
  vcl::TMenuItem* Item(int32_t Index) const;
  const std::vector<TColumnInfo>& Columns() const { return FColumns; }
  bool GutterShown() const { return FGutterShown; }
  bool ArrowsShown() const { return FArrowsShown; }
  int32_t TotalWidth() const { return FTotalWidth; }
  int32_t ScrollOffset() const { return FScroll; }
  // The horizontal scroll bar, shown when the columns are wider than the window.
  TNumBar* ScrollBar = nullptr;
  bool ScrollBarShown() const { return FScrollShown; }
  TRect ScrollBarRect() const { return FScrollRect; }
  void SetScrollOffset(int32_t Value);
  int32_t ScrollRange() const { return FScrollShown ? FTotalWidth - Width() : 0; }
  float OpeningAmount() const { return FOpening; }
  float TargetOpacity() const { return FTargetOpacity; }
  bool Fading() const { return FFadeSnapshot != nullptr; }
  // The item under a client point, −1 for none.
  int32_t ItemAt(TPoint Client) const;
  // The item's rectangle in screen coordinates (scroll offset taken off).
  TRect ItemScreenRect(int32_t Index) const;
  void InvalidateItem(int32_t Index);
  void InvalidateInner();
  // The item selected first: the default item, or the checked one when all are radio items.
  int32_t InitialItem() const;
  void ScrollIntoView(int32_t Index);
  void SetWindowOpacity(int32_t Alpha);
  // Lays out the items and places the window at the screen point.
  void LayoutAndPlace(int32_t X, int32_t Y, vcl::TPopupAlignment Align);
  // One frame of the animations; false once nothing moves.
  bool AnimationStep();

  void Paint() override;
  void Dispatch(vcl::TMessage& Message) override;

 protected:
  void CreateParams(vcl::TCreateParams& Params) override;
  // A horizontal pan scrolls the columns (inertia after it); the window itself never moves.
  void DoGesture(const vcl::TGestureEventInfo& EventInfo, bool& Handled) override;

 private:
  friend class TQuickPopupMenu;
  void PaintItem(graphics::TDIB* Surface, int32_t Index);
  void PaintGutterMark(graphics::TDIB* Surface, int32_t Index, const TRect& R, float Opacity);
  void Measure();
  void StartAnimation();
  void Animate(int32_t Index);
  void MakeFadeSnapshot(int32_t Index);
  // The item as it is painted now, in a bitmap of its size.
  std::unique_ptr<graphics::TDIB> RenderItem(int32_t Index);
  void ScrollBarChange(vcl::TObject* Sender);
  void SetKnobWidth(vcl::TObject* Sender, int32_t& KnobWidth);
  void ApplyScroll(int32_t Value);

  TQuickPopupMenu* FMenu = nullptr;
  int32_t FCurrent = -1;
  int32_t FOpened = -1;
  bool FGutterShown = true, FArrowsShown = true;
  std::vector<TColumnInfo> FColumns;
  std::vector<TMenuInfo> FItems;
  int32_t FScroll = 0;
  std::vector<int32_t> FAnimated;
  double FK750 = 0, FK300 = 0, FK200 = 0;
  float FOpening = 0;
  std::unique_ptr<graphics::TDIB> FFadeSnapshot;
  TRect FFadeRect;
  float FFadeScale = 1;
  int32_t FFadeTicks = 0;
  bool FRegistered = false;
  float FOpacityValue = 255, FTargetOpacity = 255;
  int32_t FPanOrigin = 0;
  TQuickMenuProp FProp;
  vcl::TMenuItem* FRoot = nullptr;
  int32_t FLevel = 0;
  int32_t FTotalWidth = 0;
  bool FScrollShown = false;
  TRect FScrollRect;
};

// The menu windows that exist (fading ones too).
int32_t LiveMenuWindows();

// The menu fading mode: 0 opaque, 1 without composition interface, 2 composited.
int32_t MenuFadingMode();

// Module start and end: the display metrics, the process-wide properties, the button hook.
void StartQuickPopup();
void EndQuickPopup();

}  // namespace windows
