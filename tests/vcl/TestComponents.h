#pragma once
// Small components with one published property of every kind, for the streaming tests.
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Menus.h"
#include "vcl/Streams.h"
#include "vcl/TypInfo.h"

namespace vcltest {

using namespace vcl;

enum TMode { mdOff, mdSlow, mdFast };
enum TOption { opLoop, opReverse, opMute };

class TTestFont : public TPersistent {
  VCL_DECLARE_CLASS

 public:
  int32_t Height = 12;
  String Name = "Sans";
};

class TTestItem : public TCollectionItem {
  VCL_DECLARE_CLASS

 public:
  using TCollectionItem::TCollectionItem;
  int32_t Width = 0;
  String Caption;
};

// Every kind of published property, with declared defaults where they make sense.
class TTestWidget : public TComponent {
  VCL_DECLARE_CLASS

 public:
  explicit TTestWidget(TComponent* AOwner);
  ~TTestWidget() override;

  int32_t Count = 3;
  double Ratio = 0.5;
  bool Active = true;
  TMode Mode = mdOff;
  TSet<TOption> Options{opLoop};
  String Title;
  int32_t Color = 0x00FFFFFF;
  TRef<TComponent> Buddy{this};
  TRef<TPopupMenu> Menu{this};
  TTestFont Font;
  TCollection Items{[](TCollection* C) -> TCollectionItem* { return new TTestItem(C); }};
  TStringList Lines;
  std::vector<uint8_t> DIB;
  TNotifyEvent OnChange;
  int LoadedCalls = 0;

  void Loaded() override;

 protected:
  void DefineProperties(TFiler* Filer) override;
};

// The root the test resources are read into.
class TTestModule : public TDataModule {
  VCL_DECLARE_CLASS

 public:
  explicit TTestModule(TComponent* AOwner) : TDataModule(AOwner) {}
  void WidgetChange(TObject* Sender) { Changes.push_back(Sender); }
  void ItemClick(TObject* Sender) { Clicks.push_back(Sender); }
  void WrongShape(TObject*, int) {}
  std::vector<TObject*> Changes;
  std::vector<TObject*> Clicks;
};

}  // namespace vcltest
