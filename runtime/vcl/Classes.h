#pragma once
// Components and ownership: an owner frees the components it owns.
#include <cstdint>
#include <functional>
#include <vector>

#include "vcl/SysUtils.h"

namespace vcl {

class TObject {
 public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TStream;
class TFiler;
using TStreamProc = std::function<void(TStream* Stream)>;

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// An object that can take the contents of another and name extra data for form files.
class TPersistent : public TObject {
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
  virtual void DefineBinaryProperty(const String& Name, TStreamProc ReadData, TStreamProc WriteData,
                                    bool HasData) = 0;
  void DefinePropertiesOf(TPersistent* Instance) { Instance->DefineProperties(this); }
};

class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const { return FComponents[static_cast<size_t>(Index)]; }

  String Name;
  intptr_t Tag = 0;

 private:
  void InsertComponent(TComponent* Component);
  void RemoveComponent(TComponent* Component);

  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
};

}  // namespace vcl
