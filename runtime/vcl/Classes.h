#pragma once
// Components and ownership: an owner frees the components it owns; free notifications
// clear every reference to a component that goes away. Method references, small sets,
// lists and string lists.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "vcl/SysUtils.h"

namespace vcl {

struct TClassInfo;

class TObject {
 public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;

  // Run by Construct after the constructor, and by Free (and owners) before the destructor,
  // while the whole object stands.
  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}

  // The class's published description: the nearest class up the tree that declares one.
  virtual const TClassInfo* ClassInfo() const { return nullptr; }
  // The declared class name, else the C++ one.
  String ClassName() const;
  // True when this object's class is Class or descends from it.
  bool InheritsFrom(const TClassInfo& Class) const;
};

// Runs BeforeDestruction, then deletes; null is allowed.
inline void Free(TObject* Object) {
  if (!Object) return;
  Object->BeforeDestruction();
  delete Object;
}

// Makes an object and runs its AfterConstruction (forms and data modules read their form
// resource there); an exception frees it again.
template <class T, class... A>
T* Construct(A&&... Args) {
  T* object = new T(std::forward<A>(Args)...);
  try {
    object->AfterConstruction();
  } catch (...) {
    delete object;
    throw;
  }
  return object;
}

// Declares a class's published description; its table is built in the .cpp.
#define VCL_DECLARE_CLASS                        \
 public:                                         \
  static const ::vcl::TClassInfo& StaticClass(); \
  const ::vcl::TClassInfo* ClassInfo() const override { return &StaticClass(); }

// A method reference: the code and the object it runs on. A plain function or lambda is
// code without an object. Bound by name from a form resource it also keeps that name, so
// that a writer can name it again.
template <class Sig>
class TMethodEvent;

template <class R, class... A>
class TMethodEvent<R(A...)> {
 public:
  using Signature = R(A...);

  TMethodEvent() = default;
  TMethodEvent(std::nullptr_t) {}  // NOLINT: assigning nullptr clears the event
  template <class F, class = std::enable_if_t<std::is_invocable_r_v<R, F&, A...> &&
                                              !std::is_same_v<std::decay_t<F>, TMethodEvent>>>
  TMethodEvent(F Code) : FCode(std::move(Code)) {}  // NOLINT: lambdas convert
  template <class T>
  TMethodEvent(T* Object, R (T::*Method)(A...), const char* Name = nullptr)
      : FCode([Object, Method](A... Args) -> R { return (Object->*Method)(std::forward<A>(Args)...); }),
        FData(Object),
        FName(Name) {}

  explicit operator bool() const { return static_cast<bool>(FCode); }
  R operator()(A... Args) const { return FCode(std::forward<A>(Args)...); }
  friend bool operator==(const TMethodEvent& E, std::nullptr_t) { return !E; }

  TObject* Data() const { return FData; }
  // The published method's name when bound by name, else null.
  const char* MethodName() const { return FName; }

 private:
  std::function<R(A...)> FCode;
  TObject* FData = nullptr;
  const char* FName = nullptr;
};

using TNotifyEvent = TMethodEvent<void(TObject* Sender)>;

// A set of up to 64 members of an enumeration, as the framework's set types.
template <class E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> Members) {
    for (E m : Members) FBits |= Bit(m);
  }
  static constexpr TSet FromBits(uint64_t Bits) {
    TSet s;
    s.FBits = Bits;
    return s;
  }
  constexpr bool Contains(E M) const { return (FBits & Bit(M)) != 0; }
  constexpr TSet& Include(E M) {
    FBits |= Bit(M);
    return *this;
  }
  constexpr TSet& Exclude(E M) {
    FBits &= ~Bit(M);
    return *this;
  }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr uint64_t Bits() const { return FBits; }
  constexpr TSet operator+(TSet O) const { return FromBits(FBits | O.FBits); }
  constexpr TSet operator-(TSet O) const { return FromBits(FBits & ~O.FBits); }
  constexpr TSet operator*(TSet O) const { return FromBits(FBits & O.FBits); }
  friend constexpr bool operator==(TSet, TSet) = default;

 private:
  static constexpr uint64_t Bit(E M) { return uint64_t{1} << static_cast<unsigned>(M); }
  uint64_t FBits = 0;
};

class TStream;
class TFiler;
using TStreamProc = std::function<void(TStream* Stream)>;

class EComponentError : public Exception {
 public:
  using Exception::Exception;
};
class EListError : public Exception {
 public:
  using Exception::Exception;
};

// An object that can take the contents of another and name extra data for form files.
class TPersistent : public TObject {
  VCL_DECLARE_CLASS

 public:
  // Asks Source to assign itself to this object; fails with EConvertError when neither knows how.
  virtual void Assign(TPersistent* Source);

 protected:
  friend class TFiler;
  virtual void AssignTo(TPersistent* Dest);
  // Declares data stored in form files beside the published properties.
  virtual void DefineProperties(TFiler* Filer);
  [[noreturn]] void AssignError(TPersistent* Source);
};

// Form-file reader or writer: a persistent object names its extra data through it.
class TFiler : public TObject {
 public:
  // HasData tells a writer whether there is anything to write.
  virtual void DefineBinaryProperty(const String& Name, TStreamProc ReadData, TStreamProc WriteData, bool HasData) = 0;
  void DefinePropertiesOf(TPersistent* Instance) { Instance->DefineProperties(this); }
};

enum TComponentStateFlag { csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating };
using TComponentState = TSet<TComponentStateFlag>;
enum TOperation { opInsert, opRemove };

class TComponent;

// A reference held by a component to another one; it becomes null when the other is freed.
class TComponentReference {
 public:
  explicit TComponentReference(TComponent* Holder) : FHolder(Holder) {}
  TComponentReference(const TComponentReference&) = delete;
  TComponentReference& operator=(const TComponentReference&) = delete;
  ~TComponentReference();

 protected:
  void Assign(TComponent* Value);
  TComponent* FValue = nullptr;

 private:
  friend class TComponent;
  TComponent* FHolder;
};

template <class T>
class TRef : public TComponentReference {
 public:
  using TComponentReference::TComponentReference;
  TRef& operator=(T* Value) {
    Assign(Value);
    return *this;
  }
  operator T*() const { return static_cast<T*>(FValue); }  // NOLINT: reads as the pointer
  T* operator->() const { return static_cast<T*>(FValue); }
  T* Get() const { return static_cast<T*>(FValue); }
};

using TGetChildProc = std::function<void(TComponent* Child)>;

class TComponent : public TPersistent {
  VCL_DECLARE_CLASS

 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const { return FComponents[static_cast<size_t>(Index)]; }
  int ComponentIndex() const;
  // An owned component by name, compared without regard to case; null when none.
  TComponent* FindComponent(const String& AName) const;
  void InsertComponent(TComponent* Component);
  void RemoveComponent(TComponent* Component);
  void DestroyComponents();

  const String& Name() const { return FName; }
  // An identifier (or empty), unique among the owner's components.
  virtual void SetName(const String& NewName);
  intptr_t Tag = 0;

  TComponentState ComponentState() const { return FComponentState; }
  void SetDesigning(bool Value);
  // Tells the component (and what it owns, when asked) that it is being destroyed.
  void Destroying();

  // Both sides hear of the other's destruction through Notification.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // Form-resource hooks: the component that holds this one in a resource, and the
  // components written inside this one.
  virtual bool HasParent() const { return false; }
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual void SetParentComponent(TComponent*) {}
  virtual void GetChildren(const TGetChildProc& Proc, TComponent* Root);
  // Reading: entered before the first property and left after Loaded.
  void BeginLoading();
  virtual void Loaded();

 protected:
  // Called for this component and every component it owns when a component is inserted
  // into or removed from the owner, and when a component this one watches is freed.
  // The base clears every TRef of this component that points at AComponent.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  void SetComponentState(TComponentState Value) { FComponentState = Value; }
  void ChangeState(TComponentStateFlag Flag, bool On);

 private:
  friend class TComponentReference;
  friend class TFormReader;
  void NotifyAll(TComponent* AComponent, TOperation Operation);
  void RemoveNotification(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  // Counts insertions into and removals from FComponents.
  unsigned FComponentsChanges = 0;
  std::vector<TComponent*> FFreeNotifies;
  std::vector<TComponentReference*> FReferences;
  String FName;
  TComponentState FComponentState;
};

// A container of non-visual components, read from its form resource like a form.
class TDataModule : public TComponent {
  VCL_DECLARE_CLASS

 public:
  explicit TDataModule(TComponent* AOwner);
  ~TDataModule() override;
  // Reads the compiled-in resource named like the class, then raises OnCreate; made
  // through Construct, a descendant is whole by then.
  void AfterConstruction() override;
  // OnDestroy, while the whole module stands (Free and owners call it).
  void BeforeDestruction() override;
  void DoCreate();
  // Writes the owned components that no other component holds.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;

 private:
  bool FDestroyed = false;
};

// The data module of that name among those that exist, or null: form resources name a
// component of another module as Module.Component.
TComponent* FindGlobalComponent(const String& Name);

// Items of a collection, as one collection property of a form resource: < item … end >.
class TCollection;

class TCollectionItem : public TPersistent {
  VCL_DECLARE_CLASS

 public:
  explicit TCollectionItem(TCollection* Collection);
  ~TCollectionItem() override;
  TCollection* Collection() const { return FCollection; }
  int Index() const;

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
};

class TCollection : public TPersistent {
  VCL_DECLARE_CLASS

 public:
  using TItemFactory = std::function<TCollectionItem*(TCollection*)>;
  explicit TCollection(TItemFactory ItemFactory);
  ~TCollection() override;

  int Count() const { return static_cast<int>(FItems.size()); }
  TCollectionItem* Items(int Index) const;
  TCollectionItem* Add() { return FItemFactory(this); }
  void Clear();
  void Delete(int Index);
  void Assign(TPersistent* Source) override;

 private:
  friend class TCollectionItem;
  TItemFactory FItemFactory;
  std::vector<TCollectionItem*> FItems;
};

// A list of untyped pointers, as the framework's.
class TList : public TObject {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  void* Items(int Index) const;
  void SetItem(int Index, void* Item);
  int Add(void* Item);
  void Insert(int Index, void* Item);
  void Delete(int Index);
  int IndexOf(const void* Item) const;
  // Answers the index it had, -1 when it was not in the list.
  int Remove(const void* Item);
  void Clear() { FItems.clear(); }
  void Move(int CurIndex, int NewIndex);

 private:
  void Check(int Index, int Limit) const;
  std::vector<void*> FItems;
};

// A list of objects that, with OwnsObjects, frees what it drops.
class TObjectList : public TObject {
 public:
  explicit TObjectList(bool AOwnsObjects = true) : OwnsObjects(AOwnsObjects) {}
  ~TObjectList() override { Clear(); }
  int Count() const { return FList.Count(); }
  TObject* Items(int Index) const { return static_cast<TObject*>(FList.Items(Index)); }
  int Add(TObject* Item) { return FList.Add(Item); }
  void Insert(int Index, TObject* Item) { FList.Insert(Index, Item); }
  void Delete(int Index);
  int IndexOf(const TObject* Item) const { return FList.IndexOf(Item); }
  int Remove(TObject* Item);
  // Takes an item out without freeing it.
  TObject* Extract(TObject* Item);
  void Clear();
  bool OwnsObjects;

 private:
  TList FList;
};

// Lines of text, each with an optional object.
class TStrings : public TPersistent {
 public:
  virtual int Count() const = 0;
  virtual String Get(int Index) const = 0;
  virtual void Put(int Index, const String& S) = 0;
  virtual TObject* GetObject(int Index) const = 0;
  virtual void PutObject(int Index, TObject* Object) = 0;
  virtual void Insert(int Index, const String& S) = 0;
  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;
  virtual int IndexOf(const String& S) const;

  String operator[](int Index) const { return Get(Index); }
  virtual int Add(const String& S);
  int AddObject(const String& S, TObject* Object);
  int IndexOfName(const String& Name) const;
  // "Name=Value" lines.
  String Names(int Index) const;
  String Values(const String& Name) const;
  void SetValue(const String& Name, const String& Value);
  // Lines joined by LineBreak (each line ends with it); setting splits on LF or CR LF.
  String Text() const;
  void SetText(const String& Value);
  // Comma-separated, quoted when a line holds a space, comma or quote.
  String CommaText() const;
  void SetCommaText(const String& Value);
  void Assign(TPersistent* Source) override;
  String LineBreak = "\n";
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TStrings {
 public:
  int Count() const override { return static_cast<int>(FItems.size()); }
  String Get(int Index) const override;
  void Put(int Index, const String& S) override;
  TObject* GetObject(int Index) const override;
  void PutObject(int Index, TObject* Object) override;
  void Insert(int Index, const String& S) override;
  void Delete(int Index) override;
  void Clear() override { FItems.clear(); }
  int IndexOf(const String& S) const override;
  int Add(const String& S) override;

  // Sorted lists insert in order (Insert is refused) and find by binary search.
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  bool CaseSensitive = false;
  TDuplicates Duplicates = dupIgnore;
  void Sort();
  // Where S is or would go; true when it is there.
  bool Find(const String& S, int& Index) const;

 private:
  struct TItem {
    String S;
    TObject* Object = nullptr;
  };
  int Compare(const String& A, const String& B) const;
  void Check(int Index, int Limit) const;
  std::vector<TItem> FItems;
  bool FSorted = false;
  friend class TStrings;
};

}  // namespace vcl
