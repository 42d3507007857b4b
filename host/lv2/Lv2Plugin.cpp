// The LV2 entry: the descriptor, the ports, MIDI from the atom sequence, and the state
// interface carrying the plug-in's own saved state.
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>

#if defined(__SSE2__)
#include <pmmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "host/lv2/Lv2Instance.h"

namespace lv2host {

// Both statics are built at their first use, so neither depends on the order in which files are
// initialised.
std::recursive_mutex& InstancesLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::vector<TLv2Instance*>& Instances() {
  static std::vector<TLv2Instance*> instances;
  return instances;
}

TControls ReadControls(const TLv2Instance& Instance) {
  TControls controls;
  // The pointer is loaded once, so the null test and the read use the same one even if ConnectPort
  // swaps it in between.
  const auto read = [&Instance](uint32_t Port) {
    const float* value = Instance.Controls[Port].load(std::memory_order_relaxed);
    return value ? *value : std::numeric_limits<float>::quiet_NaN();
  };
  for (uint32_t p = 0; p < ParamCount; ++p) controls.Params[p] = read(FirstParamPort + p);
  for (uint32_t x = 0; x < ExtraCount; ++x) controls.Extra[x] = read(FirstExtraPort + x);
  return controls;
}

namespace {

TLv2Instance* Self(LV2_Handle Handle) { return static_cast<TLv2Instance*>(Handle); }

const void* FindFeature(const LV2_Feature* const* Features, const char* Uri) {
  // The host ends the list with a null entry; a null list counts as empty.
  for (; Features && *Features; ++Features)
    if (std::strcmp((*Features)->URI, Uri) == 0) return (*Features)->data;
  return nullptr;
}

// The instance joins the list only once it is open and its URIDs are mapped, so a UI searching the
// list never meets a half-built one. Failures before that delete it and return null, which tells
// the host that instantiation failed.
LV2_Handle Instantiate(const LV2_Descriptor*, double Rate, const char* BundlePath, const LV2_Feature* const* Features) {
  const auto* map = static_cast<const LV2_URID_Map*>(FindFeature(Features, LV2_URID__map));
  if (!map) {
    std::fprintf(stderr, "ternion.lv2: the host offers no URID map\n");
    return nullptr;
  }
  const auto* schedule = static_cast<const LV2_Worker_Schedule*>(FindFeature(Features, LV2_WORKER__schedule));
  auto* self = new (std::nothrow) TLv2Instance(schedule);
  if (!self) return nullptr;
  std::string path = BundlePath ? BundlePath : "";
  // A bundle path "/a/b" becomes "/a/b/Ternion.so"; an empty one leaves the bare file name.
  if (!path.empty() && path.back() != '/') path += '/';
  std::string error;
  // Without a schedule feature the worker holds a null pointer that Schedule would follow, so the
  // instrument gets no queue at all.
  if (!self->Instrument.Open(path + PluginBinary, Rate, schedule ? &self->Worker : nullptr, error)) {
    std::fprintf(stderr, "ternion.lv2: %s\n", error.c_str());
    delete self;
    return nullptr;
  }
  self->MidiEvent = map->map(map->handle, LV2_MIDI__MidiEvent);
  self->StateKey = map->map(map->handle, StateKeyUri);
  self->Chunk = map->map(map->handle, LV2_ATOM__Chunk);
  const std::lock_guard guard(InstancesLock());
  Instances().push_back(self);
  return self;
}

// Only addresses are kept here; the values behind them are read in each block. Controls is indexed
// by the full port number, so its entries 0 to 2 stay null.
void ConnectPort(LV2_Handle Handle, uint32_t Port, void* Data) {
  TLv2Instance* self = Self(Handle);
  if (Port == MidiPort)
    self->Midi = static_cast<const LV2_Atom_Sequence*>(Data);
  else if (Port == OutLeftPort || Port == OutRightPort)
    self->Out[Port - OutLeftPort] = static_cast<float*>(Data);
  else if (Port < PortCount)
    self->Controls[Port].store(static_cast<const float*>(Data), std::memory_order_relaxed);
}

// The events of the MIDI sequence in order. Some hosts hand over a buffer aligned to
// four bytes only: headers are copied out, never read in place.
void ReadMidi(TLv2Instance& Self, uint32_t Frames) {
  const auto* base = reinterpret_cast<const uint8_t*>(Self.Midi);
  LV2_Atom atom;
  std::memcpy(&atom, base, sizeof atom);
  // An atom's size leaves out its own 8-byte header. One 3-byte note gives size 8 + 16 + 8 = 32
  // and end 40: the event starts at 16, its data at 32, and the next step lands on 40, which ends
  // the loop.
  const size_t end = sizeof(LV2_Atom) + atom.size;
  for (size_t at = sizeof(LV2_Atom) + sizeof(LV2_Atom_Sequence_Body); at + sizeof(LV2_Atom_Event) <= end;) {
    int64_t frames;
    LV2_Atom body;
    std::memcpy(&frames, base + at, sizeof frames);
    std::memcpy(&body, base + at + sizeof frames, sizeof body);
    const size_t data = at + sizeof(LV2_Atom_Event);
    // An event that claims more bytes than the sequence holds ends the walk before its data is
    // touched.
    if (data + body.size > end) break;
    if (body.type == Self.MidiEvent && frames >= 0) {
      // A time past the block is pulled back to its last frame: 300 in a block of 256 becomes 255.
      // An empty block uses frame 0.
      const auto frame = static_cast<uint32_t>(std::min<int64_t>(frames, Frames ? Frames - 1 : 0));
      Self.Instrument.Midi(frame, base + data, body.size);
    }
    at = data + ((body.size + 7u) & ~size_t{7});  // events start on 8-byte steps
  }
}

// Tiny values count as zero while the block renders, so a fading tail never runs into
// the processor's slow path for subnormal numbers; the host's own setting comes back after.
class TFlushDenormals {
 public:
#if defined(__SSE2__)
  // The bits are added to the saved register, so the host's rounding mode and exception masks stay
  // as they were.
  TFlushDenormals() : FSaved(_mm_getcsr()) { _mm_setcsr(FSaved | _MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON); }
  ~TFlushDenormals() { _mm_setcsr(FSaved); }

 private:
  unsigned FSaved;
#else
  TFlushDenormals() {}
#endif
};

void Activate(LV2_Handle Handle) { Self(Handle)->Instrument.Activate(ReadControls(*Self(Handle))); }

// Controls come before MIDI so that notes meet the block's values. With an output unconnected
// nothing is rendered, yet messages are still taken in and Flush still hands over the worker's
// jobs.
void Run(LV2_Handle Handle, uint32_t Frames) {
  const TFlushDenormals flush;
  TLv2Instance* self = Self(Handle);
  self->Instrument.BeginBlock(ReadControls(*self));
  if (self->Midi) ReadMidi(*self, Frames);
  if (self->Out[0] && self->Out[1]) self->Instrument.Render(self->Out[0], self->Out[1], Frames);
  self->Instrument.Flush();
}

// ---- the worker ----

LV2_Worker_Status Work(LV2_Handle Handle, LV2_Worker_Respond_Function Respond, LV2_Worker_Respond_Handle Target,
                       uint32_t Size, const void* Data) {
  // Jobs travel as raw bytes, so the size must match exactly; they are copied out because the
  // host's buffer need not be aligned for TWork.
  if (Size != sizeof(TWork)) return LV2_WORKER_ERR_UNKNOWN;
  TWork job, answer;
  std::memcpy(&job, Data, sizeof job);
  if (Self(Handle)->Instrument.Work(job, answer)) return Respond(Target, sizeof answer, &answer);
  return LV2_WORKER_SUCCESS;
}

// The host calls this in the context of Run, not on the worker thread, so Answer may touch what
// the audio thread owns.
LV2_Worker_Status WorkResponse(LV2_Handle Handle, uint32_t Size, const void* Body) {
  if (Size != sizeof(TWork)) return LV2_WORKER_ERR_UNKNOWN;
  TWork answer;
  std::memcpy(&answer, Body, sizeof answer);
  Self(Handle)->Instrument.Answer(answer);
  return LV2_WORKER_SUCCESS;
}

const LV2_Worker_Interface WorkerInterface = {Work, WorkResponse, nullptr};

// The UI lets go and the list drops the instance under one lock, so no UI can find it again. The
// lock is released before the delete, which therefore runs without holding up other instances.
void Cleanup(LV2_Handle Handle) {
  TLv2Instance* self = Self(Handle);
  {
    const std::lock_guard guard(InstancesLock());
    ForgetUiOf(*self);
    std::erase(Instances(), self);
  }
  delete self;
}

LV2_State_Status Save(LV2_Handle Handle, LV2_State_Store_Function Store, LV2_State_Handle State, uint32_t,
                      const LV2_Feature* const*) {
  TLv2Instance* self = Self(Handle);
  const std::vector<uint8_t> blob = self->Instrument.SaveState(ReadControls(*self));
  // The POD flag lets the host copy the bytes as they are, so the blob need only live until Store
  // returns.
  return Store(State, self->StateKey, blob.data(), blob.size(), self->Chunk, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

// A missing key or a wrong type returns before the instrument is touched. The bytes are copied
// because the host's pointer holds only during this call.
LV2_State_Status Restore(LV2_Handle Handle, LV2_State_Retrieve_Function Retrieve, LV2_State_Handle State, uint32_t,
                         const LV2_Feature* const*) {
  TLv2Instance* self = Self(Handle);
  size_t size = 0;
  uint32_t type = 0, flags = 0;
  const void* data = Retrieve(State, self->StateKey, &size, &type, &flags);
  if (!data) return LV2_STATE_ERR_NO_PROPERTY;
  if (type != self->Chunk) return LV2_STATE_ERR_BAD_TYPE;
  const auto* bytes = static_cast<const uint8_t*>(data);
  return self->Instrument.RestoreState(std::vector<uint8_t>(bytes, bytes + size)) ? LV2_STATE_SUCCESS
                                                                                  : LV2_STATE_ERR_UNKNOWN;
}

const LV2_State_Interface StateInterface = {Save, Restore};

const void* ExtensionData(const char* Uri) {
  if (std::strcmp(Uri, LV2_STATE__interface) == 0) return &StateInterface;
  if (std::strcmp(Uri, LV2_WORKER__interface) == 0) return &WorkerInterface;
  return nullptr;
}

// The null entry is deactivate, which LV2 lets a plug-in leave out.
const LV2_Descriptor Descriptor = {PluginUri, Instantiate, ConnectPort, Activate, Run, nullptr, Cleanup, ExtensionData};

}  // namespace

}  // namespace lv2host

// Hosts count Index up from 0 until they get null, so this library offers one plug-in.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t Index) {
  return Index == 0 ? &lv2host::Descriptor : nullptr;
}
