#pragma once
// Menus: items with captions (& marks the accelerator), shortcuts, checks and radio groups,
// the menu that holds a tree of them, and the popup menu whose Popup a custom menu overrides.
#include <cstdint>
#include <vector>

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
  String Hint;
  TNotifyEvent OnClick;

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

 private:
  TMenuItem* FItems;
};

class TPopupMenu : public TMenu {
  VCL_DECLARE_CLASS

 public:
  explicit TPopupMenu(TComponent* AOwner);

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

 private:
  TPoint FPopupPoint{-1, -1};
};

}  // namespace vcl
