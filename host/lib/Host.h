#pragma once
// A host for the plug-in: loads the library, offers the host callback object with
// its wave tables and panning law, answers the host commands, and logs every call
// the plug-in makes, in order.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plugin/KP_PlugClass.h"

namespace host {

using CreatePlugInstanceFn = kp::TKestrelPlug* KP_STDCALL (*)(kp::HostObject* Host, int32_t Tag);

// The plug-in library, loaded with dlopen and closed on destruction.
class TPluginLibrary {
 public:
  TPluginLibrary() = default;
  ~TPluginLibrary();
  TPluginLibrary(const TPluginLibrary&) = delete;
  TPluginLibrary& operator=(const TPluginLibrary&) = delete;

  // False with Error set when the file cannot be loaded or lacks the export.
  bool Load(const std::string& Path);
  kp::TKestrelPlug* Create(kp::HostObject* Host, int32_t Tag) const;
  const std::string& Error() const { return FError; }
  const std::string& Path() const { return FPath; }

 private:
  void* FHandle = nullptr;
  CreatePlugInstanceFn FCreate = nullptr;
  std::string FError;
  std::string FPath;
};

// The plug-in file next to the running executable.
std::string DefaultPluginPath();

struct THostCall {
  std::string Slot;  // HostDispatch, OnParamChanged, OnHintText, ComputeLRGains, Stream.Read, Stream.Write
  int32_t Tag = 0;
  int32_t ID = 0;
  int32_t Index = 0;
  intptr_t Value = 0;
  std::string Text;  // for texts the plug-in passes
};

// Name of a host command number, or "command N" when the contract has none.
std::string HostCommandName(int32_t ID);
std::string DescribeCall(const THostCall& Call);

struct TMenuEntry {
  std::string Caption;
  int32_t Flags = 0;
};

// The host's path manager; the plug-in only keeps its address.
struct TPathManager {
  int32_t Magic = 0x50415448;
};

enum TWaveShape { wsSine = 0, wsTriangle, wsSquare, wsSaw, wsPulse, wsNoise };
// "Sine", "Triangle", "Square", "Saw", "Pulse", "Noise".
const char* WaveShapeName(TWaveShape Shape);

class THost : public kp::HostObject {
 public:
  THost();
  THost(const THost&) = delete;
  THost& operator=(const THost&) = delete;
  virtual ~THost();

  intptr_t KP_STDCALL HostDispatch(int32_t HostTag, int32_t ID, int32_t Index, intptr_t Value) override;
  void KP_STDCALL OnParamChanged(int32_t HostTag, int32_t Index, int32_t Value) override;
  void KP_STDCALL OnHintText(int32_t HostTag, const char* Text) override;
#define HOST_DECLARE_UNUSED(n) void KP_STDCALL UnusedSlot##n() override;
  KP_HOST_UNUSED_SLOTS(HOST_DECLARE_UNUSED)
#undef HOST_DECLARE_UNUSED
  // Constant-power law: Pan -1..1 maps onto a quarter circle, centre gives 0.7071 × Volume on both sides.
  void KP_STDCALL ComputeLRGains(float* Left, float* Right, float Pan, float Volume) override;

  // What the host answers.
  os::HWND MainWindow = 0x00010001;
  std::string HostText = "Ternion test host";
  TPathManager PathManager;
  void SetMenuEntries(int32_t ParamIndex, std::vector<TMenuEntry> Entries);
  // Runs at every AppIdle (not within itself): the host's idle turn, which the plug-in also
  // gives while a menu of its own loop is open.
  std::function<void()> OnAppIdle;

  // What the plug-in did, in order.
  std::vector<THostCall> Calls() const;
  std::vector<THostCall> CallsOf(const std::string& Slot) const;
  std::vector<std::string> HintTexts() const;
  std::vector<std::string> StatusTexts() const;
  void ClearCalls();
  // Every call the plug-in makes passes here, in order, logged or not; a host that reports
  // them as they come overrides it.
  virtual void Record(THostCall Call);
  // A host that renders live keeps no log: the plug-in calls back on the audio
  // thread (panning gains), where a log would lock and allocate. Set before use.
  void SetLogging(bool On) { FLogging = On; }

  const float* WaveTable(int Index) const { return FTables[static_cast<size_t>(Index)].data(); }

 private:
  std::vector<float> FTables[kp::WaveTableCount];
  std::map<int32_t, std::vector<TMenuEntry>> FMenuEntries;
  std::vector<kp::MenuEntryRecord> FMenuRecord;  // answer of the last ParamMenuEntry
  mutable std::mutex FLock;
  std::vector<THostCall> FCalls;
  bool FLogging = true;
  bool FInIdle = false;
};

// One cycle of a wave shape.
std::vector<float> MakeWaveTable(TWaveShape Shape);

// A COM-style stream over memory, for saving and restoring states.
class TMemoryStream : public os::IStream {
 public:
  explicit TMemoryStream(THost* LogTo = nullptr) : FLog(LogTo) {}
  TMemoryStream(const TMemoryStream&) = delete;
  TMemoryStream& operator=(const TMemoryStream&) = delete;
  virtual ~TMemoryStream() = default;

  os::HRESULT WINAPI QueryInterface(const os::GUID& iid, void** object) override;
  os::ULONG WINAPI AddRef() override;
  os::ULONG WINAPI Release() override;
  os::HRESULT WINAPI Read(void* buffer, os::ULONG count, os::ULONG* done) override;
  os::HRESULT WINAPI Write(const void* buffer, os::ULONG count, os::ULONG* done) override;
  os::HRESULT WINAPI Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override;
  os::HRESULT WINAPI SetSize(uint64_t newSize) override;
  os::HRESULT WINAPI CopyTo(IStream* dest, uint64_t count, uint64_t* read, uint64_t* written) override;
  os::HRESULT WINAPI Commit(uint32_t flags) override;
  os::HRESULT WINAPI Revert() override;
  os::HRESULT WINAPI LockRegion(uint64_t offset, uint64_t count, uint32_t lockType) override;
  os::HRESULT WINAPI UnlockRegion(uint64_t offset, uint64_t count, uint32_t lockType) override;
  os::HRESULT WINAPI Stat(void* statstg, uint32_t flags) override;
  os::HRESULT WINAPI Clone(IStream** stream) override;

  std::vector<uint8_t> Data;
  size_t Position = 0;

 private:
  THost* FLog;
  os::ULONG FRefs = 1;
};

// A host voice record (the plug-in reads the pitch at byte 28).
std::unique_ptr<kp::VoiceParams> NewVoiceParams(float PitchCents);

}  // namespace host
