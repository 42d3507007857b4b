/*
 * Answers questions about published-property tables: which identifier stands for a value, which
 * class table holds a name, and whether a property has to be written out. Lookups start at a class
 * and climb Parent links, so the most derived entry is found first, while enumeration runs the
 * other way, base class first. A process-wide registry maps class names to their tables. Names
 * compare without regard to ASCII case throughout.
 */
#include "vcl/TypInfo.h"

#include <map>

namespace vcl {

int TEnumInfo::ValueOf(const String& Ident) const {
  // The index is the ordinal, so Names may have no gaps.
  for (size_t i = 0; i < Names.size(); ++i)
    if (SameText(Names[i], Ident)) return static_cast<int>(i);
  return -1;
}

const char* TIdentMap::NameOf(int64_t Value) const {
  // When several entries share a value, the first one listed supplies the name.
  for (const TEntry& e : Entries)
    if (e.Value == Value) return e.Name;
  return nullptr;
}

std::optional<int64_t> TIdentMap::ValueOf(const String& Ident) const {
  for (const TEntry& e : Entries)
    if (SameText(e.Name, Ident)) return e.Value;
  return std::nullopt;
}

bool TPropInfo::IsWritten(const TPersistent& Instance) const {
  if (!IsStored(Instance)) return false;
  // Nested objects and events are built without Get, so only their stored test counts here.
  if (!Get) return true;
  const TValue value = Get(Instance);
  if (Default) return value != *Default;
  // Without a declared default, ordinal values are always written; the rest only when set.
  switch (Kind) {
    case TTypeKind::tkString: return !std::get<String>(value).empty();
    case TTypeKind::tkFloat: return std::get<double>(value) != 0.0;
    case TTypeKind::tkComponent: return std::get<TComponent*>(value) != nullptr;
    default: return true;
  }
}

bool TClassInfo::InheritsFrom(const TClassInfo& Class) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    if (c == &Class) return true;
  return false;
}

// A redeclaration in a derived class hides its parent's entry.
const TPropInfo* TClassInfo::FindProp(const String& PropName) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    for (const TPropInfo& p : c->Props)
      if (SameText(p.Name, PropName)) return &p;
  return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(const String& MethodName) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    for (const TMethodInfo& m : c->Methods)
      if (SameText(m.Name, MethodName)) return &m;
  return nullptr;
}

void TClassInfo::ForEachProp(const std::function<void(const TPropInfo&)>& Proc) const {
  // A redeclared property (a new default) keeps its first place and takes the newest entry.
  std::vector<const TClassInfo*> chain;
  for (const TClassInfo* c = this; c; c = c->Parent) chain.insert(chain.begin(), c);
  std::vector<const TPropInfo*> list;
  for (const TClassInfo* c : chain) {
    for (const TPropInfo& p : c->Props) {
      bool replaced = false;
      // q refers to the list slot, so assigning replaces it in place: a base with A, B and a
      // descendant with A, C give A, B, C, with A from the descendant.
      for (const TPropInfo*& q : list)
        if (SameText(q->Name, p.Name)) q = &p, replaced = true;
      if (!replaced) list.push_back(&p);
    }
  }
  for (const TPropInfo* p : list) Proc(*p);
}

namespace {

struct TNoCase {
  bool operator()(const String& A, const String& B) const { return CompareText(A, B) < 0; }
};

std::map<String, const TClassInfo*, TNoCase>& Registry() {
  static std::map<String, const TClassInfo*, TNoCase> registry;
  return registry;
}

}  // namespace

// Only the address is kept, so the table must outlive its registration; a later class of the same
// name takes over the entry.
void RegisterClass(const TClassInfo& Class) { Registry()[Class.Name] = &Class; }

void RegisterClasses(std::initializer_list<const TClassInfo*> Classes) {
  for (const TClassInfo* c : Classes) RegisterClass(*c);
}

void UnregisterClass(const TClassInfo& Class) {
  const auto it = Registry().find(Class.Name);
  // An entry since taken over by another table stays.
  if (it != Registry().end() && it->second == &Class) Registry().erase(it);
}

const TClassInfo* FindClassInfo(const String& ClassName) {
  const auto it = Registry().find(ClassName);
  return it == Registry().end() ? nullptr : it->second;
}

}  // namespace vcl
