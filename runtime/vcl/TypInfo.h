#pragma once
// Published properties as data: one table per class of names, kinds, accessors, declared
// defaults and stored tests, and the published methods events are bound to by name. Form
// resources are read and written with these tables; a registry finds classes by name.
#include <any>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <optional>
#include <typeinfo>
#include <variant>
#include <vector>

#include "vcl/Classes.h"

namespace vcl {

enum class TTypeKind {
  tkInteger,
  tkFloat,
  tkBoolean,
  tkEnumeration,  // written by identifier
  tkSet,          // [a, b]; the value is the member bit mask
  tkString,
  tkColor,       // an integer or a colour identifier
  tkComponent,   // a reference to another component, by name
  tkClass,       // a nested persistent object, written as Name.Property
  tkCollection,  // < item … end >
  tkMethod,      // an event, by the name of a published method of the root
};

// Identifiers of an enumeration, in ordinal order from 0.
struct TEnumInfo {
  const char* Name;
  std::vector<const char*> Names;
  // The ordinal of an identifier (without regard to case); -1 when there is none.
  int ValueOf(const String& Ident) const;
};

// Identifiers for integer values (colours, cursors); a value without one is written as a number.
struct TIdentMap {
  struct TEntry {
    int64_t Value;
    const char* Name;
  };
  std::vector<TEntry> Entries;
  const char* NameOf(int64_t Value) const;
  std::optional<int64_t> ValueOf(const String& Ident) const;
};

using TValue = std::variant<std::monostate, int64_t, double, bool, String, TComponent*>;

struct TPropInfo {
  String Name;
  TTypeKind Kind = TTypeKind::tkInteger;
  const TEnumInfo* Enum = nullptr;       // tkEnumeration, tkSet
  const TIdentMap* Idents = nullptr;     // tkColor and integers with identifiers
  const TClassInfo* RefClass = nullptr;  // tkComponent: the class a referenced component must be of
  std::function<TValue(const TPersistent&)> Get;
  std::function<void(TPersistent&, const TValue&)> Set;
  // tkClass, tkCollection: the nested object (owned by the instance).
  std::function<TPersistent*(TPersistent&)> Object;
  // tkMethod: binds a method of the root (an std::any holding the event type), and reads
  // back the bound object and method name.
  const std::type_info* Signature = nullptr;
  std::function<void(TPersistent&, const std::any&)> SetMethod;
  std::function<std::pair<TObject*, const char*>(const TPersistent&)> GetMethod;
  std::optional<TValue> Default;  // none: the value is always written
  std::function<bool(const TPersistent&)> Stored;

  bool IsStored(const TPersistent& Instance) const { return !Stored || Stored(Instance); }
  // Stored and different from the declared default (empty strings, zero numbers, null
  // references and false count as defaults of properties that declare none).
  bool IsWritten(const TPersistent& Instance) const;
};

struct TMethodInfo {
  String Name;
  const std::type_info* Signature;
  std::function<std::any(TObject& Self)> Bind;
};

struct TClassInfo {
  const char* Name = "";
  const TClassInfo* Parent = nullptr;
  // Components only: makes an instance owned by the given owner.
  TComponent* (*Create)(TComponent* Owner) = nullptr;
  std::vector<TPropInfo> Props;
  std::vector<TMethodInfo> Methods;

  bool InheritsFrom(const TClassInfo& Class) const;
  // Looked up here, then in the parents; names compare without regard to case.
  const TPropInfo* FindProp(const String& PropName) const;
  const TMethodInfo* FindMethod(const String& MethodName) const;
  // Base class properties first, each class's in declaration order.
  void ForEachProp(const std::function<void(const TPropInfo&)>& Proc) const;
};

// The classes a form resource may name.
void RegisterClass(const TClassInfo& Class);
void RegisterClasses(std::initializer_list<const TClassInfo*> Classes);
void UnregisterClass(const TClassInfo& Class);
const TClassInfo* FindClassInfo(const String& ClassName);

// Builds a class table from typed accessors: getters take const T&, setters T& and the
// value; member functions and data members work as both.
template <class T>
class TClassBuilder {
 public:
  TClassBuilder(const char* Name, const TClassInfo* Parent) {
    FInfo.Name = Name;
    FInfo.Parent = Parent;
    if constexpr (std::is_base_of_v<TComponent, T> && !std::is_abstract_v<T> &&
                  std::is_constructible_v<T, TComponent*>) {
      FInfo.Create = [](TComponent* Owner) -> TComponent* { return new T(Owner); };
    }
  }

  template <class G, class S>
  TClassBuilder& Int(const char* Name, G Get, S Set, std::optional<int64_t> Default = int64_t{0}) {
    return Scalar<int64_t>(Name, TTypeKind::tkInteger, Get, Set, Default ? TValue(*Default) : std::optional<TValue>());
  }
  template <class G, class S>
  TClassBuilder& Float(const char* Name, G Get, S Set, std::optional<double> Default = 0.0) {
    return Scalar<double>(Name, TTypeKind::tkFloat, Get, Set, Default ? TValue(*Default) : std::optional<TValue>());
  }
  template <class G, class S>
  TClassBuilder& Bool(const char* Name, G Get, S Set, bool Default) {
    return Scalar<bool>(Name, TTypeKind::tkBoolean, Get, Set, TValue(Default));
  }
  template <class G, class S>
  TClassBuilder& Str(const char* Name, G Get, S Set) {
    return Scalar<String>(Name, TTypeKind::tkString, Get, Set, TValue(String()));
  }
  template <class G, class S>
  TClassBuilder& Color(const char* Name, G Get, S Set, std::optional<int64_t> Default, const TIdentMap* Idents) {
    Scalar<int64_t>(Name, TTypeKind::tkColor, Get, Set, Default ? TValue(*Default) : std::optional<TValue>());
    FInfo.Props.back().Idents = Idents;
    return *this;
  }
  template <class G, class S, class E>
  TClassBuilder& Enum(const char* Name, G Get, S Set, const TEnumInfo& Info, E Default) {
    TPropInfo p = Base(Name, TTypeKind::tkEnumeration, TValue(static_cast<int64_t>(Default)));
    p.Enum = &Info;
    p.Get = [Get](const TPersistent& I) { return TValue(static_cast<int64_t>(std::invoke(Get, Self(I)))); };
    p.Set = [Set](TPersistent& I, const TValue& V) { Assign(Set, Self(I), static_cast<E>(std::get<int64_t>(V))); };
    return Add(std::move(p));
  }
  template <class G, class S, class E>
  TClassBuilder& SetOf(const char* Name, G Get, S Set, const TEnumInfo& Info, TSet<E> Default) {
    TPropInfo p = Base(Name, TTypeKind::tkSet, TValue(static_cast<int64_t>(Default.Bits())));
    p.Enum = &Info;
    p.Get = [Get](const TPersistent& I) {
      return TValue(static_cast<int64_t>(TSet<E>(std::invoke(Get, Self(I))).Bits()));
    };
    p.Set = [Set](TPersistent& I, const TValue& V) {
      Assign(Set, Self(I), TSet<E>::FromBits(static_cast<uint64_t>(std::get<int64_t>(V))));
    };
    return Add(std::move(p));
  }
  template <class R, class G, class S>
  TClassBuilder& Ref(const char* Name, G Get, S Set) {
    TPropInfo p = Base(Name, TTypeKind::tkComponent, TValue(static_cast<TComponent*>(nullptr)));
    p.RefClass = &R::StaticClass();
    p.Get = [Get](const TPersistent& I) {
      return TValue(static_cast<TComponent*>(static_cast<R*>(std::invoke(Get, Self(I)))));
    };
    p.Set = [Set](TPersistent& I, const TValue& V) { Assign(Set, Self(I), static_cast<R*>(std::get<TComponent*>(V))); };
    return Add(std::move(p));
  }
  // A nested persistent object the instance owns (a font, a picture).
  template <class O>
  TClassBuilder& Object(const char* Name, O Get, TTypeKind Kind = TTypeKind::tkClass) {
    TPropInfo p = Base(Name, Kind, std::nullopt);
    p.Object = [Get](TPersistent& I) -> TPersistent* { return std::invoke(Get, Self(I)); };
    return Add(std::move(p));
  }
  template <class Sig>
  TClassBuilder& Event(const char* Name, TMethodEvent<Sig> T::*Member) {
    TPropInfo p = Base(Name, TTypeKind::tkMethod, std::nullopt);
    p.Signature = &typeid(Sig);
    p.SetMethod = [Member](TPersistent& I, const std::any& M) {
      Self(I).*Member = std::any_cast<TMethodEvent<Sig>>(M);
    };
    p.GetMethod = [Member](const TPersistent& I) {
      const TMethodEvent<Sig>& e = Self(I).*Member;
      return std::pair<TObject*, const char*>(e.Data(), e.MethodName());
    };
    return Add(std::move(p));
  }
  // A published method that form resources can bind events to.
  template <class R, class... A>
  TClassBuilder& Method(const char* Name, R (T::*Code)(A...)) {
    TMethodInfo m;
    m.Name = Name;
    m.Signature = &typeid(R(A...));
    m.Bind = [Code, Name](TObject& O) -> std::any { return TMethodEvent<R(A...)>(static_cast<T*>(&O), Code, Name); };
    FInfo.Methods.push_back(std::move(m));
    return *this;
  }
  // The last property's stored test.
  template <class P>
  TClassBuilder& Stored(P Test) {
    FInfo.Props.back().Stored = [Test](const TPersistent& I) { return static_cast<bool>(std::invoke(Test, Self(I))); };
    return *this;
  }
  // The last property's identifiers for integer values.
  TClassBuilder& Idents(const TIdentMap& Map) {
    FInfo.Props.back().Idents = &Map;
    return *this;
  }

  TClassInfo Done() { return std::move(FInfo); }

 private:
  static const T& Self(const TPersistent& I) { return static_cast<const T&>(I); }
  static T& Self(TPersistent& I) { return static_cast<T&>(I); }
  template <class S, class V>
  static void Assign(S Set, T& Instance, V&& Value) {
    if constexpr (std::is_member_object_pointer_v<S>) {
      Instance.*Set = std::forward<V>(Value);
    } else {
      std::invoke(Set, Instance, std::forward<V>(Value));
    }
  }
  static TPropInfo Base(const char* Name, TTypeKind Kind, std::optional<TValue> Default) {
    TPropInfo p;
    p.Name = Name;
    p.Kind = Kind;
    p.Default = std::move(Default);
    return p;
  }
  template <class V, class G, class S>
  TClassBuilder& Scalar(const char* Name, TTypeKind Kind, G Get, S Set, std::optional<TValue> Default) {
    TPropInfo p = Base(Name, Kind, std::move(Default));
    p.Get = [Get](const TPersistent& I) { return TValue(static_cast<V>(std::invoke(Get, Self(I)))); };
    p.Set = [Set](TPersistent& I, const TValue& Value) {
      using Arg = std::decay_t<decltype(std::invoke(Get, std::declval<const T&>()))>;
      const V v = std::get<V>(Value);
      if constexpr (std::is_integral_v<Arg> && !std::is_same_v<Arg, bool>) {
        // Hexadecimal words such as $FF4D483F read as signed 32-bit values; an unsigned
        // 32-bit property takes their bits.
        constexpr bool word = std::is_unsigned_v<Arg> && sizeof(Arg) == 4;
        const V low = word ? static_cast<V>(std::numeric_limits<int32_t>::min())
                           : static_cast<V>(std::numeric_limits<Arg>::min());
        if (v < low || v > static_cast<V>(std::numeric_limits<Arg>::max()))
          throw EConvertError("Value " + std::to_string(v) + " is out of range");
      }
      Assign(Set, Self(I), static_cast<Arg>(v));
    };
    return Add(std::move(p));
  }
  TClassBuilder& Add(TPropInfo P) {
    FInfo.Props.push_back(std::move(P));
    return *this;
  }
  TClassInfo FInfo;
};

}  // namespace vcl
