#pragma once
// One instance of the LV2 plug-in, as its entry points and its UI (which reaches it through
// instance access) both see it, and the list of the process's instances.
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "host/lv2/Instrument.h"

namespace lv2host {

// The host's worker, when it offers one.
class THostWorker : public TWorkQueue {
 public:
  explicit THostWorker(const LV2_Worker_Schedule* Schedule) : FSchedule(Schedule) {}
  bool Schedule(const TWork& Work) override {
    return FSchedule->schedule_work(FSchedule->handle, sizeof Work, &Work) == LV2_WORKER_SUCCESS;
  }

 private:
  const LV2_Worker_Schedule* FSchedule;
};

class TEditorUi;

struct TLv2Instance {
  explicit TLv2Instance(const LV2_Worker_Schedule* Schedule) : Worker(Schedule) {}
  THostWorker Worker;
  TInstrument Instrument;
  const LV2_Atom_Sequence* Midi = nullptr;
  float* Out[2] = {};
  // Connected on the audio thread, read also by a save on another thread.
  std::atomic<const float*> Controls[PortCount] = {};
  LV2_URID MidiEvent = 0, StateKey = 0, Chunk = 0;
  TEditorUi* Ui = nullptr;  // the UI showing the editor, under InstancesLock
};

// The control ports' values as the host holds them now; NaN for a port not connected.
TControls ReadControls(const TLv2Instance& Instance);

// Every instance of the process, for the UIs. Taken on the host's GUI and instantiation
// threads, never on the audio thread; the editors' thread may take it again.
std::recursive_mutex& InstancesLock();
std::vector<TLv2Instance*>& Instances();  // under the lock

// The host frees Instance: its UI, if one is open, lets go of it (under the lock).
void ForgetUiOf(TLv2Instance& Instance);

}  // namespace lv2host
