/*
 * Keeps trees of menu items, converts shortcuts to and from text, reads accelerator marks, and
 * routes commands to click handlers. An item takes a command number when built and gives it back
 * when destroyed. A parent frees its sub-items, and a menu owns one root item whose children are
 * its entries. A WM_COMMAND sent to the popup list's window goes through PopupListProc to the
 * listed menus in turn, until one finds the number in its tree and calls Click. Popup menus join
 * that list on construction and leave it on destruction.
 */
#include "vcl/Menus.h"

#include <algorithm>
#include <bitset>

#include "os/Messages.h"
#include "os/Window.h"
#include "vcl/TypInfo.h"

namespace vcl {

namespace {

const TEnumInfo MenuAutoFlagInfo{"TMenuAutoFlag", {"maAutomatic", "maManual", "maParent"}};
const TEnumInfo MenuBreakInfo{"TMenuBreak", {"mbNone", "mbBreak", "mbBarBreak"}};
const TEnumInfo PopupAlignmentInfo{"TPopupAlignment", {"paLeft", "paRight", "paCenter"}};

struct TKeyName {
  uint16_t Key;
  const char* Name;
};
// Keys whose names are not their character.
const TKeyName KeyNames[] = {
    {0x08, "BkSp"}, {0x09, "Tab"},   {0x0D, "Enter"}, {0x1B, "Esc"},  {0x20, "Space"},
    {0x21, "PgUp"}, {0x22, "PgDn"},  {0x23, "End"},   {0x24, "Home"}, {0x25, "Left"},
    {0x26, "Up"},   {0x27, "Right"}, {0x28, "Down"},  {0x2D, "Ins"},  {0x2E, "Del"},
};

// Digits and capitals name themselves, and 0x70 to 0x87 are F1 to F24: 0x7B - 0x6F = 12 gives
// "F12". An empty result means the key has no text, which both shortcut conversions treat as no
// shortcut.
String KeyName(uint16_t Key) {
  for (const TKeyName& k : KeyNames)
    if (k.Key == Key) return k.Name;
  if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) return String(1, static_cast<char>(Key));
  if (Key >= 0x70 && Key <= 0x87) return "F" + std::to_string(Key - 0x6F);
  return "";
}

}  // namespace

TShortCut ShortCut(uint16_t Key, TShiftState Shift) {
  // The modifiers occupy bits 13 to 15, so a larger key could run into them. Ctrl with 'S' (0x53)
  // packs to 0x4053.
  if (Key > 0xFF) return 0;
  auto value = static_cast<uint32_t>(Key);
  if (Shift.Contains(ssShift)) value |= scShift;
  if (Shift.Contains(ssCtrl)) value |= scCtrl;
  if (Shift.Contains(ssAlt)) value |= scAlt;
  return static_cast<TShortCut>(value);
}

String ShortCutToText(TShortCut Value) {
  const String name = KeyName(Value & 0xFF);
  if (name.empty()) return "";
  String text;
  if (Value & scShift) text += "Shift+";
  if (Value & scCtrl) text += "Ctrl+";
  if (Value & scAlt) text += "Alt+";
  return text + name;
}

TShortCut TextToShortCut(const String& Text) {
  TShiftState shift;
  String rest = Text;
  // Takes modifiers in any order until a pass finds none: "Alt+Shift+F1" loses "Alt+" in the first
  // pass, where Shift was tried too early, and "Shift+" in the second.
  for (;;) {
    const struct {
      const char* Prefix;
      TShiftStateFlag Flag;
    } prefixes[] = {{"Shift+", ssShift}, {"Ctrl+", ssCtrl}, {"Alt+", ssAlt}};
    bool found = false;
    for (const auto& p : prefixes) {
      const String prefix = p.Prefix;
      if (rest.size() > prefix.size() && SameText(rest.substr(0, prefix.size()), prefix)) {
        shift.Include(p.Flag);
        rest.erase(0, prefix.size());
        found = true;
      }
    }
    if (!found) break;
  }
  // Inverts KeyName by trying every code, so both directions share one set of names. Codes without
  // a name give "", which an empty rest would otherwise match.
  for (uint16_t key = 1; key <= 0xFF; ++key)
    if (SameText(KeyName(key), rest) && !rest.empty()) return ShortCut(key, shift);
  return 0;
}

String StripHotkey(const String& Text) {
  String out;
  for (size_t i = 0; i < Text.size(); ++i) {
    // The character after a mark is consumed with it: "Save && E&xit" becomes "Save & Exit", and a
    // lone "&" at the end is dropped.
    if (Text[i] == '&') {
      if (i + 1 < Text.size() && Text[i + 1] == '&') out += '&';
      ++i;
      if (i < Text.size() && Text[i] != '&') out += Text[i];
      continue;
    }
    out += Text[i];
  }
  return out;
}

char GetHotkey(const String& Text) {
  for (size_t i = 0; i + 1 < Text.size(); ++i) {
    if (Text[i] != '&') continue;
    // Skip a doubled mark as a pair, or its second "&" would mark the character after it: "A&&B&c"
    // gives 'C'.
    if (Text[i + 1] == '&') {
      ++i;
      continue;
    }
    const char c = Text[i + 1];
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }
  return 0;
}

// --- TMenuItem

const TClassInfo& TMenuItem::StaticClass() {
  // The radio properties go through setters so that the group rule also holds when they are set by
  // name. The trailing defaults match the initial values of the fields in Menus.h; change both
  // together.
  static const TClassInfo info = TClassBuilder<TMenuItem>("TMenuItem", &TComponent::StaticClass())
                                     .Str("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption)
                                     .Bool("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked, false)
                                     .Bool("Enabled", &TMenuItem::Enabled, &TMenuItem::Enabled, true)
                                     .Bool("Visible", &TMenuItem::Visible, &TMenuItem::Visible, true)
                                     .Bool("Default", &TMenuItem::Default, &TMenuItem::Default, false)
                                     .Bool("AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::AutoCheck, false)
                                     .Bool("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem, false)
                                     .Int("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex, 0)
                                     .Int("ImageIndex", &TMenuItem::ImageIndex, &TMenuItem::ImageIndex, -1)
                                     .Int("ShortCut", &TMenuItem::ShortCut, &TMenuItem::ShortCut, 0)
                                     .Enum("Break", &TMenuItem::Break, &TMenuItem::Break, MenuBreakInfo, mbNone)
                                     .Int("HelpContext", &TMenuItem::HelpContext, &TMenuItem::HelpContext, 0)
                                     .Str("Hint", &TMenuItem::Hint, &TMenuItem::Hint)
                                     .Event("OnAdvancedDrawItem", &TMenuItem::OnAdvancedDrawItem)
                                     .Event("OnClick", &TMenuItem::OnClick)
                                     .Event("OnDrawItem", &TMenuItem::OnDrawItem)
                                     .Event("OnMeasureItem", &TMenuItem::OnMeasureItem)
                                     .Done();
  return info;
}

namespace {
// Command numbers are handed out in turn, skipping those still in use: a menu rebuilt at
// every opening must never give a new item the number of one that stays. 0 is never one.
std::bitset<65536> UsedCommands;  // trivially destructible: items may outlive static destruction
uint16_t NextCommand = 0;
uint16_t NewCommand() {
  // At most 65535 tries, one for each number but 0, so this fails only when all are taken.
  // Starting after the last number issued delays the reuse of a freed one.
  for (size_t tried = 1; tried < UsedCommands.size(); ++tried) {
    if (++NextCommand == 0) ++NextCommand;
    if (!UsedCommands[NextCommand]) {
      UsedCommands[NextCommand] = true;
      return NextCommand;
    }
  }
  throw EListError("Too many menu items");
}
}  // namespace

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), FCommand(NewCommand()) {}

TMenuItem::~TMenuItem() {
  UsedCommands[FCommand] = false;
  Destroying();
  Clear();
  // Leaving the parent keeps its FItems from holding a freed pointer, and its Clear relies on this
  // to finish.
  if (FParent) FParent->Remove(this);
}

void TMenuItem::SetCaption(const String& Value) { FCaption = Value; }

void TMenuItem::SetChecked(bool Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  if (Value && FRadioItem) TurnSiblingsOff();
}

void TMenuItem::SetRadioItem(bool Value) {
  if (FRadioItem == Value) return;
  FRadioItem = Value;
  // An item that was checked before it became a radio item claims its group now, so the two
  // properties can be set in either order.
  if (FChecked && FRadioItem) TurnSiblingsOff();
}

void TMenuItem::SetGroupIndex(uint8_t Value) {
  if (FGroupIndex == Value) return;
  FGroupIndex = Value;
  if (FChecked && FRadioItem) TurnSiblingsOff();
}

// Writes FChecked directly, as unchecking a sibling affects no other item. Without a parent there
// is nothing to do yet; Insert applies the rule later.
void TMenuItem::TurnSiblingsOff() {
  if (!FParent) return;
  for (TMenuItem* item : FParent->FItems)
    if (item != this && item->FRadioItem && item->FGroupIndex == FGroupIndex) item->FChecked = false;
}

TMenuItem* TMenuItem::Items(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("Menu index out of range (" + std::to_string(Index) + ")");
  return FItems[static_cast<size_t>(Index)];
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

// Every check comes before the first change, so a refused insert leaves both items as they were.
// An Index equal to Count() appends.
void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (!Item) return;
  if (Item->FParent) throw EListError("Menu item is already inserted");
  if (Index < 0 || Index > Count()) throw EListError("Menu index out of range (" + std::to_string(Index) + ")");
  // Looks for Item among this item and its ancestors: a loop there would keep GetParentMenu
  // climbing forever.
  for (const TMenuItem* p = this; p; p = p->FParent)
    if (p == Item) throw EListError("A menu item cannot contain itself");
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
  // The newcomer wins over a checked radio item already in its group here.
  if (Item->FChecked && Item->FRadioItem) Item->TurnSiblingsOff();
}

void TMenuItem::Delete(int Index) { delete Items(Index); }

// Detaches without freeing, so the item can be inserted elsewhere. An item that is not a direct
// child is left untouched.
void TMenuItem::Remove(TMenuItem* Item) {
  const auto it = std::find(FItems.begin(), FItems.end(), Item);
  if (it == FItems.end()) return;
  FItems.erase(it);
  Item->FParent = nullptr;
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
  const auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

// Each deleted item removes itself from FItems in its destructor, which is what ends the loop.
void TMenuItem::Clear() {
  while (!FItems.empty()) delete FItems.back();
}

TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* item = this;
  while (item->FParent) item = item->FParent;
  return item->FMenu;
}

void TMenuItem::Click() {
  if (!Enabled) return;
  // A plain item flips, while a radio item stays checked on a second click. This precedes OnClick,
  // so the handler sees the new state.
  if (AutoCheck) SetChecked(!FChecked || FRadioItem);
  if (OnClick) OnClick(this);
}

TComponent* TMenuItem::GetParentComponent() const {
  // Entries directly below the root item report the menu itself; SetParentComponent maps the menu
  // back to its root item.
  if (FParent && FParent->FMenu) return FParent->FMenu;
  return FParent;
}

void TMenuItem::SetParentComponent(TComponent* Value) {
  // Insert refuses an item that still has a parent, so it leaves the old one first. A null Value
  // ends there, with the item loose.
  if (FParent) FParent->Remove(this);
  if (auto* menu = dynamic_cast<TMenu*>(Value)) {
    menu->Items()->Add(this);
  } else if (auto* item = dynamic_cast<TMenuItem*>(Value)) {
    item->Add(this);
  } else if (Value) {
    throw EComponentError("A menu item belongs in a menu or under another item");
  }
}

void TMenuItem::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // Passes on only the items that Root owns; sub-items with another owner, or none, are left out.
  for (TMenuItem* item : FItems)
    if (item->Owner() == Root) Proc(item);
}

// --- TMenu

const TClassInfo& TMenu::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TMenu>("TMenu", &TComponent::StaticClass())
          .Enum("AutoHotkeys", &TMenu::AutoHotkeys, &TMenu::AutoHotkeys, MenuAutoFlagInfo, maAutomatic)
          .Enum("AutoLineReduction", &TMenu::AutoLineReduction, &TMenu::AutoLineReduction, MenuAutoFlagInfo,
                maAutomatic)
          .Done();
  return info;
}

// The root item has no owner, so the menu's destructor has to delete it. FMenu is what lets
// GetParentMenu get from the tree to the menu.
TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) { FItems->FMenu = this; }

TMenu::~TMenu() {
  Destroying();
  delete FItems;
}

void TMenu::GetChildren(const TGetChildProc& Proc, TComponent* Root) { FItems->GetChildren(Proc, Root); }

TMenuItem* TMenu::FindItemByShortCut(TShortCut Value) const {
  if (!Value) return nullptr;
  // Children are stacked in reverse so that the first comes off first: when two items share a
  // shortcut, the one earlier in the menu wins.
  std::vector<TMenuItem*> pending(FItems->FItems.rbegin(), FItems->FItems.rend());
  while (!pending.empty()) {
    TMenuItem* item = pending.back();
    pending.pop_back();
    // Skipping before the children are stacked also rules out everything in a hidden or disabled
    // submenu.
    if (!item->Visible || !item->Enabled) continue;
    if (item->ShortCut == Value) return item;
    pending.insert(pending.end(), item->FItems.rbegin(), item->FItems.rend());
  }
  return nullptr;
}

TMenuItem* TMenu::FindItemByCommand(uint16_t Command) const {
  // Search order is irrelevant, as command numbers are unique. Hidden and disabled items are found
  // too; Click ignores a disabled one.
  std::vector<TMenuItem*> pending(FItems->FItems.begin(), FItems->FItems.end());
  while (!pending.empty()) {
    TMenuItem* item = pending.back();
    pending.pop_back();
    if (item->FCommand == Command) return item;
    pending.insert(pending.end(), item->FItems.begin(), item->FItems.end());
  }
  return nullptr;
}

bool TMenu::DispatchCommand(uint16_t Command) {
  TMenuItem* item = FindItemByCommand(Command);
  if (!item) return false;
  // A disabled item does nothing here but still counts as found, so the popup list stops
  // searching.
  item->Click();
  return true;
}

// --- TPopupMenu

const TClassInfo& TPopupMenu::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TPopupMenu>("TPopupMenu", &TMenu::StaticClass())
          .Enum("Alignment", &TPopupMenu::Alignment, &TPopupMenu::Alignment, PopupAlignmentInfo, paLeft)
          .Bool("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::AutoPopup, true)
          .Event("OnPopup", &TPopupMenu::OnPopup)
          .Done();
  return info;
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) { PopupList().Add(this); }

TPopupMenu::~TPopupMenu() { PopupList().Remove(this); }

void TPopupMenu::Popup(int32_t X, int32_t Y) {
  // Stored first so that an OnPopup handler can already read PopupPoint.
  FPopupPoint = {X, Y};
  DoPopup(this);
}

void TPopupMenu::DoPopup(TObject* Sender) {
  if (OnPopup) OnPopup(Sender);
}

}  // namespace vcl

namespace vcl {

namespace {

os::LRESULT WINAPI PopupListProc(os::HWND Window, os::UINT Msg, os::WPARAM WParam, os::LPARAM LParam) {
  // The low word of WParam carries the item's number. If no listed menu has it, the message gets
  // default handling.
  if (Msg == os::WM_COMMAND && PopupList().DispatchCommand(os::LOWORD(WParam))) return 0;
  return os::DefWindowProc(Window, Msg, WParam, LParam);
}

constexpr const char* PopupListClass = "TPUtilWindow";

}  // namespace

TPopupList& PopupList() {
  // Trivially destructible: menus of a module may be freed at library unload, after
  // static destruction.
  static TPopupList list;
  return list;
}

os::HWND TPopupList::Window() {
  // A window destroyed in the meantime is replaced; its class stays registered, hence the lookup
  // before RegisterClass.
  if (FWindow && os::IsWindow(FWindow)) return FWindow;
  os::WNDCLASS cls{};
  if (!os::GetClassInfo(0, PopupListClass, &cls)) {
    cls.lpfnWndProc = PopupListProc;
    cls.lpszClassName = PopupListClass;
    os::RegisterClass(&cls);
  }
  // HWND_MESSAGE makes a message-only window, which is never shown but can be sent and posted
  // messages.
  FWindow = os::CreateWindowEx(0, PopupListClass, "", 0, 0, 0, 0, 0, os::HWND_MESSAGE, 0, 0, nullptr);
  return FWindow;
}

void TPopupList::Add(TPopupMenu* Menu) {
  if (!FMenus) FMenus = new std::vector<TPopupMenu*>;
  FMenus->push_back(Menu);
}

void TPopupList::Remove(TPopupMenu* Menu) {
  if (!FMenus) return;
  FMenus->erase(std::remove(FMenus->begin(), FMenus->end(), Menu), FMenus->end());
  // The list has no destructor to free the vector, so the last menu to leave does it; a later Add
  // makes a new one.
  if (FMenus->empty()) {
    delete FMenus;
    FMenus = nullptr;
  }
}

bool TPopupList::DispatchCommand(uint16_t Command) {
  if (!FMenus) return false;
  // Walks a copy, because a click handler may create or free popup menus and so change the list.
  for (TPopupMenu* menu : std::vector<TPopupMenu*>(*FMenus))
    if (menu->DispatchCommand(Command)) return true;
  return false;
}

namespace {
// Runs during static initialisation. It must stay below the enum tables, which StaticClass uses,
// because objects here are initialised in order of definition.
const bool Registered =
    (RegisterClasses({&TMenuItem::StaticClass(), &TMenu::StaticClass(), &TPopupMenu::StaticClass()}), true);
}  // namespace
}  // namespace vcl
