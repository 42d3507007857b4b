#pragma once
// The family's framework-based plug-in wrapper: binds the application object to the
// host's windows, keeps the process-wide instance lists and offers the hint, status
// and pitch helpers concrete plug-ins use.
#include <atomic>
#include <cstdint>
#include <memory>

#include "graphics/QuickLists.h"
#include "plugin/KP_PlugClass.h"
#include "vcl/Classes.h"
#include "vcl/Menus.h"

namespace kp {

using vcl::String;

// Holds the current sample rate.
class TAudioRenderer : public vcl::TObject {
 public:
  explicit TAudioRenderer(int32_t ASampleRate) : SampleRate(ASampleRate) {}
  int32_t SampleRate;
};

// Keeps the host's path manager; nothing is called on it.
class TPathManagerWrapper : public vcl::TObject {
 public:
  explicit TPathManagerWrapper(intptr_t APathManager) : PathManager(APathManager) {}
  intptr_t PathManager;
};

struct TRegisteredSideIO {
  String Name;
};

enum TSideIOKind : uint8_t { sioInputs = 0, sioOutputs = 1 };

class TVclKestrelPlug;

// Side inputs or outputs offered to the host; this system registers none.
class TRegisteredSideIOList : public vcl::TObject {
 public:
  TRegisteredSideIOList(TVclKestrelPlug* AOwner, uint8_t AKind);
  ~TRegisteredSideIOList() override;

  TVclKestrelPlug* Owner;
  uint8_t Kind;
  graphics::TQuickListOf<TRegisteredSideIO> Items;
  int32_t HostNumber;
};

enum TUnit : int32_t { uSemitone = 0, uCent = 1, uHertz = 2 };

// A host that never ends its list of entries would hold the GUI thread for ever; a menu
// longer than this is of no use to anyone.
constexpr int32_t MaxHostMenuEntries = 1000;

class TVclKestrelPlug : public TKestrelPlug {
 public:
  TVclKestrelPlug(int32_t Tag, HostObject* AHost);

  void KP_STDCALL FreePlugin() override;
  intptr_t KP_STDCALL HostCommand(int32_t ID, int32_t Index, intptr_t Value) override;
  void KP_STDCALL HostIdle() override;
  int32_t KP_STDCALL HostEvent(int32_t ID, int32_t Value, int32_t Flags) override;

  // Slots 20..23.
  virtual void ShowHostHint(const String& Msg, const String& Prefix);
  virtual void NameFolder(String& Result);
  virtual int32_t ParamIndexOfControl(const vcl::TComponent* Control);
  virtual void EditorTick();
  virtual ~TVclKestrelPlug();

  // 32-bit phase increment per sample of a tone Cents above the reference pitch.
  int32_t PitchToIncrement(float Cents) const;
  // The same for a given pitch factor.
  static int32_t PitchToIncrement(float Cents, float Factor);
  void ShowPercent(double Value, double Divisor, const String& Prefix);
  void ShowPan(double Value, const String& Prefix);
  void ShowWithUnit(double Value, int32_t Unit, const String& Prefix);
  void ShowStatusText(const String& Msg, const String& Prefix);
  // Status text for library code that reports progress on this thread.
  void ReportProgress(int32_t Position, int32_t Total);

  intptr_t HostDispatch(int32_t ID, int32_t Index = 0, intptr_t Value = 0);
  // Whether the control belongs to this instance's editor: owned by it, or living in its
  // window or a window inside it.
  bool OwnsControl(const vcl::TComponent* Control) const;
  // Keeps the first Keep items of Root (hiding a separator at Keep − 1) and appends the
  // host's entries for the parameter, each with its entry number as Tag and OnClick.
  void BuildParamMenu(vcl::TMenuItem* Root, int32_t ParamIndex, const vcl::TNotifyEvent& OnClick, int32_t Keep);
  // The window the last ShowEditor gave the editor; 0 when it hides the editor, also for a
  // window the editor cannot live in.
  os::HWND EditorParent() const { return FEditorParent; }

  HostObject* Host;
  vcl::TComponent* Editor = nullptr;
  std::unique_ptr<TAudioRenderer> SampleRateHolder;
  int32_t EventValue = 0;
  std::atomic<float> PitchFactor{0.0f};  // read by rendering threads
  String HostText;
  bool KeepEditorTick = false;
  std::unique_ptr<TPathManagerWrapper> PathManager;
  std::unique_ptr<TRegisteredSideIOList> SideInputs;
  std::unique_ptr<TRegisteredSideIOList> SideOutputs;
  bool HintRouting = true;

 private:
  os::HWND AcceptedParent(intptr_t Value);
  void ShowEditorSide(os::HWND ParentWindow);
  void Snapshot(SnapshotRecord* Record);
  intptr_t QueryEventLoop(EventLoopInfo* Loop);

  os::HWND FEditorParent = 0;
};

// Texts the helpers show (without prefix).
String PercentText(double Value, double Divisor);
String PanText(double Value);
String WithUnitText(double Value, int32_t Unit);

// One per process.
class TPlugHelper : public vcl::TObject {
 public:
  os::HWND MainWindow = 0;
  graphics::TQuickListOf<TVclKestrelPlug> Instances{true};    // in creation order
  graphics::TQuickListOf<TVclKestrelPlug> OpenEditors{true};  // in the order they were shown

  TVclKestrelPlug* Instance(int32_t Index) const { return Instances[Index]; }
};

extern TPlugHelper* PlugHelper;

// The thread's progress reporter and the progress text it shows.
TVclKestrelPlug* ThreadProgressReporter();
String& ThreadProgressText();
void ReportThreadProgress(int32_t Position, int32_t Total);

// Module start and end: run once when the library is loaded and unloaded.
void StartPlugWrapper();
void EndPlugWrapper();

}  // namespace kp
