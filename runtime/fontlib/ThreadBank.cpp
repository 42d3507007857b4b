// The shared worker bank: one worker thread per processor, running the entries of jobs.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "fontlib/FontLibApi.h"
#include "os/Sync.h"

namespace fontlib {

namespace {

// Start queues a job's entries, Work runs them on whichever worker is free, and Finish counts them
// off. FLock guards the queue, the remaining counts, the stop flag and the bank's writes to a
// job's State.
class TBank {
 public:
  TBank() {
    // hardware_concurrency may answer 0 when the number is unknown; jobs still need one worker.
    const unsigned count = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i) FWorkers.emplace_back([this] { Work(); });
  }
  ~TBank() {
    {
      std::lock_guard<std::mutex> guard(FLock);
      FStopping = true;
    }
    FWake.notify_all();
    // Workers leave only once the queue is empty, so entries already queued are run first.
    for (std::thread& worker : FWorkers) worker.join();
  }

  int References = 0;

  int32_t Count() const { return static_cast<int32_t>(FWorkers.size()); }

  void Start(TBankJob* Job) {
    if (!Job || Job->WorkerCount < 1 || !Job->Proc) {
      // No worker would ever signal this job, so its event is set here to let Wait return.
      if (Job) os::SetEvent(Job->Event);
      return;
    }
    {
      std::lock_guard<std::mutex> guard(FLock);
      Job->State = bjRunning;
      // Recorded under the same lock as the entries, so no worker can finish one before its job
      // has a count.
      FRemaining.push_back({Job, Job->WorkerCount});
      for (int32_t i = 0; i < Job->WorkerCount; ++i) FQueue.push_back(Job->Entries + i);
    }
    FWake.notify_all();
  }

  void Wait(TBankJob* Job) {
    if (!Job) return;
    os::WaitForSingleObject(Job->Event, os::INFINITE);
  }

 private:
  struct TPending {
    TBankJob* Job;
    int32_t Left;
  };

  void Work() {
    std::unique_lock<std::mutex> guard(FLock);
    for (;;) {
      FWake.wait(guard, [this] { return FStopping || !FQueue.empty(); });
      if (FQueue.empty()) return;
      TBankJobEntry* entry = FQueue.front();
      FQueue.pop_front();
      guard.unlock();
      entry->Job->Proc(entry);
      guard.lock();
      // The entry is read again after Proc, so it and its job must stay alive until the event is
      // signalled.
      Finish(entry->Job);
    }
  }

  // The last entry of a job marks it idle and signals its event.
  void Finish(TBankJob* Job) {
    for (auto it = FRemaining.begin(); it != FRemaining.end(); ++it) {
      if (it->Job != Job || --it->Left > 0) continue;
      // The row and State are settled before the event is set, since a woken waiter may start the
      // job again.
      FRemaining.erase(it);
      Job->State = bjIdle;
      os::SetEvent(Job->Event);
      return;
    }
  }

  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<TBankJobEntry*> FQueue;
  std::vector<TPending> FRemaining;
  std::vector<std::thread> FWorkers;
  bool FStopping = false;
};

// What the bank's callers hold: the entry table first, then the bank.
struct THeldBank {
  TThreadBank Object;
  TBank* Bank;
};

std::mutex BankLock;
THeldBank* Bank = nullptr;

// The cast holds only while Object is the first member of THeldBank.
TBank* Of(TThreadBank* Self) { return reinterpret_cast<THeldBank*>(Self)->Bank; }

void QF_CALL Release(TThreadBank* Self) {
  if (!Self) return;
  std::lock_guard<std::mutex> guard(BankLock);
  TBank* bank = Of(Self);
  if (--bank->References > 0) return;
  // Joins the workers with BankLock held, so a caller acquiring meanwhile waits and then gets a
  // new bank.
  delete bank;
  delete Bank;
  Bank = nullptr;
}
int32_t QF_CALL WorkerCount(TThreadBank* Self) { return Self ? Of(Self)->Count() : 0; }
void QF_CALL StartJob(TThreadBank* Self, TBankJob* Job) {
  if (Self) Of(Self)->Start(Job);
}
void QF_CALL WaitJob(TThreadBank* Self, TBankJob* Job) {
  if (Self) Of(Self)->Wait(Job);
}

const TThreadBankEntries BankEntries = {Release, WorkerCount, StartJob, WaitJob};

}  // namespace

}  // namespace fontlib

using namespace fontlib;

// Every caller shares one bank; it lives while someone holds it.
extern "C" __attribute__((visibility("default"))) TThreadBank* QF_CALL AcquireSharedThreadBank(int32_t) {
  std::lock_guard<std::mutex> guard(BankLock);
  if (!Bank) Bank = new THeldBank{{&BankEntries}, new TBank};
  ++Bank->Bank->References;
  return &Bank->Object;
}
