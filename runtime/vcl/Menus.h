#pragma once
// Menus: items with captions (& marks the accelerator), shortcuts, checks and radio groups,
// the menu that holds a tree of them, and the popup menu whose Popup a custom menu overrides.
#include <cstdint>
#include <vector>

#include "os/WinTypes.h"
#include "vcl/Classes.h"
#include "vcl/Types.h"

namespace vcl {

using TShortCut = uint16_t;
enum TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble, ssTouch, ssPen };
using TShiftState = TSet<TShiftStateFlag>;

// Key in the low byte; the modifiers as the framework packs them.
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
TShortCut ShortCut(uint16_t Key, TShiftState Shift);
// "Ctrl+S", "Shift+F1", "" for none.
String ShortCutToText(TShortCut Value);
// 0 when Text names no shortcut.
TShortCut TextToShortCut(const String& Text);

// The caption without its accelerator marks ("&&" stays one "&").
String StripHotkey(const String& Text);
// The accelerator character (upper-cased for letters), or 0.
char GetHotkey(const String& Text);
// "-" is a separator line.
constexpr const char* cLineCaption = "-";

enum TMenuAutoFlag { maAutomatic, maManual, maParent };
enum TMenuBreak { mbNone, mbBreak, mbBarBreak };
enum TOwnerDrawStateFlag {
  odSelected,
  odGrayed,
  odDisabled,
  odChecked,
  odFocused,
  odDefault,
  odHotLight,
  odInactive,
  odNoAccel,
  odNoFocusRect
};
using TOwnerDrawState = TSet<TOwnerDrawStateFlag>;

class TCanvas;
using TMenuDrawItemEvent = TMethodEvent<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, bool Selected)>;
using TAdvancedMenuDrawItemEvent =
    TMethodEvent<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TOwnerDrawState State)>;
using TMenuMeasureItemEvent = TMethodEvent<void(TObject* Sender, TCanvas* ACanvas, int32_t& Width, int32_t& Height)>;
enum TPopupAlignment { paLeft, paRight, paCenter };

class TMenu;

class TMenuItem : public TComponent {
  VCL_DECLARE_CLASS

 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value);
  bool IsLine() const { return FCaption == cLineCaption; }
  bool Checked() const { return FChecked; }
  // Checking a radio item unchecks the others of its group under the same parent.
  void SetChecked(bool Value);
  bool RadioItem() const { return FRadioItem; }
  void SetRadioItem(bool Value);
  uint8_t GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(uint8_t Value);
  bool Enabled = true;
  bool Visible = true;
  bool Default = false;
  bool AutoCheck = false;
  int32_t ImageIndex = -1;
  TShortCut ShortCut = 0;
  TMenuBreak Break = mbNone;
  int32_t HelpContext = 0;
  String Hint;
  TNotifyEvent OnClick;
  TMenuDrawItemEvent OnDrawItem;
  TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;
  TMenuMeasureItemEvent OnMeasureItem;
  // The number a WM_COMMAND names this item by, unique in the process.
  uint16_t Command() const { return FCommand; }

  // Sub-items.
  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int Index) const;
  TMenuItem* operator[](int Index) const { return Items(Index); }
  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  void Delete(int Index);  // frees the item
  void Remove(TMenuItem* Item);
  int IndexOf(const TMenuItem* Item) const;
  void Clear();  // frees every sub-item
  TMenuItem* Parent() const { return FParent; }
  // The menu this item's tree belongs to, or null.
  TMenu* GetParentMenu() const;
  int MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }

  // AutoCheck toggles, then OnClick runs; a disabled item does nothing.
  virtual void Click();

  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

 private:
  friend class TMenu;
  void TurnSiblingsOff();

  String FCaption;
  uint16_t FCommand;
  bool FChecked = false;
  bool FRadioItem = false;
  uint8_t FGroupIndex = 0;
  TMenuItem* FParent = nullptr;
  TMenu* FMenu = nullptr;  // set on the root item
  std::vector<TMenuItem*> FItems;
};

class TMenu : public TComponent {
  VCL_DECLARE_CLASS

 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;

  // The root item; its sub-items are the menu's entries.
  TMenuItem* Items() const { return FItems; }
  TMenuAutoFlag AutoHotkeys = maAutomatic;
  TMenuAutoFlag AutoLineReduction = maAutomatic;

  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  // The item whose shortcut is ShortCut (visible and enabled ones only), or null.
  TMenuItem* FindItemByShortCut(TShortCut Value) const;
  TMenuItem* FindItemByCommand(uint16_t Command) const;
  // Clicks the item a WM_COMMAND names; false when it is not in this menu.
  bool DispatchCommand(uint16_t Command);

 private:
  TMenuItem* FItems;
};

class TPopupMenu : public TMenu {
  VCL_DECLARE_CLASS

 public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;

  // Shows the menu at a screen point. This one records the point and raises OnPopup;
  // menus drawn by the toolkit override it with their own windows.
  virtual void Popup(int32_t X, int32_t Y);
  TPoint PopupPoint() const { return FPopupPoint; }

  TRef<TComponent> PopupComponent{this};
  TPopupAlignment Alignment = paLeft;
  bool AutoPopup = true;
  TNotifyEvent OnPopup;

 protected:
  virtual void DoPopup(TObject* Sender);
  void SetPopupPoint(TPoint Value) { FPopupPoint = Value; }

 private:
  TPoint FPopupPoint{-1, -1};
};

// The hidden window that receives the commands of popup menu items (posted to it by
// menus once they have closed) and clicks the items.
class TPopupList {
 public:
  // Made on first use.
  os::HWND Window();
  void Add(TPopupMenu* Menu);
  void Remove(TPopupMenu* Menu);
  // Clicks the item of a listed menu; false when none has it.
  bool DispatchCommand(uint16_t Command);

 private:
  os::HWND FWindow = 0;
  std::vector<TPopupMenu*>* FMenus = nullptr;  // made with the first menu, freed with the last
};

TPopupList& PopupList();

}  // namespace vcl
