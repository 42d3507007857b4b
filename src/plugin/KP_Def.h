#pragma once
// The host contract: records, command numbers, flags and the host's callback object.
// Shared by the plug-in and by any host that loads it. On i386 every offset is the
// one the host expects; on 64-bit builds pointers widen and records follow natural
// alignment, every other field keeps its width.
#include <cstddef>
#include <cstdint>

#include "os/ComStream.h"
#include "os/WinTypes.h"

// Every function that crosses the host boundary.
#define KP_STDCALL WINAPI
#define KP_EXPORT extern "C" __attribute__((visibility("default")))

namespace kp {

using os::HWND;
using os::IStream;

// ---- PluginInfo -------------------------------------------------------------

struct PluginInfo {
  int32_t Version;
  const char* LongName;
  const char* ShortName;
  int32_t Flags;
  int32_t NumParams;
  int32_t Reserved[12];  // the host's further fields; this plug-in leaves them zero
};

// ---- Host commands (plug-in -> host through HostDispatch) --------------------

enum HostCommandID : int32_t {
  hcParamMenuPick = 0,
  hcCustomWaveRequest = 12,
  hcAnnounce = 13,
  hcParamMenuEntry = 18,
  hcHostStatusText = 22,
  hcFinishCreate = 23,
  hcQueryHostText = 29,
  hcQueryMainWindow = 46,
  hcAppIdle = 59,
  hcQueryPathManager = 71,
  hcSideInputs = 72,   // never sent: no side inputs are registered
  hcSideOutputs = 73,  // never sent: no side outputs are registered
};

// Value sent with hcFinishCreate.
constexpr intptr_t FinishCreateValue = 0x5D4E51;

// ---- Plug-in commands (host -> plug-in through HostCommand) ------------------

enum PlugCommandID : int32_t {
  pcShowEditor = 0,
  pcSetQuality = 1,
  pcSetSampleRate = 4,
  pcCommand7 = 7,
  pcSetCustomWave = 10,
  pcMenuNavigation = 23,
  pcCommand33 = 33,
  pcEditorSnapshot = 35,
  // Linux: where a host with a descriptor loop waits for the editor's work (an
  // EventLoopInfo at Value); result 1 when filled. Hosts without such a loop call HostIdle.
  pcQueryEventLoop = 0x4C58,
};

constexpr intptr_t Command7Result = 2;
constexpr intptr_t Command33Result = 0x2C281F;

// Bit of SetQuality's value that turns supersampling on.
constexpr intptr_t qfSupersampling = 2;

// ---- ParamAccess flags ---------------------------------------------------------

enum ParamAccessFlags : int32_t {
  pfStore = 0x01,
  pfFetch = 0x02,
  pfShowHint = 0x04,
  pfUpdateControl = 0x10,
  pfNormalized = 0x20,
};

// Range of pfNormalized values.
constexpr int32_t NormalizedMax = 65536;

// ---- NameQuery sections --------------------------------------------------------

enum NameQuerySection : int32_t {
  nsParamName = 0,
  nsNoteParamShort = 4,
  nsNoteParamLong = 5,
};

// ---- Records -----------------------------------------------------------------

// The host's voice record: the plug-in reads only the pitch.
struct VoiceParams {
  int32_t HostFields[7];  // owned by the host
  float Pitch;            // current pitch in cents; 0 = 523.2511306 Hz
};

struct StereoFrame {
  float L;
  float R;
};

struct SnapshotRecord {
  void* Pixels;  // the host's buffer
  int32_t MaxWidth;
  int32_t MaxHeight;
  int32_t Unused;
  int32_t WidthWritten;  // 0 on entry asks for a snapshot
  int32_t HeightWritten;
};

// Filled by pcQueryEventLoop. The host waits until Fd is readable or TimeoutMs has passed,
// then calls HostIdle on the GUI thread, and asks again: both change as the editor works.
struct EventLoopInfo {
  int32_t Fd;         // readable when window-system work waits; -1 when there is none
  int32_t TimeoutMs;  // until the next timer is due; 0: work waits now; -1: no timer
};

enum MenuEntryFlags : int32_t {
  mefDisabled = 0x01,
  mefChecked = 0x02,
};

struct MenuEntryRecord {
  const char* Caption;  // UTF-8
  int32_t Flags;
};

// ---- The host's callback object -------------------------------------------------

// Slots 3..30 of the host object exist but are not part of what the plug-in uses.
// clang-format off
#define KP_HOST_UNUSED_SLOTS(X)                                                      \
  X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) \
  X(18) X(19) X(20) X(21) X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29) X(30)
// clang-format on

#define KP_DECLARE_HOST_SLOT(n) virtual void KP_STDCALL UnusedSlot##n() = 0;

constexpr int HostSlotCount = 32;
constexpr int WaveTableCount = 6;
constexpr int WaveTableLength = 16384;  // table index = phase >> 18
constexpr int NoiseTable = 5;

class HostObject {
 public:
  virtual intptr_t KP_STDCALL HostDispatch(int32_t HostTag, int32_t ID, int32_t Index, intptr_t Value) = 0;
  virtual void KP_STDCALL OnParamChanged(int32_t HostTag, int32_t Index, int32_t Value) = 0;
  virtual void KP_STDCALL OnHintText(int32_t HostTag, const char* Text) = 0;
  KP_HOST_UNUSED_SLOTS(KP_DECLARE_HOST_SLOT)
  virtual void KP_STDCALL ComputeLRGains(float* Left, float* Right, float Pan, float Volume) = 0;

  int32_t HostField4 = 0;  // the host's own
  int32_t HostField8 = 0;  // the host's own
  HWND AppWindow = 0;
  float* WaveTables[WaveTableCount] = {};

 protected:
  ~HostObject() = default;
};

#undef KP_DECLARE_HOST_SLOT

}  // namespace kp
