/*
 * Implements events as heap objects whose address is the handle. Setting and resetting change a
 * flag under the event's own mutex, and a wait sleeps on the condition variable until the flag is
 * set or the time runs out. Closing frees the object, so the handle must not be used afterwards.
 */
#include "os/Synch.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace os {

namespace {

struct TEvent {
  std::mutex Lock;
  std::condition_variable Changed;
  bool Manual = false;
  bool Set = false;
};

TEvent* AsEvent(HANDLE Event) { return static_cast<TEvent*>(Event); }

}  // namespace

HANDLE CreateEventA(void*, BOOL ManualReset, BOOL InitialState, const char*) {
  TEvent* event = new TEvent;
  event->Manual = ManualReset != 0;
  event->Set = InitialState != 0;
  return event;
}

BOOL SetEvent(HANDLE Event) {
  TEvent* event = AsEvent(Event);
  if (!event) return 0;
  // Signalled under the lock: a waiter that wakes may free the event at once.
  std::lock_guard<std::mutex> guard(event->Lock);
  event->Set = true;
  // Wakes all waiters, but on an auto-reset event the first to retake the lock clears Set and the
  // others sleep on.
  event->Changed.notify_all();
  return 1;
}

BOOL ResetEvent(HANDLE Event) {
  TEvent* event = AsEvent(Event);
  if (!event) return 0;
  std::lock_guard<std::mutex> guard(event->Lock);
  event->Set = false;
  return 1;
}

DWORD WaitForSingleObject(HANDLE Event, DWORD Milliseconds) {
  TEvent* event = AsEvent(Event);
  if (!event) return WAIT_FAILED;
  std::unique_lock<std::mutex> guard(event->Lock);
  const auto isSet = [event] { return event->Set; };
  if (Milliseconds == INFINITE) {
    event->Changed.wait(guard, isSet);
  } else if (!event->Changed.wait_for(guard, std::chrono::milliseconds(Milliseconds), isSet)) {
    return WAIT_TIMEOUT;
  }
  if (!event->Manual) event->Set = false;
  return WAIT_OBJECT_0;
}

BOOL CloseHandle(HANDLE Event) {
  if (!Event) return 0;
  delete AsEvent(Event);
  return 1;
}

}  // namespace os
