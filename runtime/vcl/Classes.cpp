/*
 * Implements the object model under the components: class names and assignment, an ownership tree
 * with removal notices, data modules, collections, and pointer and string lists. A component
 * enters its owner's list when constructed; its destructor first tells its watchers, then frees
 * what it owns, then leaves its owner. References rely on those notices to become null when their
 * target dies. The string operations of TStrings are built on a few element methods, which
 * TStringList supplies and also keeps in order when sorted. Bad indexes and refused names or
 * assignments are reported by exceptions.
 */
#include "vcl/Classes.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "vcl/FormRes.h"
#include "vcl/TypInfo.h"

namespace vcl {

namespace {

// Uses the dynamic type's demangled name and drops everything up to the last "::", so
// vcl::TDataModule gives TDataModule. If demangling fails, the mangled name is used. The demangler
// allocates with malloc, hence std::free as the deleter.
String CxxClassNameOf(const TObject* Object) {
  const char* mangled = typeid(*Object).name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  String text = status == 0 && name ? String(name.get()) : String(mangled);
  const size_t colon = text.rfind("::");
  return colon == String::npos ? text : text.substr(colon + 2);
}

// Accepts ASCII letters, digits and underscores whatever the locale, with no leading digit: Edit1
// passes, 1Edit and the empty string do not.
bool IsIdent(const String& S) {
  const auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (S.empty() || !alpha(S[0])) return false;
  return std::all_of(S.begin(), S.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

template <class V, class X>
void Erase(std::vector<V>& List, const X& Item) {
  List.erase(std::remove(List.begin(), List.end(), Item), List.end());
}

}  // namespace

String TObject::ClassName() const { return CxxClassNameOf(this); }

bool TObject::InheritsFrom(const TClassInfo& Class) const {
  const TClassInfo* info = ClassInfo();
  return info && info->InheritsFrom(Class);
}

// --- TPersistent

const TClassInfo& TPersistent::StaticClass() {
  static const TClassInfo info = TClassBuilder<TPersistent>("TPersistent", nullptr).Done();
  return info;
}

// The fallback when the destination does not know the source's type: the source gets its turn
// through AssignTo. If that is not overridden either, the call comes back to the destination's
// AssignError, which can then name both classes.
void TPersistent::Assign(TPersistent* Source) {
  if (Source) {
    Source->AssignTo(this);
  } else {
    AssignError(nullptr);
  }
}

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::DefineProperties(TFiler*) {}

void TPersistent::AssignError(TPersistent* Source) {
  throw EConvertError("Cannot assign a " + (Source ? Source->ClassName() : String("nil")) + " to a " + ClassName());
}

// --- references

TComponentReference::~TComponentReference() {
  // Assign may enter this reference in the holder's list, so the erase must come second. The
  // holder has to be alive for it.
  Assign(nullptr);
  Erase(FHolder->FReferences, this);
}

void TComponentReference::Assign(TComponent* Value) {
  if (FValue == Value) return;
  // The reference joins its holder's list at its first change of value. Testing the last entry
  // first spares the search when the same reference is set repeatedly.
  if (FHolder->FReferences.empty() || FHolder->FReferences.back() != this) {
    if (std::find(FHolder->FReferences.begin(), FHolder->FReferences.end(), this) == FHolder->FReferences.end())
      FHolder->FReferences.push_back(this);
  }
  FValue = Value;
  // This makes the target's destructor notify the holder, whose RemoveNotification then sets
  // FValue to null. A holder that refers to itself needs no watch.
  if (Value && Value != FHolder) Value->FreeNotification(FHolder);
}

// --- TComponent

const TClassInfo& TComponent::StaticClass() {
  static const TClassInfo info = TClassBuilder<TComponent>("TComponent", &TPersistent::StaticClass())
                                     .Str("Name", &TComponent::Name, &TComponent::SetName)
                                     .Int("Tag", &TComponent::Tag, &TComponent::Tag)
                                     .Done();
  return info;
}

// The owner is notified before any derived constructor has run, so an opInsert handler sees no
// more than a bare TComponent.
TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  // Everyone watching this component hears of it while it is still whole.
  while (!FFreeNotifies.empty()) {
    TComponent* other = FFreeNotifies.back();
    // Both ends of the link are cut before the call, so a handler may change the lists and the
    // loop still ends.
    FFreeNotifies.pop_back();
    Erase(other->FFreeNotifies, this);
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
  for (TComponentReference* r : FReferences) r->FValue = nullptr;
}

void TComponent::DestroyComponents() {
  // Last created first; each one unlinks itself.
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    // The hook runs while the derived object is still complete, and it may free the component or
    // add others. The last entry is therefore compared again before anything is deleted.
    c->BeforeDestruction();
    if (FComponents.empty() || FComponents.back() != c) continue;  // it went away by itself
    // Unlinking first leaves FOwner null, so the destructor does not remove the component from
    // this list a second time.
    RemoveComponent(c);
    delete c;
  }
}

void TComponent::Destroying() {
  // The flag doubles as the stop: a subtree already marked by its owner is not walked again when
  // its own destructor runs.
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (TComponent* c : FComponents) c->Destroying();
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  const auto& list = FOwner->FComponents;
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

TComponent* TComponent::FindComponent(const String& AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, AName)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* Component) {
  // Leaving the old owner comes before the name check, so inserting a component into the owner it
  // already has does not find the component itself as a duplicate.
  if (Component->FOwner) Component->FOwner->RemoveComponent(Component);
  if (!Component->FName.empty() && FindComponent(Component->FName))
    throw EComponentError("A component named " + Component->FName + " already exists");
  FComponents.push_back(Component);
  ++FComponentsChanges;
  Component->FOwner = this;
  NotifyAll(Component, opInsert);
}

void TComponent::RemoveComponent(TComponent* Component) {
  // Handlers run while the component is still in the list and still has its owner; only then is it
  // unlinked.
  NotifyAll(Component, opRemove);
  Erase(FComponents, Component);
  ++FComponentsChanges;
  Component->FOwner = nullptr;
}

void TComponent::NotifyAll(TComponent* AComponent, TOperation Operation) { Notification(AComponent, Operation); }

void TComponent::SetName(const String& NewName) {
  if (FName == NewName) return;
  if (!NewName.empty() && !IsIdent(NewName)) throw EComponentError("\"" + NewName + "\" is not a valid component name");
  if (FOwner && !NewName.empty()) {
    TComponent* same = FOwner->FindComponent(NewName);
    // Names are compared without case, so changing button1 to Button1 finds this very component,
    // which is no clash. Empty names are exempt and may repeat among siblings.
    if (same && same != this) throw EComponentError("A component named " + NewName + " already exists");
  }
  FName = NewName;
}

void TComponent::SetDesigning(bool Value) {
  ChangeState(csDesigning, Value);
  for (TComponent* c : FComponents) c->SetDesigning(Value);
}

void TComponent::ChangeState(TComponentStateFlag Flag, bool On) {
  if (On) {
    FComponentState.Include(Flag);
  } else {
    FComponentState.Exclude(Flag);
  }
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
    FFreeNotifies.push_back(AComponent);
    // Watching is mutual, so whichever of the two dies first tells the other. The call back ends
    // at once, because each side is listed before it calls the other.
    AComponent->FreeNotification(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  // Removes both directions of the link that FreeNotification made; one left behind would be a
  // dangling pointer once its component is freed.
  Erase(FFreeNotifies, AComponent);
  if (AComponent) Erase(AComponent->FFreeNotifies, this);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
  for (TComponentReference* r : FReferences)
    if (r->FValue == AComponent) r->FValue = nullptr;
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent) {
    RemoveNotification(AComponent);
    RemoveFreeNotification(AComponent);
  }
  // What this component owns hears of it too (a copy: a handler may free components). Each
  // is looked up again only once the list has changed: a menu of thousands of items would
  // otherwise take a cubic time to fill.
  const std::vector<TComponent*> owned = FComponents;
  // While the counter is unchanged, the copied pointers are all still owned. After an insertion or
  // removal each one is searched for before use, since it may have been freed.
  const unsigned changes = FComponentsChanges;
  for (TComponent* c : owned)
    if (changes == FComponentsChanges || std::find(FComponents.begin(), FComponents.end(), c) != FComponents.end())
      c->Notification(AComponent, Operation);
}

void TComponent::GetChildren(const TGetChildProc&, TComponent*) {}

void TComponent::BeginLoading() { FComponentState.Include(csLoading).Include(csReading); }

void TComponent::Loaded() { FComponentState.Exclude(csLoading).Exclude(csReading); }

// --- TDataModule

const TClassInfo& TDataModule::StaticClass() {
  static const TClassInfo info = TClassBuilder<TDataModule>("TDataModule", &TComponent::StaticClass())
                                     .Event("OnCreate", &TDataModule::OnCreate)
                                     .Event("OnDestroy", &TDataModule::OnDestroy)
                                     .Done();
  return info;
}

namespace {
// Trivially destructible: a module of a library may be freed after static destruction.
std::vector<TDataModule*>* DataModules = nullptr;
}  // namespace

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) {
  if (!DataModules) DataModules = new std::vector<TDataModule*>;
  DataModules->push_back(this);
}

TDataModule::~TDataModule() {
  DataModules->erase(std::remove(DataModules->begin(), DataModules->end(), this), DataModules->end());
  // The list goes with the last module. The null pointer makes FindGlobalComponent find nothing
  // and lets a later constructor start a new list.
  if (DataModules->empty()) {
    delete DataModules;
    DataModules = nullptr;
  }
}

// Searches data modules only, in order of creation and ignoring case; the first match wins.
TComponent* FindGlobalComponent(const String& Name) {
  if (!DataModules || Name.empty()) return nullptr;
  for (TDataModule* module : *DataModules)
    if (SameText(module->Name(), Name)) return module;
  return nullptr;
}

void TDataModule::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TDataModule::AfterConstruction() {
  // OnCreate fires only if it is set by the time DoCreate runs, so this step must stay first.
  InitInheritedComponent(this);
  DoCreate();
}

void TDataModule::BeforeDestruction() {
  // DestroyComponents can call this again for the same module when a handler adds a component; the
  // flag keeps OnDestroy to one call.
  if (FDestroyed) return;
  FDestroyed = true;
  if (OnDestroy) OnDestroy(this);
}

void TDataModule::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // Answers only when the module itself is the root, and leaves out components that have a parent.
  if (Root != this) return;
  for (int i = 0; i < ComponentCount(); ++i)
    if (!Components(i)->HasParent()) Proc(Components(i));
}

// --- collections

const TClassInfo& TCollectionItem::StaticClass() {
  static const TClassInfo info = TClassBuilder<TCollectionItem>("TCollectionItem", &TPersistent::StaticClass()).Done();
  return info;
}

TCollectionItem::TCollectionItem(TCollection* Collection) : FCollection(Collection) {
  if (Collection) Collection->FItems.push_back(this);
}

TCollectionItem::~TCollectionItem() {
  // An item takes itself out of its collection, so deleting it is enough. The loop in
  // TCollection::Clear ends only because of this.
  if (FCollection) Erase(FCollection->FItems, this);
}

int TCollectionItem::Index() const {
  if (!FCollection) return -1;
  const auto& items = FCollection->FItems;
  return static_cast<int>(std::find(items.begin(), items.end(), this) - items.begin());
}

const TClassInfo& TCollection::StaticClass() {
  static const TClassInfo info = TClassBuilder<TCollection>("TCollection", &TPersistent::StaticClass()).Done();
  return info;
}

TCollection::TCollection(TItemFactory ItemFactory) : FItemFactory(std::move(ItemFactory)) {}

TCollection::~TCollection() { Clear(); }

TCollectionItem* TCollection::Items(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FItems[static_cast<size_t>(Index)];
}

void TCollection::Clear() {
  while (!FItems.empty()) delete FItems.back();
}

void TCollection::Delete(int Index) { delete Items(Index); }

void TCollection::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TCollection*>(Source);
  if (!other) return TPersistent::Assign(Source);
  // Clearing first would empty the source if a collection were assigned to itself.
  if (other == this) return;
  Clear();
  // Each item copies itself. An item class that handles neither Assign nor AssignTo throws here,
  // after the old items are gone.
  for (TCollectionItem* item : other->FItems) Add()->Assign(item);
}

// --- TList

void TList::Check(int Index, int Limit) const {
  // Limit is inclusive: Count() - 1 for access, Count() for insertion. On an empty list access
  // gets -1, so every index fails.
  if (Index < 0 || Index > Limit) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

void* TList::Items(int Index) const {
  Check(Index, Count() - 1);
  return FItems[static_cast<size_t>(Index)];
}

void TList::SetItem(int Index, void* Item) {
  Check(Index, Count() - 1);
  FItems[static_cast<size_t>(Index)] = Item;
}

int TList::Add(void* Item) {
  FItems.push_back(Item);
  return Count() - 1;
}

void TList::Insert(int Index, void* Item) {
  Check(Index, Count());
  FItems.insert(FItems.begin() + Index, Item);
}

void TList::Delete(int Index) {
  Check(Index, Count() - 1);
  FItems.erase(FItems.begin() + Index);
}

int TList::IndexOf(const void* Item) const {
  const auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

int TList::Remove(const void* Item) {
  const int index = IndexOf(Item);
  if (index >= 0) Delete(index);
  return index;
}

// NewIndex is the position in the finished list: moving 0 to 2 in A B C D gives B C A D. Both
// indexes are checked before the erase, so a bad one changes nothing.
void TList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  void* item = Items(CurIndex);
  Check(NewIndex, Count() - 1);
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, item);
}

// --- TObjectList

void TObjectList::Delete(int Index) {
  TObject* item = Items(Index);
  // The entry leaves the list before the object is deleted, so the object's destructor cannot find
  // itself there.
  FList.Delete(Index);
  if (OwnsObjects) delete item;
}

int TObjectList::Remove(TObject* Item) {
  const int index = FList.Remove(Item);
  if (index >= 0 && OwnsObjects) delete Item;
  return index;
}

// Takes the object out without deleting it even when OwnsObjects is set; the caller then has to
// free it.
TObject* TObjectList::Extract(TObject* Item) { return FList.Remove(Item) >= 0 ? Item : nullptr; }

void TObjectList::Clear() {
  while (Count() > 0) Delete(Count() - 1);
}

// --- TStrings

int TStrings::IndexOf(const String& S) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Get(i), S)) return i;
  return -1;
}

int TStrings::Add(const String& S) {
  const int index = Count();
  Insert(index, S);
  return index;
}

int TStrings::AddObject(const String& S, TObject* Object) {
  const int index = Add(S);
  // Add's result must be used, because a sorted list may place the string anywhere. If it ignored
  // a duplicate, the object replaces that of the existing entry.
  PutObject(index, Object);
  return index;
}

String TStrings::Names(int Index) const {
  const String s = Get(Index);
  const size_t eq = s.find('=');
  return eq == String::npos ? String() : s.substr(0, eq);
}

int TStrings::IndexOfName(const String& Name) const {
  for (int i = 0; i < Count(); ++i) {
    const String s = Get(i);
    const size_t eq = s.find('=');
    if (eq != String::npos && SameText(s.substr(0, eq), Name)) return i;
  }
  return -1;
}

String TStrings::Values(const String& Name) const {
  const int i = IndexOfName(Name);
  // Skips the name and its equals sign: for Color=Red and the name color, six characters go and
  // Red remains. A missing name and an empty value both give an empty string.
  return i < 0 ? String() : Get(i).substr(Name.size() + 1);
}

void TStrings::SetValue(const String& Name, const String& Value) {
  const int i = IndexOfName(Name);
  // An empty value deletes the entry rather than storing a bare "Name=".
  if (Value.empty()) {
    if (i >= 0) Delete(i);
  } else if (i >= 0) {
    Put(i, Name + "=" + Value);
  } else {
    Add(Name + "=" + Value);
  }
}

String TStrings::Text() const {
  String text;
  for (int i = 0; i < Count(); ++i) text += Get(i) + LineBreak;
  return text;
}

// Line ends are terminators, not separators: "a\nb\n" gives two strings, while "a\n\nb" gives
// three with an empty one between. A carriage return is dropped only just before the line feed or
// at the end of the text.
void TStrings::SetText(const String& Value) {
  Clear();
  size_t start = 0;
  while (start < Value.size()) {
    size_t end = Value.find('\n', start);
    if (end == String::npos) end = Value.size();
    size_t stop = end;
    if (stop > start && Value[stop - 1] == '\r') --stop;
    Add(Value.substr(start, stop - start));
    start = end + 1;
  }
}

String TStrings::CommaText() const {
  String text;
  for (int i = 0; i < Count(); ++i) {
    const String s = Get(i);
    if (i) text += ',';
    // Quoting an empty string keeps a list with one empty item apart from an empty list, whose
    // text is empty. Inner quotes are doubled, so a"b is written as "a""b".
    if (s.empty() || s.find_first_of(" ,\"") != String::npos) {
      text += '"';
      for (char c : s) text += c == '"' ? String("\"\"") : String(1, c);
      text += '"';
    } else {
      text += s;
    }
  }
  return text;
}

void TStrings::SetCommaText(const String& Value) {
  Clear();
  size_t i = 0;
  const size_t n = Value.size();
  while (i < n) {
    while (i < n && Value[i] == ' ') ++i;
    if (i >= n) break;
    String item;
    if (Value[i] == '"') {
      ++i;
      while (i < n) {
        // A doubled quote stands for one quote character; a single one ends the item, and whatever
        // follows it up to the next comma is dropped.
        if (Value[i] == '"') {
          if (i + 1 < n && Value[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += Value[i++];
      }
      while (i < n && Value[i] != ',') ++i;
    } else {
      while (i < n && Value[i] != ',' && Value[i] != ' ') item += Value[i++];
      while (i < n && Value[i] == ' ') ++i;
    }
    Add(item);
    // Outside quotes spaces separate as well: a b,c gives three items. In a,,b the second comma
    // yields an empty item, but a comma at the very end adds none.
    if (i < n && Value[i] == ',') ++i;
  }
}

void TStrings::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TStrings*>(Source);
  if (!other) return TPersistent::Assign(Source);
  if (other == this) return;
  Clear();
  for (int i = 0; i < other->Count(); ++i) AddObject(other->Get(i), other->GetObject(i));
}

// --- TStringList

void TStringList::Check(int Index, int Limit) const {
  if (Index < 0 || Index > Limit) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

String TStringList::Get(int Index) const {
  Check(Index, Count() - 1);
  return FItems[static_cast<size_t>(Index)].S;
}

void TStringList::Put(int Index, const String& S) {
  // Replacing a string in place could break the order Find searches by. PutObject has no such
  // check, as objects play no part in the order.
  if (FSorted) throw EListError("Operation not allowed on sorted list");
  Check(Index, Count() - 1);
  FItems[static_cast<size_t>(Index)].S = S;
}

TObject* TStringList::GetObject(int Index) const {
  Check(Index, Count() - 1);
  return FItems[static_cast<size_t>(Index)].Object;
}

void TStringList::PutObject(int Index, TObject* Object) {
  Check(Index, Count() - 1);
  FItems[static_cast<size_t>(Index)].Object = Object;
}

void TStringList::Insert(int Index, const String& S) {
  if (FSorted) throw EListError("Operation not allowed on sorted list");
  Check(Index, Count());
  FItems.insert(FItems.begin() + Index, TItem{S, nullptr});
}

void TStringList::Delete(int Index) {
  Check(Index, Count() - 1);
  FItems.erase(FItems.begin() + Index);
}

// Sort and Find must share this comparison, since the binary search is only right for the order it
// produced.
int TStringList::Compare(const String& A, const String& B) const {
  return CaseSensitive ? A.compare(B) : CompareText(A, B);
}

int TStringList::IndexOf(const String& S) const {
  if (!FSorted) {
    for (int i = 0; i < Count(); ++i)
      if (Compare(FItems[static_cast<size_t>(i)].S, S) == 0) return i;
    return -1;
  }
  int index = 0;
  return Find(S, index) ? index : -1;
}

int TStringList::Add(const String& S) {
  if (!FSorted) return TStrings::Add(S);
  int index = 0;
  if (Find(S, index)) {
    if (Duplicates == dupIgnore) return index;
    if (Duplicates == dupError) throw EListError("String list does not allow duplicates");
  }
  // Find has left index at the insertion point, so the order holds without sorting again. An
  // accepted duplicate goes before its equals.
  FItems.insert(FItems.begin() + index, TItem{S, nullptr});
  return index;
}

bool TStringList::Find(const String& S, int& Index) const {
  int lo = 0;
  int hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = Compare(FItems[static_cast<size_t>(mid)].S, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      // A match also moves hi down, so lo ends on the first of several equals. Searching b in a b
      // b c hits index 1, then 0, and returns Index 1. Without a match Index is where the string
      // belongs.
      hi = mid - 1;
      if (c == 0) found = true;
    }
  }
  Index = lo;
  return found;
}

void TStringList::Sort() {
  // A stable sort keeps equal strings, and the objects with them, in their earlier order.
  std::stable_sort(FItems.begin(), FItems.end(),
                   [this](const TItem& A, const TItem& B) { return Compare(A.S, B.S) < 0; });
}

void TStringList::SetSorted(bool Value) {
  // Sorts only on the change from unsorted; switching off keeps the present order and allows Put
  // and Insert again.
  if (Value && !FSorted) Sort();
  FSorted = Value;
}

}  // namespace vcl

namespace vcl {
namespace {
// The constant exists for its initialiser, which registers both classes during static
// initialisation. Each StaticClass builds its table on first call, parent included, so
// initialisation order does not matter to them.
const bool Registered = (RegisterClasses({&TComponent::StaticClass(), &TDataModule::StaticClass()}), true);
}  // namespace
}  // namespace vcl
