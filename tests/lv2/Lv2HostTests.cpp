// The bundle in a host built on lilv, as Linux hosts load it: from the build's folder,
// MIDI in an atom sequence, ports, and state through the LV2 state interface.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>
#include <sndfile.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <cfloat>
#include <cctype>
#include <numbers>
#include <tuple>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Lv2World.h"
#include "TestAllocations.h"
#include "host/lib/Analysis.h"
#include "host/lib/Host.h"
#include "host/lib/PluginState.h"
#include "host/lib/Score.h"

namespace {

using lv2test::PluginUri;
using lv2test::TUridMap;
using lv2test::World;

// Ports 0 to 2 are the atom sequence, the left and the right output, as Connect binds them, so
// parameter 6 sits at port 9.
constexpr uint32_t ParamPorts = 3;  // the first parameter's port

// ---- a small LV2 host ----

// A MIDI message at a frame of the whole render.
struct TEvent {
  int64_t Frame;
  uint8_t Bytes[3];
};

// Frames are rounded as whole numbers from the start of the render. The note of 0.0002 s at 0.12 s
// turns on at 5292 and off at 5301 at a rate of 44100 (8.82 frames round to 9).
std::vector<TEvent> NoteEvents(const std::vector<host::TNote>& Notes, double Rate) {
  std::vector<TEvent> events;
  for (const host::TNote& n : Notes) {
    const int64_t on = std::llround(n.Start * Rate), off = on + std::llround(n.Length * Rate);
    events.push_back({on, {0x90, static_cast<uint8_t>(n.Key), static_cast<uint8_t>(n.Velocity)}});
    events.push_back({off, {0x80, static_cast<uint8_t>(n.Key), 0}});
  }
  // The stable sort keeps events of one frame in the order they were pushed, so a note whose
  // length rounds to 0 still has its note-on before its note-off.
  std::stable_sort(events.begin(), events.end(), [](const TEvent& a, const TEvent& b) { return a.Frame < b.Frame; });
  return events;
}

// A worker as hosts run one. Deferred: the jobs run() schedules are done after it
// returns and their answers delivered before the next run, always in the same order.
// Threaded: a thread of its own does them whenever they come, as in a live host.
class TWorker {
 public:
  TWorker() : FFeature{LV2_WORKER__schedule, &FSchedule} {}
  ~TWorker() { Stop(); }
  // Ends the thread once the jobs so far are done; the instance goes after it.
  void Stop() {
    // A second call does nothing. That matters because ~TInstance calls Stop before it frees the
    // instance and ~TWorker calls it again.
    if (!FThread.joinable()) return;
    {
      std::lock_guard guard(FLock);
      // Set under the lock so that Loop cannot check its condition, miss the change and then sleep
      // through the notify.
      FStop = true;
    }
    FWake.notify_one();
    FThread.join();
  }
  TWorker(const TWorker&) = delete;
  TWorker& operator=(const TWorker&) = delete;

  const LV2_Feature* Feature() const { return &FFeature; }
  // Comes after instantiation, since the interface is asked of the instance, while the schedule
  // feature had to be passed in before. The thread starts last because Loop reads FInstance and
  // FInterface without a lock.
  void Bind(LilvInstance* Instance, bool Threaded) {
    FInstance = Instance;
    FInterface =
        static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(Instance, LV2_WORKER__interface));
    if (Threaded) FThread = std::thread([this] { Loop(); });
  }
  bool Bound() const { return FInterface != nullptr; }
  // True from a threaded Bind until Stop has joined. The same check picks the path in DoJobs,
  // Deliver, Schedule and Respond.
  bool Threaded() const { return FThread.joinable(); }
  // Runs the jobs in the order they were scheduled. Their answers gather in FAnswers through
  // Respond and reach the plug-in at the next Deliver.
  void DoJobs() {
    if (Threaded()) return;
    for (size_t j = 0; j < FJobs.Count; ++j)
      FInterface->work(lilv_instance_get_handle(FInstance), Respond, this, FJobs.Sizes[j], FJobs.Data[j].data());
    FJobs.Count = 0;
  }
  // Until the thread has done every job so far.
  void WaitIdle() {
    while (Threaded()) {
      {
        std::lock_guard guard(FLock);
        // Both conditions are needed: Loop takes a job off the queue before doing it, so an empty
        // queue alone may mean that a job is still running.
        if (FQueue.empty() && !FBusy) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // With a thread, the lock is held through all the answers, so Respond waits until the list is
  // emptied. Without one, everything happens on the test's thread and no lock is taken.
  void Deliver() {
    std::unique_lock guard(FLock, std::defer_lock);
    if (Threaded()) guard.lock();
    for (size_t a = 0; a < FAnswers.Count; ++a)
      FInterface->work_response(lilv_instance_get_handle(FInstance), FAnswers.Sizes[a], FAnswers.Data[a].data());
    FAnswers.Count = 0;
  }

 private:
  // A list filled from the front and emptied as a whole by setting Count to 0; it does not wrap.
  // The storage is fixed, so scheduling a deferred job inside run() adds nothing to the
  // allocations that Render counts.
  struct TRing {
    std::array<std::array<uint8_t, 1024>, 64> Data{};
    std::array<uint32_t, 64> Sizes{};
    size_t Count = 0;
    bool Put(uint32_t Size, const void* Bytes) {
      // A 65th message, or one over 1024 bytes, is refused and nothing is stored; the callers turn
      // that into LV2_WORKER_ERR_NO_SPACE.
      if (Count == Data.size() || Size > Data[0].size()) return false;
      std::memcpy(Data[Count].data(), Bytes, Size);
      Sizes[Count++] = Size;
      return true;
    }
  };
  static LV2_Worker_Status Schedule(LV2_Worker_Schedule_Handle Handle, uint32_t Size, const void* Data) {
    auto* self = static_cast<TWorker*>(Handle);
    // Either path copies the bytes, as the plug-in's buffer need only last for this call. The
    // threaded path below allocates a vector for each job, so allocation counts mean something
    // only with the deferred worker.
    if (!self->Threaded()) return self->FJobs.Put(Size, Data) ? LV2_WORKER_SUCCESS : LV2_WORKER_ERR_NO_SPACE;
    {
      std::lock_guard guard(self->FLock);
      const auto* bytes = static_cast<const uint8_t*>(Data);
      self->FQueue.emplace_back(bytes, bytes + Size);
    }
    self->FWake.notify_one();
    return LV2_WORKER_SUCCESS;
  }
  // Called on the worker's side: deferred from the test's thread, threaded from the worker
  // thread inside Loop, which holds no lock while it works.
  static LV2_Worker_Status Respond(LV2_Worker_Respond_Handle Handle, uint32_t Size, const void* Data) {
    auto* self = static_cast<TWorker*>(Handle);
    // The lock is made open and closed only when there is a thread; it then lasts through the Put
    // in the return statement.
    std::unique_lock guard(self->FLock, std::defer_lock);
    if (self->Threaded()) guard.lock();
    return self->FAnswers.Put(Size, Data) ? LV2_WORKER_SUCCESS : LV2_WORKER_ERR_NO_SPACE;
  }
  void Loop() {
    std::unique_lock guard(FLock);
    for (;;) {
      FWake.wait(guard, [this] { return FStop || !FQueue.empty(); });
      // The queue is checked rather than FStop, so jobs still waiting when Stop is called are done
      // before the thread ends.
      if (FQueue.empty()) return;  // stopped with nothing left
      const std::vector<uint8_t> job = std::move(FQueue.front());
      FQueue.pop_front();
      // Set under the same lock as the pop, so WaitIdle never finds the queue empty and the worker
      // idle while this job is still to be done.
      FBusy = true;
      // Respond takes this same lock from inside work(), so keeping it would deadlock. Letting go
      // also lets run() schedule more jobs meanwhile.
      guard.unlock();
      FInterface->work(lilv_instance_get_handle(FInstance), Respond, this, static_cast<uint32_t>(job.size()),
                       job.data());
      guard.lock();
      FBusy = false;
    }
  }
  LV2_Worker_Schedule FSchedule{this, Schedule};
  LV2_Feature FFeature;
  LilvInstance* FInstance = nullptr;
  const LV2_Worker_Interface* FInterface = nullptr;
  TRing FJobs, FAnswers;
  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<std::vector<uint8_t>> FQueue;
  bool FStop = false;
  bool FBusy = false;
  std::thread FThread;
};

class TInstance {
 public:
  // Without a worker the wrapper starts and kills voices on the audio thread.
  explicit TInstance(double Rate = 44100, bool Worker = true, bool Threaded = false) {
    const LilvPlugin* plugin = World().Plugin;
    const LV2_Feature* features[] = {FMap.Feature(), Worker ? FWorker.Feature() : nullptr, nullptr};
    FInstance = lilv_plugin_instantiate(plugin, Rate, features);
    if (FInstance && Worker) FWorker.Bind(FInstance, Threaded);
    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    FControls.assign(ports, 0.0f);
    std::vector<float> defaults(ports);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    for (uint32_t p = 0; p < ports; ++p)
      if (!std::isnan(defaults[p])) FControls[p] = defaults[p];
    FMidiEvent = FMap.Map(LV2_MIDI__MidiEvent);
    FSequence = FMap.Map(LV2_ATOM__Sequence);
  }
  ~TInstance() {
    FWorker.Stop();
    if (FInstance && FActive) lilv_instance_deactivate(FInstance);
    if (FInstance) lilv_instance_free(FInstance);
  }
  TInstance(const TInstance&) = delete;
  TInstance& operator=(const TInstance&) = delete;

  bool Ok() const { return FInstance != nullptr; }
  float& Control(const char* Symbol) {
    const uint32_t port = World().Port(Symbol);
    EXPECT_NE(port, UINT32_MAX) << Symbol;
    return FControls[port < FControls.size() ? port : 0];
  }
  float& Param(int32_t Index) { return FControls[ParamPorts + static_cast<uint32_t>(Index)]; }
  std::vector<float>& Controls() { return FControls; }
  LilvInstance* Instance() const { return FInstance; }
  TUridMap& Map() { return FMap; }

  LV2_State_Status RestoreBlob(const std::vector<uint8_t>& Blob) { return lv2test::RestoreBlob(FInstance, FMap, Blob); }
  std::vector<uint8_t> SaveBlob() { return lv2test::SaveBlob(FInstance); }

  // A run of no frames, as hosts run before the first note: the ports take effect and
  // voices are started ahead with them.
  void Prime() {
    float left = 0, right = 0;
    size_t next = 0;
    FillSequence({}, next, 0, 0);
    Connect(&left, &right);
    if (FWorker.Bound()) FWorker.Deliver();
    Activate();
    lilv_instance_run(FInstance, 0);
    if (FWorker.Bound()) FWorker.DoJobs();
    FWorker.WaitIdle();
  }

  // Frames of interleaved stereo, Block frames a run; Allocations counts what run() allocated
  // (and what the answers of the worker cost the audio thread).
  std::vector<float> Render(const std::vector<TEvent>& Events, int64_t Frames, uint32_t Block,
                            int* Allocations = nullptr) {
    std::vector<float> out(static_cast<size_t>(2 * Frames));
    std::vector<float> left(Block), right(Block);
    size_t next = 0;
    for (int64_t at = 0; at < Frames; at += Block) {
      const auto n = static_cast<uint32_t>(std::min<int64_t>(Block, Frames - at));
      FillSequence(Events, next, at, n);
      Connect(left.data(), right.data());
      Activate();
      {
        testing_allocations::TAllocationWatch watch;
        if (FWorker.Bound()) FWorker.Deliver();
        lilv_instance_run(FInstance, n);
        if (Allocations) *Allocations += watch.Allocations();
      }
      if (FWorker.Bound()) FWorker.DoJobs();
      for (uint32_t i = 0; i < n; ++i) {
        out[static_cast<size_t>(2 * (at + i))] = left[i];
        out[static_cast<size_t>(2 * (at + i) + 1)] = right[i];
      }
    }
    return out;
  }

  // As hosts do before the first run, with the ports connected; and when the instance
  // stops running for a while (a track switched off).
  void Activate() {
    if (!FActive) lilv_instance_activate(FInstance);
    FActive = true;
  }
  void Deactivate() {
    if (FActive) lilv_instance_deactivate(FInstance);
    FActive = false;
  }

 private:
  void Connect(float* Left, float* Right) {
    lilv_instance_connect_port(FInstance, 0, FAtoms.data());
    lilv_instance_connect_port(FInstance, 1, Left);
    lilv_instance_connect_port(FInstance, 2, Right);
    for (uint32_t p = 3; p < FControls.size(); ++p) lilv_instance_connect_port(FInstance, p, &FControls[p]);
  }
  // The events of [At, At + N) as a sequence of MIDI events at block frames.
  void FillSequence(const std::vector<TEvent>& Events, size_t& Next, int64_t At, uint32_t N) {
    std::fill(FAtoms.begin(), FAtoms.end(), 0);
    auto* bytes = reinterpret_cast<uint8_t*>(FAtoms.data());
    size_t used = sizeof(LV2_Atom_Sequence);
    for (; Next < Events.size() && Events[Next].Frame < At + N; ++Next) {
      LV2_Atom_Event event{};
      event.time.frames = Events[Next].Frame - At;
      // Program change and channel pressure carry one data byte.
      const uint8_t status = Events[Next].Bytes[0] & 0xF0;
      event.body = {status == 0xC0 || status == 0xD0 ? 2u : 3u, FMidiEvent};
      std::memcpy(bytes + used, &event, sizeof event);
      std::memcpy(bytes + used + sizeof event, Events[Next].Bytes, 3);
      used += sizeof event + 8;
    }
    LV2_Atom_Sequence head{};
    head.atom = {static_cast<uint32_t>(used - sizeof(LV2_Atom)), FSequence};
    std::memcpy(bytes, &head, sizeof head);
  }

  TUridMap FMap;
  TWorker FWorker;
  LilvInstance* FInstance = nullptr;
  std::vector<float> FControls;
  std::vector<uint64_t> FAtoms = std::vector<uint64_t>(16384);
  LV2_URID FMidiEvent = 0, FSequence = 0;
  bool FActive = false;
};

// ---- ternion-host render of the same notes ----

struct TSetting {
  int32_t Param;
  int32_t Value;
};

std::string ParamName(int32_t Index) {
  // Read from the plug-in once per process and kept as strings, so they stay usable after the
  // plug-in is freed.
  static const std::vector<std::string> names = [] {
    host::THost h;
    host::TPluginLibrary library;
    EXPECT_TRUE(library.Load(TERNION_PLUGIN_PATH)) << library.Error();
    kp::TKestrelPlug* plug = library.Create(&h, 1);
    std::vector<std::string> n = host::ParamNames(plug);
    plug->FreePlugin();
    return n;
  }();
  return names[static_cast<size_t>(Index)];
}

// A file of this process's own: CTest runs the cases as processes side by side.
std::string TempFile(const char* Name) { return testing::TempDir() + "lv2_" + std::to_string(getpid()) + "_" + Name; }

const char* const TestEnvelope = " --attack 0.01 --decay 0.05 --sustain 0.5 --release 0.05 --gain 0.7";

std::vector<float> HostRender(const std::vector<host::TNote>& Notes, const std::vector<TSetting>& Settings,
                              const std::string& Extra, int Rate = 44100, const std::string& Envelope = TestEnvelope) {
  const std::string wav = TempFile("compare.wav");
  std::string command = std::string(TERNION_HOST) + " render --format float --rate " + std::to_string(Rate) + Envelope +
                        " -o " + wav + " " + Extra;
  for (const host::TNote& n : Notes)
    command += " --note " + std::to_string(n.Key) + ":" + std::to_string(n.Start) + ":" + std::to_string(n.Length) +
               ":" + std::to_string(n.Velocity);
  for (const TSetting& s : Settings) command += " --set '" + ParamName(s.Param) + "=" + std::to_string(s.Value) + "'";
  EXPECT_EQ(std::system((command + " > /dev/null").c_str()), 0) << command;
  SF_INFO info{};
  SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
  EXPECT_NE(file, nullptr) << wav;
  if (!file) return {};
  std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(file, samples.data(), info.frames);
  sf_close(file);
  std::remove(wav.c_str());
  return samples;
}

// Ports as ternion-host starts: every parameter 0 but the settings, the same envelope.
void SetLikeTheHost(TInstance& I, const std::vector<TSetting>& Settings) {
  for (int32_t p = 0; p < 21; ++p) I.Param(p) = 0;
  for (const TSetting& s : Settings) I.Param(s.Param) = static_cast<float>(s.Value);
  I.Control("attack") = 0.01f, I.Control("decay") = 0.05f, I.Control("sustain") = 0.5f;
  I.Control("release") = 0.05f, I.Control("level") = 0.7f;
}

void LikeTheHost(TInstance& I, const std::vector<TSetting>& Settings) {
  SetLikeTheHost(I, Settings);
  I.Prime();
}

// Compares only as far as the shorter of the two reaches, and gives 0 if either is empty, so
// callers must make sure that there is something to compare.
double MaxDifference(const std::vector<float>& A, const std::vector<float>& B) {
  double most = 0;
  for (size_t i = 0; i < std::min(A.size(), B.size()); ++i) most = std::max(most, std::fabs(double{A[i]} - B[i]));
  return most;
}

int64_t Frames(const std::vector<float>& Interleaved) { return static_cast<int64_t>(Interleaved.size() / 2); }

// Notes that overlap, one as short as a few frames (its note-off in its note-on's block
// for most block sizes), stereo settings, a square and a fifth above.
const std::vector<host::TNote> Melody = {
    {60, 0.0, 0.15, 100}, {64, 0.05, 0.1, 60}, {67, 0.12, 0.0002, 127}, {72, 0.2, 0.08, 30}};
const std::vector<TSetting> Patch = {{0, 20}, {5, 7}, {6, 64}, {8, 2}, {13, 40}, {16, 7}, {18, -32}};

// ---- tests ----

TEST(Lv2Bundle, LoadsFromTheBuildFolderAndDescribesThePluginsParameters) {
  ASSERT_NE(World().Plugin, nullptr) << "no " << PluginUri << " in " << TERNION_LV2_BUNDLE;
  host::THost h;
  host::TPluginLibrary library;
  ASSERT_TRUE(library.Load(TERNION_PLUGIN_PATH)) << library.Error();
  kp::TKestrelPlug* plug = library.Create(&h, 1);
  const std::vector<std::string> names = host::ParamNames(plug);
  const LilvPlugin* plugin = World().Plugin;
  ASSERT_EQ(lilv_plugin_get_num_ports(plugin), ParamPorts + names.size() + 12);
  std::vector<float> min(lilv_plugin_get_num_ports(plugin)), max(min.size()), def(min.size());
  lilv_plugin_get_port_ranges_float(plugin, min.data(), max.data(), def.data());
  LilvNode* enumeration = lilv_new_uri(World().World, LV2_CORE__enumeration);
  for (int32_t p = 0; p < static_cast<int32_t>(names.size()); ++p) {
    const uint32_t index = ParamPorts + static_cast<uint32_t>(p);
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
    LilvNode* name = lilv_port_get_name(plugin, port);
    EXPECT_EQ(lilv_node_as_string(name), names[static_cast<size_t>(p)]);
    lilv_node_free(name);
    EXPECT_LT(min[index], max[index]) << names[static_cast<size_t>(p)];
    EXPECT_GE(def[index], min[index]);
    EXPECT_LE(def[index], max[index]);
    const bool shape = names[static_cast<size_t>(p)].find("shape") != std::string::npos;
    EXPECT_EQ(lilv_port_has_property(plugin, port, enumeration), shape) << names[static_cast<size_t>(p)];
    if (shape) {
      LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
      EXPECT_EQ(lilv_scale_points_size(points), 7u);
      lilv_scale_points_free(points);
    }
  }
  lilv_node_free(enumeration);
  EXPECT_EQ(def[ParamPorts + 6], 64.0f) << "the mix levels start at the controls' reset value";
  plug->FreePlugin();
}

// Block size, and whether the host runs a worker.
class Lv2Blocks : public testing::TestWithParam<std::tuple<uint32_t, bool>> {};

TEST_P(Lv2Blocks, RendersWhatTheHostCommandRenders) {
  const auto [block, worker] = GetParam();
  const std::vector<float> expected = HostRender(Melody, Patch, "");
  // An empty reference would make MaxDifference 0 and the comparison below would pass on nothing.
  ASSERT_FALSE(expected.empty());
  TInstance instance(44100, worker);
  ASSERT_TRUE(instance.Ok());
  LikeTheHost(instance, Patch);
  int allocations = 0;
  const std::vector<float> got = instance.Render(NoteEvents(Melody, 44100), Frames(expected), block, &allocations);
  EXPECT_GT(host::Peak(got), 0.05);
  EXPECT_LT(MaxDifference(got, expected), 2e-5) << "block of " << block;
  if (worker) {
    EXPECT_EQ(allocations, 0) << "voices are started and killed by the worker";
  }
  // Were both channels alike, a render with left and right swapped would still match the
  // reference.
  EXPECT_LT(host::Correlation(host::Channel(got.data(), got.size() / 2, 2, 0),
                              host::Channel(got.data(), got.size() / 2, 2, 1)),
            0.999)
      << "the patch is stereo";
}

// Eight cases. With 1, every event falls at frame 0 of its run; with 4096, the second run alone
// takes four events, at 5292, 5301 and twice at 6615.
INSTANTIATE_TEST_SUITE_P(Sizes, Lv2Blocks, testing::Combine(testing::Values(1u, 17u, 64u, 4096u), testing::Bool()));

// The worker on a thread of its own, as live hosts run it: voices are killed and started
// while run() renders, and the sound is the same.
TEST(Lv2Worker, OnAThreadOfItsOwnRendersWhatTheHostCommandRenders) {
  const std::vector<float> expected = HostRender(Melody, Patch, "");
  TInstance instance(44100, true, true);
  LikeTheHost(instance, Patch);
  std::vector<TEvent> events = NoteEvents(Melody, 44100);
  const std::vector<float> got = instance.Render(events, Frames(expected), 64);
  EXPECT_LT(MaxDifference(got, expected), 2e-5);
  // Notes on every frame for a while, many stolen: the stock runs low and is refilled.
  instance.Control("polyphony") = 4;
  events.clear();
  // One note-on every 37 frames, 541 in all, on keys 30 to 89. None has a note-off, so they end by
  // being stolen or by the all notes off at 20000, which leaves 10000 frames to fade in.
  for (int64_t f = 0; f < 20000; f += 37) events.push_back({f, {0x90, static_cast<uint8_t>(30 + f % 60), 90}});
  events.push_back({20000, {0xB0, 123, 0}});
  const std::vector<float> busy = instance.Render(events, 30000, 64);
  EXPECT_GT(host::Peak(busy), 0.01);
  EXPECT_TRUE(std::all_of(busy.begin(), busy.end(), [](float v) { return std::isfinite(v); }));
}

// ---- state ----

const void* PortValue(const char* Symbol, void* Data, uint32_t* Size, uint32_t* Type) {
  auto* instance = static_cast<TInstance*>(Data);
  *Size = sizeof(float);
  *Type = instance->Map().Map(LV2_ATOM__Float);
  return &instance->Control(Symbol);
}

void SetPortValue(const char* Symbol, void* Data, const void* Value, uint32_t Size, uint32_t) {
  // A value of another size is left out and the port keeps what it had.
  if (Size == sizeof(float)) std::memcpy(&static_cast<TInstance*>(Data)->Control(Symbol), Value, sizeof(float));
}

TEST(Lv2State, RestoredIntoANewInstanceRendersTheSame) {
  TInstance first;
  LikeTheHost(first, Patch);
  first.Control("invert2") = 1, first.Control("am") = 1;
  const std::vector<TEvent> events = NoteEvents(Melody, 44100);
  const std::vector<float> before = first.Render(events, 15000, 64);
  const LV2_Feature* features[] = {first.Map().Feature(), nullptr};
  LilvState* state = lilv_state_new_from_instance(World().Plugin, first.Instance(), first.Map().MapObject(), nullptr,
                                                  nullptr, nullptr, nullptr, PortValue, &first, 0, features);
  ASSERT_NE(state, nullptr);
  // Neither LikeTheHost nor Prime is called on this one, so its patch and switches can come only
  // from the state.
  TInstance second;
  lilv_state_restore(state, second.Instance(), SetPortValue, &second, 0, features);
  lilv_state_free(state);
  const std::vector<float> again = second.Render(events, 15000, 64);
  // The same patch without the switches. It shows that losing them in the state would be heard, so
  // the match above is not an empty one.
  TInstance plain;
  LikeTheHost(plain, Patch);
  const std::vector<float> unswitched = plain.Render(events, 15000, 64);
  const std::vector<float> expected = HostRender(Melody, Patch, "--invert 2 --am");
  EXPECT_LT(MaxDifference(before, expected), 2e-5) << "the switches as ternion-host sets them";
  // The voices may sum in another order: a rounding apart at most.
  EXPECT_LT(MaxDifference(again, before), 1e-6) << "restored";
  EXPECT_GT(MaxDifference(unswitched, before), 0.01) << "the switches change the sound";
}

// An older state through the state interface sounds as ternion-host plays it from a file.
TEST(Lv2State, OlderVersionsRestoreAsTheHostLoadsThem) {
  struct Case {
    const char* Name;
    std::vector<int32_t> Values;  // the state's 32-bit values
    std::vector<uint8_t> Flags;
  };
  std::vector<int32_t> v11 = {11, 10, 2, 0, 0, 0, 0, 96, 0, 2, 12, 0, 0, 0, 64, 0, 3, -12, 0, 0, 0};
  const Case cases[] = {
      {"version 11", v11, {0, 1, 0, 1}},
      {"unversioned", {3, 0, 0, 96, 2, 12, 5, 64, 1, -12, 0}, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> blob(4 * c.Values.size());
    std::memcpy(blob.data(), c.Values.data(), blob.size());
    blob.insert(blob.end(), c.Flags.begin(), c.Flags.end());
    const std::string file = TempFile("old.state");
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(blob.data(), 1, blob.size(), f);
    std::fclose(f);
    const std::vector<float> expected = HostRender(Melody, {}, "--state " + file);
    std::remove(file.c_str());

    TInstance instance;
    LikeTheHost(instance, {});
    ASSERT_EQ(instance.RestoreBlob(blob), LV2_STATE_SUCCESS);
    const std::vector<float> got = instance.Render(NoteEvents(Melody, 44100), Frames(expected), 256);
    EXPECT_GT(host::Peak(got), 0.05) << c.Name;
    EXPECT_LT(MaxDifference(got, expected), 2e-5) << c.Name;
  }
}

// Bytes that are no state of any version are refused and change nothing; a state of the
// current layout with values far outside their ranges plays within full scale.
TEST(Lv2State, ForeignBlobsAreRefusedAndHostileValuesClamped) {
  std::vector<int32_t> loud(21, 2147483647);
  std::vector<uint8_t> longer = lv2test::StateBlob({}, {});
  longer.resize(200, 0);
  struct Case {
    const char* Name;
    std::vector<uint8_t> Blob;
    LV2_State_Status Status;
  };
  const Case cases[] = {
      {"91 bytes", std::vector<uint8_t>(91, 0x7F), LV2_STATE_ERR_UNKNOWN},
      {"version 12 in 200 bytes", longer, LV2_STATE_ERR_UNKNOWN},
      {"1,000,000 bytes", std::vector<uint8_t>(1000000, 0x7F), LV2_STATE_ERR_UNKNOWN},
      {"INT32_MAX everywhere", lv2test::StateBlob(loud, {255, 255, 255, 255}), LV2_STATE_SUCCESS},
  };
  const std::vector<float> quiet = [] {
    TInstance plain;
    LikeTheHost(plain, Patch);
    return plain.Render(NoteEvents(Melody, 44100), 15000, 64);
  }();
  for (const Case& c : cases) {
    TInstance instance;
    LikeTheHost(instance, Patch);
    EXPECT_EQ(instance.RestoreBlob(c.Blob), c.Status) << c.Name;
    const std::vector<float> got = instance.Render(NoteEvents(Melody, 44100), 15000, 64);
    EXPECT_LE(host::Peak(got), 1.0) << c.Name;
    if (c.Status != LV2_STATE_SUCCESS) {
      EXPECT_EQ(got, quiet) << c.Name << ": a refused blob changes nothing";
    }
  }
}

std::vector<uint8_t> StateBlob(const std::vector<TSetting>& Settings, std::vector<uint8_t> Flags = {}) {
  std::vector<int32_t> values(21, 0);
  for (const TSetting& s : Settings) values[static_cast<size_t>(s.Param)] = s.Value;
  return lv2test::StateBlob(values, Flags);
}

std::vector<TSetting> With(std::vector<TSetting> Settings, TSetting Setting) {
  std::erase_if(Settings, [&](const TSetting& s) { return s.Param == Setting.Param; });
  Settings.push_back(Setting);
  return Settings;
}

// A host saves the ports' values beside the plug-in's state and restores both: what it
// restores into the ports is what plays, whatever the plug-in's own bytes hold.
TEST(Lv2State, PortsTheHostRestoresWinOverTheStatesBytes) {
  const std::vector<TSetting> loud = With(Patch, {6, 96});  // Osc 2 mix level
  const std::vector<float> expected = HostRender(Melody, loud, "");
  const LV2_Feature* none[] = {nullptr};
  // As a host saves a project and opens it again into a new instance.
  const auto reopen = [&](TInstance& Saved, TInstance& Opened) {
    LilvState* state = lilv_state_new_from_instance(World().Plugin, Saved.Instance(), Saved.Map().MapObject(), nullptr,
                                                    nullptr, nullptr, nullptr, PortValue, &Saved, 0, none);
    ASSERT_NE(state, nullptr);
    lilv_state_restore(state, Opened.Instance(), SetPortValue, &Opened, 0, none);
    lilv_state_free(state);
  };
  struct TCase {
    const char* Name;
    std::function<void(TInstance& Opened)> Restore;
  };
  const TCase cases[] = {
      {"saved before any block ran",
       [&](TInstance& Opened) {
         TInstance saved;
         SetLikeTheHost(saved, loud);
         reopen(saved, Opened);
       }},
      {"a control moved while the instance was not run, then saved",
       [&](TInstance& Opened) {
         TInstance saved;
         LikeTheHost(saved, Patch);
         saved.Render(NoteEvents(Melody, 44100), 5000, 64);
         saved.Deactivate();
         saved.Param(6) = 96;
         reopen(saved, Opened);
       }},
      {"a state whose bytes an older version saved stale",
       [&](TInstance& Opened) {
         ASSERT_EQ(Opened.RestoreBlob(StateBlob(With(Patch, {6, 0}))), LV2_STATE_SUCCESS);
         SetLikeTheHost(Opened, loud);
       }},
      {"a stale state restored into a running instance",
       [&](TInstance& Opened) {
         LikeTheHost(Opened, {});
         Opened.Render({}, 2000, 64);
         ASSERT_EQ(Opened.RestoreBlob(StateBlob(With(Patch, {6, 0}))), LV2_STATE_SUCCESS);
         SetLikeTheHost(Opened, loud);
         Opened.Prime();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TInstance opened;
    c.Restore(opened);
    const std::vector<float> got = opened.Render(NoteEvents(Melody, 44100), Frames(expected), 64);
    EXPECT_LT(MaxDifference(got, expected), 2e-5);
  }
}

// The plug-in's bytes saved beside the ports hold what the ports hold, also for a port
// moved since the last block: a host restoring the bytes alone gets the same sound.
TEST(Lv2State, SavedBytesHoldWhatThePortsHold) {
  TInstance instance;
  LikeTheHost(instance, Patch);
  instance.Param(6) = 96, instance.Control("invert2") = 1;
  EXPECT_EQ(instance.SaveBlob(), StateBlob(With(Patch, {6, 96}), {0, 1, 0, 0}));
}

// A host may restore a state on any thread while audio runs (a preset loaded from the
// GUI): restores and saves on one thread race blocks full of starting and stolen notes
// and program changes on another, and the worker on a third. The sound stays finite and
// the last state restored is the one the plug-in holds.
TEST(Lv2State, RestoresRacingRunAndTheWorker) {
  TInstance instance(44100, true, true);
  LikeTheHost(instance, Patch);
  instance.Control("polyphony") = 6;
  const std::vector<uint8_t> states[] = {
      StateBlob(Patch),
      StateBlob(With(With(Patch, {4, 40}), {20, 30}), {1, 0, 1, 1}),
  };
  std::atomic<bool> stop{false};
  std::atomic<int> restores{0};
  std::thread restorer([&] {
    for (size_t n = 0; !stop.load(); ++n) {
      EXPECT_EQ(instance.RestoreBlob(states[n % 2]), LV2_STATE_SUCCESS);
      if (n % 8 == 0) {
        EXPECT_FALSE(instance.SaveBlob().empty());
      }
      restores.fetch_add(1);
    }
  });
  std::vector<TEvent> events;
  for (int64_t f = 0; f < 60000; f += 23) {
    events.push_back({f, {0x90, static_cast<uint8_t>(30 + f % 50), 100}});
    events.push_back({f + 200, {0x80, static_cast<uint8_t>(30 + f % 50), 0}});
    if (f % 1000 < 23) events.push_back({f + 1, {0xC0, static_cast<uint8_t>(f / 1000 % 10), 0}});
  }
  std::stable_sort(events.begin(), events.end(), [](const TEvent& a, const TEvent& b) { return a.Frame < b.Frame; });
  const std::vector<float> out = instance.Render(events, 60000, 64);
  stop.store(true);
  restorer.join();
  EXPECT_GT(restores.load(), 1);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return std::isfinite(v); }));
  EXPECT_GT(host::Peak(out), 0.01);
  instance.Prime();  // the programs still with the worker are taken in
  ASSERT_EQ(instance.RestoreBlob(states[0]), LV2_STATE_SUCCESS);
  instance.Prime();
  EXPECT_EQ(instance.SaveBlob(), states[0]);
}

// ---- voices ----

bool HasSubnormal(const std::vector<float>& Samples) {
  // Zero is left out, since it too lies below FLT_MIN, the smallest normal float.
  for (float s : Samples)
    if (s != 0 && std::fabs(s) < FLT_MIN) return true;
  return false;
}

// Frames from From on are silent.
bool SilentFrom(const std::vector<float>& Out, int64_t From) {
  // Both channels are checked from frame From, and for exact zeros: a tail that is merely very
  // quiet does not count as silence.
  for (size_t i = static_cast<size_t>(2 * From); i < Out.size(); ++i)
    if (Out[i] != 0) return false;
  return true;
}

TEST(Lv2Voices, ManyNotesAtOnceAreLimitedAndEndInSilence) {
  for (const bool worker : {true, false})
    for (const float limit : {64.0f, 128.0f, 1.0f}) {
      TInstance instance(44100, worker);
      instance.Control("polyphony") = limit;
      instance.Control("release") = 0.01f;
      std::vector<TEvent> events;
      // All 128 notes fall on one frame, so a single run has to start them and apply the limit.
      for (uint8_t key = 0; key < 128; ++key) events.push_back({100, {0x90, key, 100}});
      events.push_back({2000, {0xB0, 123, 0}});  // all notes off
      int allocations = 0;
      const std::vector<float> out = instance.Render(events, 4000, 64, &allocations);
      if (worker) {
        EXPECT_EQ(allocations, 0) << "limit " << limit;
      } else {
        EXPECT_GT(allocations, 0)
            << "without a worker the plug-in's voice records are made here, and the watch sees them";
      }
      for (float s : out) ASSERT_TRUE(std::isfinite(s));
      EXPECT_GT(host::Peak(out), 0.01);
      EXPECT_FALSE(HasSubnormal(out));
      // The release of 0.01 s is 441 frames at 44100, and one block of 64 is allowed on top, so
      // silence is due from frame 2505 of 4000.
      EXPECT_TRUE(SilentFrom(out, 2000 + 441 + 64)) << "limit " << limit;
    }
}

TEST(Lv2Voices, PedalHoldsAndSilencingEnds) {
  const std::vector<TEvent> pedal = {
      {0, {0xB0, 64, 127}}, {10, {0x90, 60, 100}}, {500, {0x80, 60, 0}}, {3000, {0xB0, 64, 0}}};
  TInstance held;
  held.Control("release") = 0.01f;
  const std::vector<float> out = held.Render(pedal, 5000, 128);
  // Looks at frames 2000 to 2899: long after the note-off at 500, yet before the pedal rises at
  // 3000.
  EXPECT_GT(host::Peak(host::Channel(out.data() + 2 * 2000, 900, 2, 0)), 0.05) << "held by the pedal";
  EXPECT_TRUE(SilentFrom(out, 3000 + 441 + 256));

  const std::vector<TEvent> silenced = {{10, {0x90, 60, 100}}, {1000, {0xB0, 120, 0}}};
  TInstance cut;
  cut.Control("release") = 2.0f;
  const std::vector<float> quiet = cut.Render(silenced, 3000, 128);
  EXPECT_GT(host::Peak(host::Channel(quiet.data() + 2 * 500, 400, 2, 0)), 0.05);
  // Silence is due by frame 1477. The release of 2 s would last 88200 frames, far past the end of
  // the render, so only a quick fade of its own can pass.
  EXPECT_TRUE(SilentFrom(quiet, 1000 + 221 + 256)) << "all sound off fades at once, whatever the release";
}

// Largest step between neighbouring samples of the left channel in [From, To).
double LargestStep(const std::vector<float>& Out, int64_t From, int64_t To) {
  double most = 0;
  for (int64_t i = From + 1; i < To; ++i)
    most = std::max(most, std::fabs(double{Out[static_cast<size_t>(2 * i)]} - Out[static_cast<size_t>(2 * (i - 1))]));
  return most;
}

TEST(Lv2Voices, AStolenVoiceFadesWithoutAClick) {
  TInstance instance;
  instance.Control("polyphony") = 1;
  // No attack and a full sustain keep the level steady, so the steps measured before the theft are
  // those of the sine alone.
  instance.Control("attack") = 0;
  instance.Control("sustain") = 1;
  // A low sine at full level, stolen by a note too soft to hear: cut off at once, the
  // sine would drop from about 0.2 to nothing in one frame.
  const std::vector<TEvent> events = {{0, {0x90, 24, 127}}, {3001, {0x90, 26, 1}}};
  const std::vector<float> out = instance.Render(events, 6000, 64);
  // Starts at frame 100 to leave out the onset of the note, which would raise the bound for the
  // fade.
  const double slope = LargestStep(out, 100, 3000);
  ASSERT_GT(slope, 0.001);
  EXPECT_LT(LargestStep(out, 3001, 3400), 4 * slope);
  EXPECT_LT(host::Peak(host::Channel(out.data() + 2 * 3400, 2000, 2, 0)), 0.001) << "the second note is soft";
}

TEST(Lv2Voices, PitchFollowsEachInstancesSampleRate) {
  for (const double rate : {44100.0, 96000.0, 22050.0}) {
    TInstance instance(rate);
    ASSERT_TRUE(instance.Ok());
    instance.Control("attack") = 0;
    instance.Control("sustain") = 1;
    // A quarter of a second, cut to whole frames: 11025, 24000 and 5512.
    const auto frames = static_cast<int64_t>(rate / 4);
    const std::vector<float> out = instance.Render({{0, {0x90, 69, 127}}}, frames, 64);
    // The buffer holds 2 * frames floats, so this skips the first half of the render and measures
    // the pitch once the note has settled.
    const std::vector<float> left = host::Channel(out.data() + frames, static_cast<size_t>(frames / 2), 2, 0);
    // Key 69 is 440 Hz. An instance at 96000 that reckoned with 44100 would sound at about 958 Hz.
    EXPECT_NEAR(host::ZeroCrossingFrequency(left, rate), 440.0, 0.5) << rate;
  }
}

// Notes, steady voices, port changes (switches through a state, phase settings that
// renew the voices started ahead), releases and the pedal.
TEST(Lv2Voices, RunAllocatesNothing) {
  TInstance instance;
  const std::vector<TEvent> start = {{0, {0x90, 60, 100}}, {5, {0x90, 64, 100}}, {7, {0x90, 67, 100}}};
  int allocations = 0;
  instance.Render(start, 64, 64, &allocations);
  instance.Render({}, 4096, 64, &allocations);
  instance.Param(4) = 30, instance.Param(20) = 10;
  instance.Render({{0, {0x90, 70, 100}}, {1, {0x90, 71, 100}}}, 128, 64, &allocations);
  instance.Param(0) = 30, instance.Param(1) = 3, instance.Param(13) = 100;
  instance.Control("invert1") = 1, instance.Control("am") = 1;
  instance.Control("attack") = 0.2f, instance.Control("level") = 1.2f;
  const std::vector<TEvent> rest = {{3, {0xB0, 64, 127}}, {9, {0x80, 60, 0}}, {20, {0xB0, 64, 0}}, {30, {0x80, 64, 0}}};
  instance.Render(rest, 17, 17, &allocations);
  instance.Control("invert1") = 0;
  instance.Render({{1, {0xB0, 123, 0}}, {300, {0x90, 50, 100}}}, 20000, 1024, &allocations);
  // Bends, volume and pan, a program change.
  const std::vector<TEvent> play = {{0, {0xE0, 0, 100}}, {10, {0xB0, 7, 90}},  {20, {0xB0, 10, 20}},
                                    {30, {0xC0, 5, 0}},  {40, {0x90, 62, 90}}, {50, {0xE0, 0, 64}}};
  instance.Render(play, 4096, 256, &allocations);
  EXPECT_EQ(allocations, 0);
}

// ---- MIDI ----

// The strongest frequency of the left channel in frames [From, To).
double Strongest(const std::vector<float>& Out, int64_t From, int64_t To, double Low = 20, double High = 5000) {
  return host::StrongestFrequency(host::Channel(Out.data() + 2 * From, static_cast<size_t>(To - From), 2, 0), 44100,
                                  Low, High);
}

double RmsOf(const std::vector<float>& Out, int64_t From, int64_t To, int Side) {
  return host::Rms(host::Channel(Out.data() + 2 * From, static_cast<size_t>(To - From), 2, Side));
}

// The ports' defaults play a sine at the key's pitch (three alike); held steady.
void SteadySine(TInstance& I) { I.Control("attack") = 0, I.Control("sustain") = 1; }

double KeyHz(double Key) { return 440.0 * std::pow(2.0, (Key - 69) / 12); }

struct TBendCase {
  float Range;       // semitones
  uint8_t Lsb, Msb;  // the 14-bit bend
  double Semitones;  // where the held A4 goes
};

class Lv2PitchBend : public testing::TestWithParam<TBendCase> {};

// The bend arrives in the middle of a 4096-frame block: the rest of that block already
// plays the new pitch, the held note and one started after the bend alike; a bend back
// to the centre returns.
TEST_P(Lv2PitchBend, MovesHeldAndNewNotesFromItsFrame) {
  const TBendCase c = GetParam();
  TInstance instance;
  SteadySine(instance);
  instance.Control("release") = 0.01f;
  instance.Control("bend_range") = c.Range;
  const std::vector<TEvent> events = {{0, {0x90, 69, 100}},
                                      {5096, {0xE0, c.Lsb, c.Msb}},
                                      {8192, {0x90, 57, 100}},
                                      {8192, {0x80, 69, 0}},
                                      {12288, {0xE0, 0, 64}}};
  const std::vector<float> out = instance.Render(events, 16384, 4096);
  const double bent = KeyHz(69 + c.Semitones);
  EXPECT_NEAR(Strongest(out, 500, 5000), 440.0, 1.0);
  EXPECT_NEAR(Strongest(out, 5200, 8192), bent, bent * 0.004) << "within the block of the bend";
  const double lower = KeyHz(57 + c.Semitones);
  EXPECT_NEAR(Strongest(out, 9000, 12288), lower, lower * 0.004) << "a note started while bent";
  EXPECT_NEAR(Strongest(out, 12400, 16384), 220.0, 1.0) << "back at the centre";
}

INSTANTIATE_TEST_SUITE_P(Ranges, Lv2PitchBend,
                         testing::Values(TBendCase{2, 0x7F, 0x7F, 2}, TBendCase{2, 0, 0, -2}, TBendCase{12, 0, 0x60, 6},
                                         TBendCase{24, 0x7F, 0x7F, 24}));

struct TChannelCase {
  const char* Name;
  float Port;  // 0: omni
  std::vector<TEvent> Events;
  bool Sounds;  // at the end
};

class Lv2Channels : public testing::TestWithParam<TChannelCase> {};

TEST_P(Lv2Channels, PlayOnlyTheChannelAskedForAndEndOnlyTheirOwnNotes) {
  const TChannelCase& c = GetParam();
  TInstance instance;
  SteadySine(instance);
  instance.Control("release") = 0.01f;
  instance.Control("midi_channel") = c.Port;
  const std::vector<float> out = instance.Render(c.Events, 8192, 256);
  const double rms = RmsOf(out, 6000, 8192, 0);
  if (c.Sounds)
    EXPECT_GT(rms, 0.05);
  else
    EXPECT_EQ(rms, 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Lv2Channels,
    testing::Values(
        TChannelCase{"OmniNoteOffOfAnotherChannel",
                     0,
                     {{0, {0x90, 69, 100}}, {10, {0x91, 69, 100}}, {3000, {0x81, 69, 0}}},
                     true},
        TChannelCase{"OmniBothEnded",
                     0,
                     {{0, {0x90, 69, 100}}, {10, {0x91, 69, 100}}, {3000, {0x81, 69, 0}}, {3000, {0x80, 69, 0}}},
                     false},
        TChannelCase{"OmniPlaysAnyChannel", 0, {{0, {0x9F, 69, 100}}}, true},
        TChannelCase{"ChannelOneIgnoresTwo", 1, {{0, {0x91, 69, 100}}}, false},
        TChannelCase{"ChannelOneIgnoresTwosNoteOff", 1, {{0, {0x90, 69, 100}}, {3000, {0x81, 69, 0}}}, true},
        TChannelCase{"ChannelTwoPlaysTwo", 2, {{0, {0x91, 69, 100}}}, true},
        TChannelCase{"ChannelTwoIgnoresOtherChannelsControllers",
                     2,
                     {{0, {0x91, 69, 100}}, {10, {0xB0, 7, 0}}, {20, {0xB2, 123, 0}}},
                     true}),
    [](const testing::TestParamInfo<TChannelCase>& Info) { return std::string(Info.param.Name); });

struct TMixCase {
  uint8_t Volume, Pan;  // CC 7, CC 10
};

class Lv2MixControllers : public testing::TestWithParam<TMixCase> {};

// CC 7 scales the mix by the square of its share; CC 10 balances with the host's
// constant-power law, the centre unchanged.
TEST_P(Lv2MixControllers, ScaleAndPanTheMix) {
  const TMixCase c = GetParam();
  TInstance plain, moved;
  SteadySine(plain);
  SteadySine(moved);
  const std::vector<TEvent> note = {{100, {0x90, 69, 100}}};
  std::vector<TEvent> events = {{0, {0xB0, 7, c.Volume}}, {0, {0xB0, 10, c.Pan}}};
  events.insert(events.end(), note.begin(), note.end());
  const std::vector<float> before = plain.Render(note, 8192, 256);
  const std::vector<float> after = moved.Render(events, 8192, 256);
  const double pan = std::clamp((c.Pan - 64) / 63.0, -1.0, 1.0), angle = (pan + 1) * std::numbers::pi / 4;
  const double volume = std::pow(c.Volume / 127.0, 2);
  const double gains[2] = {volume * std::min(1.0, std::cos(angle) / std::cos(std::numbers::pi / 4)),
                           volume * std::min(1.0, std::sin(angle) / std::cos(std::numbers::pi / 4))};
  for (int side = 0; side < 2; ++side)
    EXPECT_NEAR(RmsOf(after, 2000, 8192, side), gains[side] * RmsOf(before, 2000, 8192, side), 1e-4) << side;
}

INSTANTIATE_TEST_SUITE_P(Values, Lv2MixControllers,
                         testing::Values(TMixCase{127, 64}, TMixCase{64, 64}, TMixCase{0, 64}, TMixCase{127, 0},
                                         TMixCase{127, 127}, TMixCase{100, 96}, TMixCase{127, 40}));

// A change of volume moves the gain over a few milliseconds, never in one step.
TEST(Lv2MixControllers, AVolumeChangeDoesNotClick) {
  TInstance instance;
  SteadySine(instance);
  instance.Param(2) = -24;  // a sine of 27.5 Hz: neighbouring samples are close
  const std::vector<float> out = instance.Render({{0, {0x90, 45, 127}}, {3001, {0xB0, 7, 0}}}, 6000, 64);
  const double slope = LargestStep(out, 100, 3000);
  ASSERT_GT(slope, 0.0001);
  EXPECT_LT(LargestStep(out, 3001, 3400), 4 * slope);
  EXPECT_EQ(RmsOf(out, 4000, 6000, 0), 0.0);
}

// ---- presets ----

// A preset of the bundle as the repository's state file holds it, and what it sounds like.
struct TPresetCase {
  const char* Label;
  const char* File;  // in resources/presets
  int32_t Key;
  double Semitones;  // of the strongest frequency from the key
  double From, To;   // seconds: the window measured
  double Low, High;  // Hz: where the strongest frequency is looked for
};

// In the bundle's order: a program change selects them by their place here.
const TPresetCase PresetCases[] = {
    {"Init", "init.state", 69, 0, 0.1, 0.6, 20, 5000},
    {"Detuned saw stack", "saw-stack.state", 57, 0, 0.1, 0.6, 20, 5000},
    {"Square sub bass", "sub-bass.state", 36, -12, 0.1, 0.6, 20, 5000},
    {"AM bell", "am-bell.state", 72, 0, 0.02, 0.3, 20, 5000},
    {"Noise hat", "noise-hat.state", 84, 24.37, 0.0, 0.05, 1000, 8000},
    {"Wide pad", "wide-pad.state", 60, 0, 0.8, 1.0, 20, 5000},
    {"Drawbar organ", "organ.state", 60, 0, 0.1, 0.6, 20, 5000},
    {"Pulse-width strings", "pulse-strings.state", 60, 0, 0.3, 0.8, 20, 5000},
    {"Fifth lead", "fifth-lead.state", 60, 7, 0.1, 0.6, 20, 5000},
};

class Lv2Presets : public testing::TestWithParam<size_t> {};

std::string PresetName(const testing::TestParamInfo<size_t>& Info) {
  std::string name;
  for (const char* c = PresetCases[Info.param].Label; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}

// The preset of this label, loaded from the bundle as hosts list them; null when none.
LilvState* LoadPreset(TInstance& Instance, const std::string& Label, size_t& Count) {
  LilvWorld* world = World().World;
  LilvNode* type = lilv_new_uri(world, LV2_PRESETS__Preset);
  LilvNodes* presets = lilv_plugin_get_related(World().Plugin, type);
  LilvState* found = nullptr;
  Count = 0;
  LILV_FOREACH(nodes, i, presets) {
    const LilvNode* preset = lilv_nodes_get(presets, i);
    lilv_world_load_resource(world, preset);
    LilvState* state = lilv_state_new_from_world(world, Instance.Map().MapObject(), preset);
    ++Count;
    if (state && !found && Label == lilv_state_get_label(state))
      found = state;
    else if (state)
      lilv_state_free(state);
  }
  lilv_nodes_free(presets);
  lilv_node_free(type);
  return found;
}

// Each preset through lilv sounds as ternion-host plays its state file with its envelope,
// has a level and the pitch the sound is made of; a program change selects it.
TEST_P(Lv2Presets, SoundsAsItsStateFilePlaysAndComesByProgramChange) {
  const TPresetCase& c = PresetCases[GetParam()];
  TInstance instance;
  size_t count = 0;
  LilvState* state = LoadPreset(instance, c.Label, count);
  EXPECT_EQ(count, std::size(PresetCases)) << "the bundle's presets";
  ASSERT_NE(state, nullptr) << c.Label;
  const LV2_Feature* features[] = {instance.Map().Feature(), nullptr};
  lilv_state_restore(state, instance.Instance(), SetPortValue, &instance, 0, features);
  lilv_state_free(state);
  const std::vector<host::TNote> note = {{c.Key, 0.0, 1.0, 100}};
  std::string envelope;
  for (const char* port : {"attack", "decay", "sustain", "release"})
    envelope += std::string(" --") + port + " " + std::to_string(instance.Control(port));
  envelope += " --gain " + std::to_string(instance.Control("level"));
  const std::vector<float> expected =
      HostRender(note, {}, std::string("--state " TERNION_PRESETS "/") + c.File, 44100, envelope);
  const std::vector<TEvent> events = NoteEvents(note, 44100);
  const std::vector<float> got = instance.Render(events, Frames(expected), 64);
  const auto from = static_cast<int64_t>(c.From * 44100), to = static_cast<int64_t>(c.To * 44100);
  // Noise and random phases draw from the process's generator: such a sound is compared
  // by its levels.
  bool random = instance.Control("stereo_phase_randomness") != 0;
  for (int32_t shape : {1, 8, 15}) random = random || instance.Param(shape) == static_cast<float>(host::wsNoise);
  const auto same = [&](const std::vector<float>& A, const std::vector<float>& B, double Exact, const char* What) {
    if (!random) {
      EXPECT_LT(MaxDifference(A, B), Exact) << What;
      return;
    }
    for (int side = 0; side < 2; ++side)
      EXPECT_NEAR(RmsOf(A, 0, Frames(A), side) / RmsOf(B, 0, Frames(A), side), 1.0, 0.15) << What << ", side " << side;
  };
  same(got, expected, 2e-5, "as ternion-host plays the state file");

  EXPECT_GT(RmsOf(got, from, to, 0), 0.02);
  EXPECT_GT(RmsOf(got, from, to, 1), 0.02);
  EXPECT_LT(host::Peak(got), 1.0) << "no clipping at the default level";
  const double pitch = KeyHz(c.Key + c.Semitones);
  EXPECT_NEAR(Strongest(got, from, to, c.Low, c.High), pitch, pitch * 0.012) << "within 20 cents";

  // The same preset by program change, the ports left as they are: restored by the
  // host's worker, or loaded on the audio thread without one.
  std::vector<TEvent> program = {{0, {0xC0, static_cast<uint8_t>(GetParam()), 0}}};
  for (TEvent e : events) program.push_back({e.Frame + 4096, {e.Bytes[0], e.Bytes[1], e.Bytes[2]}});
  for (const bool worker : {true, false}) {
    TInstance programmed(44100, worker);
    const std::vector<float> selected = programmed.Render(program, Frames(got) + 4096, 64);
    same(std::vector<float>(selected.begin() + 2 * 4096, selected.end()), got, 1e-6,
         worker ? "selected by program change" : "selected by program change without a worker");
  }
}

INSTANTIATE_TEST_SUITE_P(Bundle, Lv2Presets, testing::Range<size_t>(0, std::size(PresetCases)), PresetName);

// A program beyond the bundle's presets changes nothing.
TEST(Lv2Presets, AProgramBeyondThePresetsIsIgnored) {
  TInstance plain, programmed;
  const std::vector<TEvent> note = {{1000, {0x90, 60, 100}}};
  std::vector<TEvent> events = {{0, {0xC0, static_cast<uint8_t>(std::size(PresetCases)), 0}}};
  events.insert(events.end(), note.begin(), note.end());
  EXPECT_EQ(MaxDifference(plain.Render(note, 8000, 64), programmed.Render(events, 8000, 64)), 0.0);
}

}  // namespace
