/*
 * Loads a plug-in library and plays the host's side of the contract for it. The library yields a
 * creation function, which is given the host object; from then on the plug-in calls back into that
 * object, which answers queries from its own fields and logs the calls it gets. The log is guarded
 * by a lock and read through copies, so a caller can examine it while more calls come in. A memory
 * stream stands in for the host's storage and can write its traffic to the same log. Pointers
 * handed to the plug-in refer to memory the host owns, so the host object must outlive the
 * plug-in's use of them.
 */
#include "host/lib/Host.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>

#include "os/Module.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's tracking of thread-local blocks goes stale when a library
// with thread-local variables (the plug-in) is closed, and the leak check at exit
// then crashes; the host does without that tracking.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
#endif

namespace host {

// ---- the library ----

namespace {

// Whether the library's symbol table calls the symbol at Address code; data called as a
// function crashes the host.
bool IsFunction(void* Address) {
  Dl_info info{};
  void* entry = nullptr;
  // dladdr1 with RTLD_DL_SYMENT also yields the symbol table entry, which carries the type that
  // dlsym does not report. When no entry matches the address, the symbol is refused.
  if (!dladdr1(Address, &info, &entry, RTLD_DL_SYMENT) || !entry) return false;
  const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
  const unsigned type = ELF64_ST_TYPE(symbol->st_info);  // the same bits in 32-bit files
  return type == STT_FUNC || type == STT_GNU_IFUNC;
}

}  // namespace

TPluginLibrary::~TPluginLibrary() {
  // Plug-in objects run code from this library, so they must be gone before it is closed.
  if (FHandle) dlclose(FHandle);
}

bool TPluginLibrary::Load(const std::string& Path) {
  FPath = Path;
  // RTLD_NOW makes missing symbols fail here, with a message, instead of at some later call.
  // RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded afterwards.
  FHandle = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!FHandle) {
    const char* why = dlerror();
    FError = "cannot load the plug-in " + Path + ": " + (why ? why : "unknown error");
    return false;
  }
  void* symbol = dlsym(FHandle, "CreatePlugInstance");
  if (!symbol) {
    FError = "the plug-in " + Path + " does not export CreatePlugInstance";
    dlclose(FHandle);
    // Cleared so that the destructor does not close the handle a second time.
    FHandle = nullptr;
    return false;
  }
  if (!IsFunction(symbol)) {
    FError = "the plug-in " + Path + " exports CreatePlugInstance, but not as a function";
    dlclose(FHandle);
    FHandle = nullptr;
    return false;
  }
  FCreate = reinterpret_cast<CreatePlugInstanceFn>(symbol);
  return true;
}

kp::TKestrelPlug* TPluginLibrary::Create(kp::HostObject* Host, int32_t Tag) const {
  // Null until Load has succeeded.
  return FCreate ? FCreate(Host, Tag) : nullptr;
}

std::string DefaultPluginPath() {
  std::string exe = os::GetExecutablePath();
  const size_t slash = exe.rfind('/');
  // For an executable /opt/app/host this gives /opt/app/Ternion.so; with no slash in the path it
  // is ./Ternion.so.
  return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/Ternion.so";
}

// ---- the call log ----

std::string HostCommandName(int32_t ID) {
  switch (ID) {
    case kp::hcParamMenuPick: return "ParamMenuPick";
    case kp::hcCustomWaveRequest: return "CustomWaveRequest";
    case kp::hcAnnounce: return "Announce";
    case kp::hcParamMenuEntry: return "ParamMenuEntry";
    case kp::hcHostStatusText: return "HostStatusText";
    case kp::hcFinishCreate: return "FinishCreate";
    case kp::hcQueryHostText: return "QueryHostText";
    case kp::hcQueryMainWindow: return "QueryMainWindow";
    case kp::hcAppIdle: return "AppIdle";
    case kp::hcQueryPathManager: return "QueryPathManager";
    default: return "command " + std::to_string(ID);
  }
}

std::string DescribeCall(const THostCall& Call) {
  char line[160];
  if (Call.Slot == "HostDispatch") {
    // The value passes through uintptr_t so that a negative one keeps its pointer width: -1 in a
    // 32-bit host prints as 0xFFFFFFFF, not as 16 digits.
    std::snprintf(line, sizeof line, "HostDispatch %s (%d) index %d value 0x%llX", HostCommandName(Call.ID).c_str(),
                  Call.ID, Call.Index, static_cast<unsigned long long>(static_cast<uintptr_t>(Call.Value)));
  } else {
    std::snprintf(line, sizeof line, "%s index %d value %lld", Call.Slot.c_str(), Call.Index,
                  static_cast<long long>(Call.Value));
  }
  std::string text = line;
  // The text is added outside the fixed buffer, so a long one is not cut off; the part before it
  // is limited to 159 characters.
  if (!Call.Text.empty()) text += " \"" + Call.Text + "\"";
  return text;
}

// ---- wave tables ----

std::vector<float> MakeWaveTable(TWaveShape Shape) {
  constexpr int n = kp::WaveTableLength;
  std::vector<float> table(n);
  // The fixed seed makes the noise table the same on every call, so renders that use it can be
  // repeated.
  std::mt19937 noise(0x7E4A1u);
  std::uniform_real_distribution<float> white(-1.0f, 1.0f);
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / n;  // position in the cycle, 0..1
    double v = 0;
    switch (Shape) {
      case wsSine: v = std::sin(2 * std::numbers::pi * t); break;
      // Starts at 0, peaks at 1 at a quarter of the cycle, passes 0 at the half and reaches -1 at
      // three quarters, so it runs in phase with the sine.
      case wsTriangle: v = t < 0.25 ? 4 * t : t < 0.75 ? 2 - 4 * t : 4 * t - 4; break;
      case wsSquare: v = t < 0.5 ? 1 : -1; break;
      case wsSaw: v = 2 * t - 1; break;
      case wsPulse: v = t < 0.25 ? 1 : -1; break;
      case wsNoise: v = white(noise); break;
    }
    table[static_cast<size_t>(i)] = static_cast<float>(v);
  }
  return table;
}

const char* WaveShapeName(TWaveShape Shape) {
  static constexpr const char* Names[] = {"Sine", "Triangle", "Square", "Saw", "Pulse", "Noise"};
  // The names must stay in the order of TWaveShape, which is the index; a value outside the
  // enumeration would read past the array.
  return Names[Shape];
}

// ---- the host object ----

THost::THost() {
  for (int i = 0; i < kp::WaveTableCount; ++i) {
    FTables[i] = MakeWaveTable(static_cast<TWaveShape>(i));
    // The contract's WaveTables point straight into the vectors in FTables, so those must not be
    // resized or replaced while a plug-in may read them.
    WaveTables[i] = FTables[i].data();
  }
  AppWindow = 0x00010002;
}

THost::~THost() = default;

void THost::Record(THostCall Call) {
  if (!FLogging) return;
  std::lock_guard guard(FLock);
  FCalls.push_back(std::move(Call));
}

intptr_t KP_STDCALL THost::HostDispatch(int32_t HostTag, int32_t ID, int32_t Index, intptr_t Value) {
  THostCall call{"HostDispatch", HostTag, ID, Index, Value, {}};
  // The status text is copied into the record at once, so the log does not depend on how long the
  // plug-in keeps its string.
  if (ID == kp::hcHostStatusText && Value) call.Text = reinterpret_cast<const char*>(Value);
  Record(call);
  // OnAppIdle may run code that makes the plug-in ask for idle again; FInIdle turns such a nested
  // request into a mere log entry. No lock is held here, so the callback may read the log.
  if (ID == kp::hcAppIdle && OnAppIdle && !FInIdle) {
    FInIdle = true;
    // Its destructor clears the flag even if OnAppIdle throws; otherwise idle requests would be
    // ignored from then on.
    const struct TDone {
      bool& InIdle;
      ~TDone() { InIdle = false; }
    } done{FInIdle};
    OnAppIdle();
  }
  switch (ID) {
    case kp::hcQueryMainWindow: return static_cast<intptr_t>(MainWindow);
    case kp::hcQueryPathManager: return reinterpret_cast<intptr_t>(&PathManager);
    // The pointer is into HostText itself, so changing that string can leave the plug-in with a
    // stale one.
    case kp::hcQueryHostText: return reinterpret_cast<intptr_t>(HostText.c_str());
    case kp::hcParamMenuEntry: {
      std::lock_guard guard(FLock);
      const auto found = FMenuEntries.find(Index);
      // Index is the parameter and Value the entry's position. Past the last entry the answer is
      // 0, so a plug-in can ask for 0, 1, 2 and so on until it gets 0.
      if (found == FMenuEntries.end() || Value < 0 || static_cast<size_t>(Value) >= found->second.size()) return 0;
      const TMenuEntry& entry = found->second[static_cast<size_t>(Value)];
      // One record is reused for every answer and its caption points into FMenuEntries. It holds
      // until the next such query or until SetMenuEntries replaces that parameter's entries.
      FMenuRecord.assign(1, kp::MenuEntryRecord{entry.Caption.c_str(), entry.Flags});
      return reinterpret_cast<intptr_t>(FMenuRecord.data());
    }
    default: return 0;
  }
}

void KP_STDCALL THost::OnParamChanged(int32_t HostTag, int32_t Index, int32_t Value) {
  Record({"OnParamChanged", HostTag, 0, Index, Value, {}});
}

void KP_STDCALL THost::OnHintText(int32_t HostTag, const char* Text) {
  // A null text is logged as an empty one, since a std::string cannot be built from null.
  Record({"OnHintText", HostTag, 0, 0, 0, Text ? Text : ""});
}

// A plug-in that calls a slot the contract does not give it is broken: stop at once.
[[noreturn]] static void UndefinedSlot(int Slot) {
  std::fprintf(stderr, "ternion host: the plug-in called host slot %d, which the contract does not define\n", Slot);
  std::abort();
}

// Gives each unused slot a body that passes its own number, so the message names the slot that was
// called.
#define HOST_DEFINE_UNUSED(n) \
  void KP_STDCALL THost::UnusedSlot##n() { UndefinedSlot(n); }
KP_HOST_UNUSED_SLOTS(HOST_DEFINE_UNUSED)
#undef HOST_DEFINE_UNUSED

void KP_STDCALL THost::ComputeLRGains(float* Left, float* Right, float Pan, float Volume) {
  // Equal-power panning: Pan -1..1 becomes an angle of 0..pi/2, and the squares of the two gains
  // add up to Volume squared. Pan 0 gives pi/4, about 0.707 * Volume on each side; Pan -1 gives
  // Left = Volume and Right = 0.
  const double angle = (std::clamp(static_cast<double>(Pan), -1.0, 1.0) + 1.0) * std::numbers::pi / 4;
  *Left = static_cast<float>(std::cos(angle) * static_cast<double>(Volume));
  *Right = static_cast<float>(std::sin(angle) * static_cast<double>(Volume));
  Record({"ComputeLRGains", 0, 0, 0, 0, {}});
}

void THost::SetMenuEntries(int32_t ParamIndex, std::vector<TMenuEntry> Entries) {
  std::lock_guard guard(FLock);
  // Replaces the parameter's whole list; nothing is merged.
  FMenuEntries[ParamIndex] = std::move(Entries);
}

std::vector<THostCall> THost::Calls() const {
  std::lock_guard guard(FLock);
  return FCalls;
}

std::vector<THostCall> THost::CallsOf(const std::string& Slot) const {
  std::vector<THostCall> out;
  // Calls answers a copy, so moving records out of it leaves the log as it was.
  for (THostCall& call : Calls())
    if (call.Slot == Slot) out.push_back(std::move(call));
  return out;
}

std::vector<std::string> THost::HintTexts() const {
  std::vector<std::string> out;
  for (const THostCall& call : CallsOf("OnHintText")) out.push_back(call.Text);
  return out;
}

std::vector<std::string> THost::StatusTexts() const {
  std::vector<std::string> out;
  // A status call with a null value is included, as an empty string.
  for (const THostCall& call : CallsOf("HostDispatch"))
    if (call.ID == kp::hcHostStatusText) out.push_back(call.Text);
  return out;
}

void THost::ClearCalls() {
  std::lock_guard guard(FLock);
  FCalls.clear();
}

// ---- the memory stream ----

os::HRESULT WINAPI TMemoryStream::QueryInterface(const os::GUID&, void** object) {
  // The out pointer is cleared although no interface is offered, as COM expects of a failed query.
  if (object) *object = nullptr;
  return os::E_NOINTERFACE;
}

os::ULONG WINAPI TMemoryStream::AddRef() { return ++FRefs; }
// The count never falls below 1 and nothing is deleted at any count, so extra releases by a user
// do no harm to the host's object.
os::ULONG WINAPI TMemoryStream::Release() { return FRefs > 1 ? --FRefs : 1; }  // owned by the host, not by its users

os::HRESULT WINAPI TMemoryStream::Read(void* buffer, os::ULONG count, os::ULONG* done) {
  if (!buffer && count) return os::STG_E_INVALIDPOINTER;
  // Seek and SetSize can leave Position beyond the end; the test keeps the unsigned subtraction
  // from wrapping, and such a read gets 0 bytes.
  const size_t available = Position < Data.size() ? Data.size() - Position : 0;
  const size_t n = std::min<size_t>(count, available);
  if (n) std::memcpy(buffer, Data.data() + Position, n);
  Position += n;
  if (done) *done = static_cast<os::ULONG>(n);
  if (FLog) FLog->Record({"Stream.Read", 0, 0, 0, static_cast<intptr_t>(count), {}});
  // A short read still delivers what there was: asking for 10 bytes with 4 left copies 4, sets
  // done to 4 and answers S_FALSE.
  return n == count ? os::S_OK : os::S_FALSE;
}

os::HRESULT WINAPI TMemoryStream::Write(const void* buffer, os::ULONG count, os::ULONG* done) {
  if (!buffer && count) return os::STG_E_INVALIDPOINTER;
  // Writing within the data overwrites in place, and writing past the end grows it. If Position
  // was beyond the end, resize fills the gap with zeros.
  if (Position + count > Data.size()) Data.resize(Position + count);
  if (count) std::memcpy(Data.data() + Position, buffer, count);
  Position += count;
  if (done) *done = count;
  if (FLog) FLog->Record({"Stream.Write", 0, 0, 0, static_cast<intptr_t>(count), {}});
  return os::S_OK;
}

os::HRESULT WINAPI TMemoryStream::Seek(int64_t move, uint32_t origin, uint64_t* newPosition) {
  const int64_t base = origin == 0   ? 0
                       : origin == 1 ? static_cast<int64_t>(Position)
                                     : static_cast<int64_t>(Data.size());
  // Origins are 0 for the start, 1 for the current position and 2 for the end. A target before the
  // start is refused with Position unchanged; one past the end is allowed.
  if (origin > 2 || base + move < 0) return os::STG_E_INVALIDPOINTER;
  Position = static_cast<size_t>(base + move);
  if (newPosition) *newPosition = Position;
  return os::S_OK;
}

os::HRESULT WINAPI TMemoryStream::SetSize(uint64_t newSize) {
  // Position stays where it was, even when the data becomes shorter than that.
  Data.resize(static_cast<size_t>(newSize));
  return os::S_OK;
}

os::HRESULT WINAPI TMemoryStream::CopyTo(IStream*, uint64_t, uint64_t*, uint64_t*) { return os::E_NOTIMPL; }
// Writes go straight into Data, so there is nothing to flush.
os::HRESULT WINAPI TMemoryStream::Commit(uint32_t) { return os::S_OK; }
os::HRESULT WINAPI TMemoryStream::Revert() { return os::E_NOTIMPL; }
os::HRESULT WINAPI TMemoryStream::LockRegion(uint64_t, uint64_t, uint32_t) { return os::E_NOTIMPL; }
os::HRESULT WINAPI TMemoryStream::UnlockRegion(uint64_t, uint64_t, uint32_t) { return os::E_NOTIMPL; }
os::HRESULT WINAPI TMemoryStream::Stat(void*, uint32_t) { return os::E_NOTIMPL; }
os::HRESULT WINAPI TMemoryStream::Clone(IStream**) { return os::E_NOTIMPL; }

// ---- voices ----

std::unique_ptr<kp::VoiceParams> NewVoiceParams(float PitchCents) {
  auto params = std::make_unique<kp::VoiceParams>();
  // Zeroes the whole block, padding included, so every field other than Pitch starts at 0.
  std::memset(params.get(), 0, sizeof *params);
  params->Pitch = PitchCents;
  return params;
}

}  // namespace host
