// ternion-host: loads the plug-in as a host would and works with it from the command line.
#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "OutputFile.h"
#include "PngFile.h"
#include "Progress.h"
#include "WavFile.h"
#include "host/lib/Analysis.h"
#include "host/lib/GuiLoop.h"
#include "host/lib/Host.h"
#include "host/lib/MidiFile.h"
#include "host/lib/PluginState.h"
#include "host/lib/Render.h"
#include "host/lib/Score.h"
#include "host/lib/Snapshot.h"
#include "os/Backend.h"
#include "os/OutsideFile.h"

namespace {

// What Fail throws and main catches in a clause of its own, because it does not derive from
// std::exception. main prints the message behind "ternion-host: " and exits with 1.
struct TFailure {
  std::string Message;
};

// Throwing instead of exiting lets the stack unwind, so the destructors on the way free the
// plug-in, remove an unfinished output file and end the progress bar's line. Being noreturn, it
// can also stand at the end of a function that returns a value, as in ParamIndex.
[[noreturn]] void Fail(const std::string& Message) { throw TFailure{Message}; }

// States and MIDI files are small; a device that never ends is none of them.
constexpr size_t MaxInputBytes = 64 << 20;

std::vector<uint8_t> ReadFile(const std::string& Path) {
  std::string bytes, why;
  if (!os::ReadOutsideFile(Path, MaxInputBytes, bytes, why)) Fail("cannot read " + Path + ": " + why);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Commit is what gives the file its name. If Write throws, the destructor of file removes the
// temporary one and the std::runtime_error goes on to main.
void WriteFile(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  host::TOutputFile file(Path);
  file.Write(Bytes.data(), Bytes.size());
  file.Commit();
}

// A stream prints up to six significant digits and drops trailing zeros, so 3600 reads "3600" and
// 0.5 reads "0.5", where std::to_string would add zeros up to six decimals.
std::string Number(double Value) {
  std::ostringstream text;
  text << Value;
  return text.str();
}

// A floating-point option: a finite number from Min to Max (without Max, Min or more).
// CLI11's own ranges let NaN pass.
CLI::Validator FiniteRange(double Min, std::optional<double> Max = std::nullopt) {
  // The text serves twice, as the validator's description in the help and in the error message:
  // FiniteRange(0, 10) gives "from 0 to 10", FiniteRange(0) gives "0 or more".
  const std::string range = Max ? "from " + Number(Min) + " to " + Number(*Max) : Number(Min) + " or more";
  return CLI::Validator(
      [range, Min, Max](std::string& Text) -> std::string {
        double value = 0;
        // NaN compares false with both bounds, so only the isfinite test turns it away; the same
        // test stops infinity where there is no Max. Both bounds themselves are allowed.
        if (!CLI::detail::lexical_cast(Text, value) || !std::isfinite(value) || value < Min || (Max && value > *Max))
          return "Value " + Text + " is not a finite number " + range;
        // To CLI11 an empty string means the value is accepted; any other text is the error it
        // reports.
        return {};
      },
      range);
}

// Times a render may hold, as its notes may; envelope times as long.
constexpr double MaxSeconds = 3600;

// The plug-in, loaded and created with its host object, freed at the end.
class TSession {
 public:
  // The host object has to exist before Create, which hands its bare pointer to the plug-in. When
  // Fail throws in here, ~TSession does not run, but the members already built are still
  // destroyed, and there is no plug-in object yet that would need freeing.
  explicit TSession(const std::string& PluginPath, std::unique_ptr<host::THost> Host = std::make_unique<host::THost>())
      : FHost(std::move(Host)) {
    if (!FLibrary.Load(PluginPath)) Fail(FLibrary.Error());
    Plug = FLibrary.Create(FHost.get(), 1);
    if (!Plug) Fail("the plug-in " + PluginPath + " made no plug-in object: CreatePlugInstance returned null");
  }
  // The body runs before the members are destroyed, so the plug-in is freed while its library and
  // the host it was given are both still there.
  ~TSession() {
    if (Plug) Plug->FreePlugin();
  }
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  host::THost& Host() const { return *FHost; }
  kp::TKestrelPlug* Plug = nullptr;

 private:
  // Members are destroyed in reverse order, so the host, declared first, outlives the library
  // object. Keep this order: the plug-in holds a pointer to the host.
  std::unique_ptr<host::THost> FHost;
  host::TPluginLibrary FLibrary;
};

// A sound setting: a state file, flags that only a state carries, and parameters by name.
struct TPatchOptions {
  std::string StateFile;
  // Oscillator numbers as typed, 1 to 3; Apply turns them into offsets from 0.
  std::vector<int> Invert;
  bool AM = false;
  std::vector<std::string> Settings;

  // CLI11 keeps references to these members and fills them while parsing, so the object must stay
  // where it is until the parse is over. main keeps each one as a local variable for that reason.
  void AddTo(CLI::App* Command) {
    Command->add_option("--state", StateFile, "Start from a saved state file")->check(CLI::ExistingFile);
    Command->add_option("--set", Settings, "Set a parameter by name: \"Osc 2 mix level=96\" (repeatable)");
    Command->add_option("--invert", Invert, "Invert oscillator 1, 2 or 3 (repeatable)")->check(CLI::Range(1, 3));
    Command->add_flag("--am", AM, "Oscillator 3 modulates the amplitude of oscillators 1 and 2");
  }

  // The order decides what wins: the state file comes first, then the flags on top of it, then the
  // single settings. Loading a state after the settings would overwrite them.
  void Apply(kp::TKestrelPlug* Plug) const {
    if (!StateFile.empty()) LoadStateFile(Plug);
    if (!Invert.empty() || AM) {
      // The flags are not reached through ParamAccess, so the current state is saved, changed in
      // its bytes and loaded back. Flags are only ever set here: an oscillator that the state file
      // already inverts stays inverted.
      std::vector<uint8_t> state = host::SaveState(Plug);
      // The three invert flags lie one after another: oscillator 1 is at InvertOffset, oscillator
      // 3 at InvertOffset + 2.
      for (int osc : Invert)
        host::SetStateFlag(state, host::TSynthState::InvertOffset + static_cast<size_t>(osc - 1), true);
      if (AM) host::SetStateFlag(state, host::TSynthState::AMOffset, true);
      host::LoadState(Plug, state);
    }
    const std::vector<std::string> names = host::ParamNames(Plug);
    // Settings are stored in the order given, so of two for the same parameter the later one
    // holds. A bad one ends the command at once, through Fail.
    for (const std::string& text : Settings) {
      std::string name, error;
      int32_t value;
      if (!host::ParseSetting(text, name, value, error)) Fail(error);
      const int32_t index = ParamIndex(names, name);
      WarnOutsideRange(Plug, index, text, value);
      Plug->ParamAccess(index, value, kp::pfStore | kp::pfUpdateControl);
    }
  }

  // The plug-in brings what a state stores into the parameters' ranges; what it changed
  // is said, as for a setting outside them.
  void LoadStateFile(kp::TKestrelPlug* Plug) const {
    const std::vector<uint8_t> bytes = ReadFile(StateFile);
    host::TStoredParams stored;
    // The bytes are checked before the plug-in gets them, so a file in an unknown format fails
    // here with its size in the message and LoadState never sees it.
    if (!host::StoredParams(bytes, stored))
      Fail(StateFile + " is no state of any known version (" + std::to_string(bytes.size()) + " bytes)");
    host::LoadState(Plug, bytes);
    const std::vector<std::string> names = host::ParamNames(Plug);
    // The state and the plug-in may differ in how many parameters they have; only those present in
    // both are compared.
    for (size_t p = 0; p < stored.size() && p < names.size(); ++p) {
      const auto index = static_cast<int32_t>(p);
      // Fetching reads back what the plug-in made of the stored value, so the warning below
      // reports the real outcome and not a guess from the range.
      const int32_t restored = Plug->ParamAccess(index, 0, kp::pfFetch);
      // An empty entry means the state held no value for this parameter, so there is nothing to
      // compare.
      if (!stored[p] || *stored[p] == restored) continue;
      const host::TParamRange range = host::ParamRange(Plug, index);
      std::fprintf(stderr,
                   "ternion-host: warning: %s: \"%s\" %d is outside the parameter's range %d..%d: restored as %d\n",
                   StateFile.c_str(), names[p].c_str(), *stored[p], range.Min, range.Max, restored);
    }
  }

  // The plug-in takes what it takes; a value outside the range its controls show is
  // most likely a mistake, so it is said.
  static void WarnOutsideRange(kp::TKestrelPlug* Plug, int32_t Index, const std::string& Text, int32_t Value) {
    // This only warns. The caller still passes the value on unchanged, both for --set and for the
    // changes of --at.
    const host::TParamRange range = host::ParamRange(Plug, Index);
    if (!range.Contains(Value))
      std::fprintf(stderr, "ternion-host: warning: \"%s\": %d is outside the parameter's range %d..%d\n", Text.c_str(),
                   Value, range.Min, range.Max);
  }

  // Gives an index of 0 or more, or does not return: an unknown name ends the command with the
  // list of all the names that would have worked. Callers can use the result without a check.
  static int32_t ParamIndex(const std::vector<std::string>& Names, const std::string& Name) {
    const int32_t index = host::FindParam(Names, Name);
    if (index >= 0) return index;
    std::string known;
    for (const std::string& n : Names) known += "\n  " + n;
    Fail("no parameter is called \"" + Name + "\"; the parameters are:" + known);
  }
};

// The values are fetched from the plug-in at this moment, so after a patch they show what it took,
// not what was asked for. The 0 passed along is only a filler for the fetch.
void PrintParams(kp::TKestrelPlug* Plug) {
  const std::vector<std::string> names = host::ParamNames(Plug);
  for (size_t i = 0; i < names.size(); ++i)
    std::printf("  %2zu  %-28s %5d\n", i, names[i].c_str(), Plug->ParamAccess(static_cast<int32_t>(i), 0, kp::pfFetch));
}

// ---- info ----

int Info(const std::string& PluginPath) {
  TSession session(PluginPath);
  const kp::PluginInfo* info = session.Plug->Info;
  std::printf("Plug-in: %s\n", PluginPath.c_str());
  std::printf("PluginInfo\n");
  std::printf("  Version    %d\n", info->Version);
  std::printf("  LongName   %s\n", info->LongName);
  std::printf("  ShortName  %s\n", info->ShortName);
  std::printf("  Flags      0x%08X\n", static_cast<unsigned>(info->Flags));
  std::printf("  NumParams  %d\n", info->NumParams);
  std::printf("Host commands during construction\n");
  int n = 0;
  // The calls are read from the host's log before PrintParams starts to query the plug-in, so the
  // list covers the construction. This needs the plain THost; the one that show uses has its
  // logging turned off.
  for (const host::THostCall& call : session.Host().CallsOf("HostDispatch"))
    std::printf("  %2d. %s\n", ++n, host::DescribeCall(call).c_str());
  std::printf("  (and %zu panning-gain requests)\n", session.Host().CallsOf("ComputeLRGains").size());
  std::printf("Parameters\n");
  PrintParams(session.Plug);
  return 0;
}

// ---- snapshot ----

struct TSnapshotOptions {
  TPatchOptions Patch;
  std::string Output;
};

// The editor at its designed size, after its one-second intro has ended.
constexpr int32_t EditorWidth = 558, EditorHeight = 389, EditorSettleMs = 1300;

// Works without a display only because main has set TERNION_DISPLAY to headless before this runs.
// The patch is applied before the editor opens, so the picture shows the patched values.
int Snapshot(const std::string& PluginPath, const TSnapshotOptions& Options) {
  TSession session(PluginPath);
  Options.Patch.Apply(session.Plug);
  host::TPicture picture;
  std::string error;
  // The wait of 1300 ms covers the one-second intro with 300 ms to spare; a shorter one could
  // catch the editor in the middle of it.
  if (!host::SnapshotEditor(session.Plug, EditorWidth, EditorHeight, EditorSettleMs, picture, error)) Fail(error);
  WriteFile(Options.Output, host::EncodePng(picture));
  std::printf("Wrote the editor (%d x %d) to %s\n", picture.Width, picture.Height, Options.Output.c_str());
  return 0;
}

// ---- show ----

// What this host offers in every parameter's context menu: one entry disabled, one checked.
const host::TMenuEntry ShowMenuEntries[] = {
    {"Link to controller\xE2\x80\xA6", 0},
    {"Edit events", 0},
    {"Init song with this value", kp::mefDisabled},
    {"Automation clip", kp::mefChecked},
};

// A host that says what it hears, a line each, as it happens. AppIdle (sent on every idle
// turn) and the panning-gain requests are counted instead.
class TListeningHost : public host::THost {
 public:
  // show can run for as long as its window stays open, and Record below prints or counts each call
  // as it comes, so this host has no use for a log.
  TListeningHost() { SetLogging(false); }

  // The parameters' names, once the plug-in is there; each parameter gets the host's entries.
  void SetNames(std::vector<std::string> ParamNames) {
    Names = std::move(ParamNames);
    const std::vector<host::TMenuEntry> entries(std::begin(ShowMenuEntries), std::end(ShowMenuEntries));
    for (size_t i = 0; i < Names.size(); ++i) SetMenuEntries(static_cast<int32_t>(i), entries);
  }

  // Takes the place of the base class's record. The two frequent kinds of call only raise a
  // counter, since a line for each would bury the others.
  void Record(host::THostCall Call) override {
    if (Call.Slot == "ComputeLRGains")
      ++FGainRequests;
    else if (Call.Slot == "HostDispatch" && Call.ID == kp::hcAppIdle)
      ++FAppIdles;
    else
      Say(Call);
  }

  std::string Counts() const {
    return "AppIdle came " + std::to_string(FAppIdles) + " times, ComputeLRGains " + std::to_string(FGainRequests) +
           " times";
  }

  // Empty until SetNames is called. The names can only be read from a finished plug-in, so calls
  // made during its construction are printed without one.
  std::vector<std::string> Names;

 private:
  // An index below 0 or past the names gets a placeholder instead of reading outside the vector;
  // before SetNames that is the case for every index.
  const char* NameOf(int32_t Index) const {
    return Index >= 0 && static_cast<size_t>(Index) < Names.size() ? Names[static_cast<size_t>(Index)].c_str()
                                                                   : "(no such parameter)";
  }
  void Say(const host::THostCall& Call) const {
    if (Call.Slot == "OnParamChanged") {
      std::printf("OnParamChanged %d %s = %lld\n", Call.Index, NameOf(Call.Index), static_cast<long long>(Call.Value));
    } else if (Call.Slot == "HostDispatch" && Call.ID == kp::hcParamMenuPick) {
      // The value is the position in ShowMenuEntries, because SetNames offers the entries in that
      // order: 0 is "Link to controller…", 3 is "Automation clip". A number outside the table is
      // still printed, as "(not offered)".
      const bool ours = Call.Value >= 0 && static_cast<size_t>(Call.Value) < std::size(ShowMenuEntries);
      std::printf("ParamMenuPick %d %s: entry %lld \"%s\"\n", Call.Index, NameOf(Call.Index),
                  static_cast<long long>(Call.Value),
                  ours ? ShowMenuEntries[static_cast<size_t>(Call.Value)].Caption.c_str() : "(not offered)");
    } else if (Call.Slot == "HostDispatch" && Call.ID == kp::hcParamMenuEntry) {
      std::printf("ParamMenuEntry %d %s: entry %lld\n", Call.Index, NameOf(Call.Index),
                  static_cast<long long>(Call.Value));
    } else if (Call.Slot == "OnHintText") {
      std::printf("OnHintText \"%s\"\n", Call.Text.c_str());
    } else {
      std::printf("%s\n", host::DescribeCall(Call).c_str());
    }
  }

  // Atomic, so that a call counted on one thread and the totals read on another do not conflict.
  std::atomic<int64_t> FAppIdles{0}, FGainRequests{0};
};

// The window system chooses the headless screen when no display answers; the editor on it
// would be seen by no one.
void RequireDisplay() {
  // The tests below only look for the reason to give, from the most deliberate to the least:
  // TERNION_DISPLAY asks for no screen, then DISPLAY is missing or empty, and what remains is a
  // display that did not answer. The forced case comes first because it holds whatever DISPLAY
  // says.
  if (!os::IsHeadless()) return;
  const char* forced = std::getenv("TERNION_DISPLAY");
  const char* display = std::getenv("DISPLAY");
  if (forced && std::string(forced) == "headless")
    Fail("show needs a display, and TERNION_DISPLAY=headless asks for none");
  if (!display || !*display) Fail("show needs a display, and DISPLAY is not set");
  Fail(std::string("show needs a display, and the one at DISPLAY=") + display +
       " does not answer (TERNION_DEBUG=1 says why)");
}

int Show(const std::string& PluginPath, const TPatchOptions& Patch) {
  RequireDisplay();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it happens, into a pipe too
  host::THostWindow window("Ternion", EditorWidth, EditorHeight, false);
  if (!window.Handle()) Fail("cannot make a window for the editor");
  window.HoldOnClose();
  auto listener = std::make_unique<TListeningHost>();
  // The reference is taken before the pointer is moved into the session. Moving a unique_ptr
  // leaves the object where it is, so heard stays valid for as long as session lives.
  TListeningHost& heard = *listener;
  // Set before the session creates the plug-in, so the handles are already there if it looks for
  // them while it is being built.
  heard.MainWindow = heard.AppWindow = window.Handle();
  TSession session(PluginPath, std::move(listener));
  // Comes before the patch, so that calls the settings set off are printed with their parameter's
  // name.
  heard.SetNames(host::ParamNames(session.Plug));
  Patch.Apply(session.Plug);
  {
    // The inner block destroys the editor before the closing line is printed, so what the plug-in
    // calls while its editor closes is still in the counts. It also keeps the editor's life inside
    // that of the plug-in and the window.
    host::TShownEditor editor(session.Plug, window.Handle());
    // The window was made at the designed size; the editor's own size, known only once it is open,
    // then decides.
    const os::SIZE size = editor.Size();
    window.SetClientSize(size.cx, size.cy);
    std::printf("Showing the editor (%d x %d); closing its window ends the command\n", size.cx, size.cy);
    while (!window.CloseRequested()) {
      // Sleeps until there is something to do, so the loop does not spin; each turn then gives the
      // plug-in its idle call and looks again at the close request.
      host::WaitForWork(host::QueryEventLoop(session.Plug));
      // This also dispatches the host window's own messages: they wait on this thread's queue.
      session.Plug->HostIdle();
      // Without this test the loop would wait for a close request that can no longer arrive.
      if (os::IsDisplayLost()) Fail("the connection to the display was lost");
    }
  }
  std::printf("The window was closed; %s\n", heard.Counts().c_str());
  return 0;
}

// ---- state ----

struct TStateOptions {
  TPatchOptions Patch;
  std::string SaveTo;
};

int State(const std::string& PluginPath, const TStateOptions& Options) {
  TSession session(PluginPath);
  Options.Patch.Apply(session.Plug);
  // Taken from the plug-in after the patch, so the saved bytes are what the plug-in itself writes
  // and not a copy of the file given with --state.
  const std::vector<uint8_t> state = host::SaveState(session.Plug);
  if (!Options.SaveTo.empty()) {
    WriteFile(Options.SaveTo, state);
    std::printf("Saved %zu bytes to %s\n", state.size(), Options.SaveTo.c_str());
  }
  std::printf("State: %zu bytes, %s\n", state.size(), host::DescribeStateFlags(state).c_str());
  PrintParams(session.Plug);
  return 0;
}

// ---- render ----

struct TRenderOptions {
  TPatchOptions Patch;
  std::vector<std::string> Notes;
  std::string MidiFile;
  std::vector<std::string> Automation;
  host::TRenderSettings Settings;
  std::string Format = "pcm24";
  std::string Output;
};

// The command line lets only "pcm16", "pcm24" and "float" through, so the last return stands for
// "pcm24". A new format has to be added here as well, or it would be written as 24-bit.
host::TSampleFormat SampleFormat(const std::string& Name) {
  if (Name == "float") return host::sfFloat32;
  if (Name == "pcm16") return host::sfPcm16;
  return host::sfPcm24;
}

// The notes of --note come first and those of the MIDI file are added behind them, without sorting
// by time. The result is never empty: having no notes at all ends in Fail.
std::vector<host::TNote> CollectNotes(const TRenderOptions& Options) {
  std::vector<host::TNote> notes;
  std::string error;
  for (const std::string& text : Options.Notes) {
    host::TNote note;
    if (!host::ParseNote(text, note, error)) Fail(error);
    notes.push_back(note);
  }
  if (!Options.MidiFile.empty()) {
    const std::vector<uint8_t> bytes = ReadFile(Options.MidiFile);
    host::TMidiFile midi;
    if (!host::ReadMidiFile(bytes.data(), bytes.size(), midi, error)) Fail(Options.MidiFile + ": " + error);
    // The test is written as a negated "within the limit" because NaN fails every comparison: with
    // Start > MaxSeconds a NaN would slip through, while this way it is refused.
    for (const host::TNote& note : midi.Notes)
      if (!(note.Start <= MaxSeconds && note.Length <= MaxSeconds))
        Fail(Options.MidiFile + ": a note at " + Number(note.Start) + " s held " + Number(note.Length) +
             " s; starts and lengths are 0 to 3600 s");
    notes.insert(notes.end(), midi.Notes.begin(), midi.Notes.end());
  }
  // An empty MIDI file is only an error when --note gave nothing either; the two messages tell
  // that case from having named no source at all.
  if (notes.empty() && !Options.MidiFile.empty()) Fail(Options.MidiFile + " holds no notes: nothing to render");
  if (notes.empty()) Fail("nothing to render: give --note or --midi");
  return notes;
}

std::vector<host::TParamChange> CollectChanges(const TRenderOptions& Options, kp::TKestrelPlug* Plug) {
  const std::vector<std::string> names = host::ParamNames(Plug);
  std::vector<host::TParamChange> changes;
  for (const std::string& text : Options.Automation) {
    host::TAutomation automation;
    std::string error;
    if (!host::ParseAutomation(text, automation, error)) Fail(error);
    // A time past what a frame count holds comes after every block.
    const double at = automation.Time * Options.Settings.SampleRate;
    // The largest int64_t, 2^63 - 1, has no exact double, so the bound is 2^63 itself; converting
    // a value from there on would be undefined. Below it the fraction is cut off: 2 s at 48000 Hz
    // is frame 96000, and 0.00001 s at 44100 Hz is 0.441, so frame 0.
    const int64_t frame = at < 0x1p63 ? static_cast<int64_t>(at) : std::numeric_limits<int64_t>::max();
    const int32_t index = TPatchOptions::ParamIndex(names, automation.Name);
    TPatchOptions::WarnOutsideRange(Plug, index, text, automation.Value);
    changes.push_back({frame, index, automation.Value});
  }
  return changes;
}

void PrintLevels(const char* Label, const host::TLevelMeter& Levels) {
  const double peak = Levels.Peak(), rms = Levels.Rms();
  std::printf("  %-6s peak %.4f (%.1f dBFS), RMS %.4f (%.1f dBFS)\n", Label, peak, host::Decibels(peak), rms,
              host::Decibels(rms));
}

// Levels of a stereo render as its blocks pass.
struct TStereoLevels {
  // Both takes two values per frame, so its peak is the larger of the two sides and its RMS the
  // mean over all samples. With one side silent and the other at RMS 0.5, it shows the root of
  // 0.25 / 2, about 0.354.
  host::TLevelMeter Both, Left, Right;
  void Add(const float* Frames, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) {
      const float l = Frames[2 * i], r = Frames[2 * i + 1];
      Both.Add(l), Both.Add(r), Left.Add(l), Right.Add(r);
    }
  }
};

// Everything that can be refused is refused before the output is touched: the patch, the notes,
// the automation and the length. Only then are the file and the writer made and the render
// started.
int Render(const std::string& PluginPath, const TRenderOptions& Options) {
  TSession session(PluginPath);
  Options.Patch.Apply(session.Plug);
  const std::vector<host::TNote> notes = CollectNotes(Options);
  const host::TSampleFormat format = SampleFormat(Options.Format);
  // The file and the writer exist before the first block; the render only ever hands
  // them blocks.
  std::optional<host::TOutputFile> file;
  // Declared after file, so it is destroyed first: libsndfile may still write the header on
  // closing, and needs the descriptor open for that. Both stand before render, whose callback
  // refers to them, and so outlive it.
  std::optional<host::TWavWriter> wav;
  TStereoLevels levels;
  host::TRenderThread render(
      session.Plug, Options.Settings, notes,
      [&](const float* Block, int32_t Frames) {
        // wav is still empty when this callback is made. It must not run before the emplace
        // further down, which is why Start comes after it.
        wav->Write(Block, Frames);
        levels.Add(Block, Frames);
      },
      CollectChanges(Options, session.Plug));
  const int64_t frames = render.TotalFrames();
  const double rate = Options.Settings.SampleRate;
  // Example: stereo pcm24 takes 6 bytes a frame, so (4294967295 - 1024) / 6 allows 715827711
  // frames, about 14913 s at 48000 Hz. The check is made before Start, so an overlong render fails
  // at once and not after hours of work.
  if (frames > host::MaxWavFrames(2, format))
    Fail("the render lasts " + Number(static_cast<double>(frames) / rate) + " s; a " + Options.Format +
         " WAV file at " + std::to_string(Options.Settings.SampleRate) + " Hz holds at most " +
         Number(static_cast<double>(host::MaxWavFrames(2, format)) / rate) + " s");
  file.emplace(Options.Output);
  // The writer borrows the descriptor; file keeps it and needs it after the writer has closed, to
  // flush it to disk in Commit.
  wav.emplace(file->Descriptor(), Options.Output, Options.Settings.SampleRate, 2, format);
  {
    // The block ends the bar, and with it its line on the terminal, before the results are printed
    // or a failure is reported.
    host::TProgressBar bar("Rendering");
    render.Start();
    while (!render.Done()) {
      bar.Show(render.Progress());
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    bar.Show(1.0);
  }
  // Once this returns no further block can come, so the writer may be closed and the levels read
  // without a lock.
  render.Join();
  // Must come before Commit: this completes the header, and Commit then flushes the file and
  // renames it. If it throws, Commit is never reached and an earlier file of that name stays.
  wav->Close();
  file->Commit();
  std::printf("Wrote %s\n", Options.Output.c_str());
  std::printf("  %zu notes, %.3f s (%lld frames) at %d Hz, stereo, %s\n", notes.size(),
              static_cast<double>(frames) / rate, static_cast<long long>(frames), Options.Settings.SampleRate,
              Options.Format.c_str());
  PrintLevels("both", levels.Both);
  PrintLevels("left", levels.Left);
  PrintLevels("right", levels.Right);
  return 0;
}

// ---- analyze ----

struct TAnalyzeOptions {
  std::string Input;
  double From = 0;
  double To = 0;  // 0: to the end
};

// What analyze measures of one channel as its samples pass. The pitch scan looks at one
// second at most (it costs time per sample and frequency), and all channels' scans
// together hold a bounded number of samples.
struct TChannelMeasures {
  host::TLevelMeter Level;
  host::TCrossingMeter Crossings;
  // The first finite samples of the window, at most scanLength of them, kept for the pitch scan;
  // the other measures need no samples stored.
  std::vector<float> Scan;
  int64_t NotFinite = 0;
};
constexpr size_t ScanBudget = 1 << 22;

// Measures the file while it is read, in one pass: ReadAudio hands its blocks to take, which adds
// them to the meters, and the results are printed at the end. So a long file costs no more memory
// than the short scan buffers.
int Analyze(const TAnalyzeOptions& Options) {
  host::TAudioInfo info;
  std::vector<TChannelMeasures> channels;
  host::TCorrelationMeter correlation;
  double rate = 0;
  size_t frames = 0, first = 0, last = 0, scanLength = 0;
  // The frame at a time, bounded in floating point: a time past what a frame count can
  // hold is the end.
  const auto frameAt = [&](double Seconds) {
    // Example: 1.5 s at 44100 Hz is frame 66150. Where size_t has 64 bits, End as a double rounds
    // up to 2^64, so the strict comparison lets only values through that the cast can hold.
    const double at = Seconds * rate;
    constexpr size_t End = std::numeric_limits<size_t>::max();
    return at < static_cast<double>(End) ? static_cast<size_t>(at) : End;
  };
  const auto take = [&](const float* Frames, size_t Count) {
    // Rate and channel count are known only once ReadAudio has opened the file, so the setup waits
    // for the first block. An empty channels marks that it has not been done, and still does after
    // the reading if no block came.
    if (channels.empty()) {
      rate = info.SampleRate;
      channels.resize(static_cast<size_t>(info.Channels));
      first = frameAt(Options.From);
      last = Options.To > 0 ? frameAt(Options.To) : std::numeric_limits<size_t>::max();
      // One second, or less with many channels: 2 channels at 48000 Hz get the full 48000 samples,
      // while 192 channels share the 4194304 samples and get 21845 each.
      scanLength = std::min(static_cast<size_t>(rate), ScanBudget / channels.size());
    }
    // frames runs over the whole file, also outside the window, because it gives the length
    // printed later.
    for (size_t i = 0; i < Count; ++i, ++frames) {
      // The window takes its first frame and leaves out its last: from 1 s to 2 s at 44100 Hz it
      // covers frames 44100 to 88199.
      if (frames < first || frames >= last) continue;
      const float* frame = Frames + i * channels.size();
      for (size_t c = 0; c < channels.size(); ++c) {
        TChannelMeasures& m = channels[c];
        // A single NaN or infinity would spoil every sum it enters. Only this channel's sample is
        // left out; the other channels of the frame are still measured.
        if (!std::isfinite(frame[c])) {
          ++m.NotFinite;
          continue;
        }
        m.Level.Add(frame[c]);
        m.Crossings.Add(frame[c]);
        if (m.Scan.size() < scanLength) m.Scan.push_back(frame[c]);
      }
      // The correlation needs both values of a frame, so the pair is dropped when either is not
      // finite.
      if (channels.size() == 2 && std::isfinite(frame[0]) && std::isfinite(frame[1]))
        correlation.Add(frame[0], frame[1]);
    }
  };
  std::string error;
  if (!host::ReadAudio(Options.Input, info, take, error)) Fail(error);
  // Without --to, last is the largest size_t, and a --to past the end is larger than the file too;
  // the minimum brings both back to the real length.
  const size_t end = std::min(last, frames);
  // Covers three cases: a file without frames, a start at or past its end, and a --to that is not
  // after --from. It also keeps the divisions by rate below from running before a first block has
  // set it.
  if (channels.empty() || end <= first) Fail("the window from " + std::to_string(Options.From) + " s is empty");
  std::printf("%s: %d Hz, %d channels, %.3f s; window %.3f s .. %.3f s\n", Options.Input.c_str(), info.SampleRate,
              info.Channels, static_cast<double>(frames) / rate, static_cast<double>(first) / rate,
              static_cast<double>(end) / rate);
  for (size_t c = 0; c < channels.size(); ++c) {
    const TChannelMeasures& m = channels[c];
    const double peak = m.Level.Peak(), rms = m.Level.Rms();
    std::printf(
        "  channel %zu: peak %.4f (%.1f dBFS), RMS %.4f (%.1f dBFS), strongest %.2f Hz, zero crossings %.2f Hz\n",
        c + 1, peak, host::Decibels(peak), rms, host::Decibels(rms), host::StrongestFrequency(m.Scan, rate, 20, 5000),
        m.Crossings.Frequency(rate));
    // Warnings go to standard error, so the measures on standard output can be read by another
    // program undisturbed.
    if (m.NotFinite > 0)
      std::fprintf(stderr,
                   "ternion-host: warning: channel %zu holds %lld samples that are no finite number (NaN or "
                   "infinite); the measures leave them out\n",
                   c + 1, static_cast<long long>(m.NotFinite));
    // Only a peak above 1.0 is reported, which a floating-point file can hold; full scale itself
    // is no warning.
    if (peak > 1.0)
      std::fprintf(stderr, "ternion-host: warning: channel %zu clips: its peak %.1f dBFS is above full scale\n", c + 1,
                   host::Decibels(peak));
  }
  if (channels.size() == 2) std::printf("  left/right correlation %.4f\n", correlation.Value());
  return 0;
}

}  // namespace

// Describes the command line first, then parses it, then runs the one chosen subcommand. CLI11
// writes into the local option variables by reference, so they are all declared at this level,
// where they outlive the parse.
int main(int argc, char** argv) {
  CLI::App app{"Ternion host: loads the Ternion plug-in and works with it"};
  app.require_subcommand(1);
  app.footer("Exit status: 0 when done, 1 when the work failed, 2 when the command line is wrong.");
  // Filled before the option is added, because capture_default_str copies the value of that moment
  // into the help.
  std::string pluginPath = host::DefaultPluginPath();
  app.add_option("--plugin", pluginPath, "Plug-in file to load")->capture_default_str();
  bool headless = false;
  app.add_flag("--headless", headless, "Use no display, even when one is reachable");

  CLI::App* info =
      app.add_subcommand("info", "Load the plug-in, print its PluginInfo, its construction and its parameters");

  TStateOptions state;
  CLI::App* stateCommand =
      app.add_subcommand("state", "Build a state from a state file, flags and settings; print it, save it");
  state.Patch.AddTo(stateCommand);
  stateCommand->add_option("--save", state.SaveTo, "Write the state to this file");

  TRenderOptions render;
  CLI::App* renderCommand =
      app.add_subcommand("render", "Render notes to a WAV file")
          ->footer(
              "Notes: --note NOTE:START:LENGTH[:VELOCITY], times in seconds up to 3600, velocity 1..127 (default "
              "100).\n"
              "NOTE is a name with octave (C4 is MIDI key 60, middle C; F#3, Bb2) or a key number 0..127.\n"
              "Example: --note C4:0:0.5 --note E4:0.5:0.5:80 --note G4:1:1\n"
              "Automation: --at SECONDS:NAME=VALUE changes a parameter at that time, e.g. --at \"2:Osc 3 mix "
              "level=128\".\n"
              "Each voice gets an envelope (--attack, --decay, --sustain, --release) and a volume of "
              "(velocity/127)^2.");
  render.Patch.AddTo(renderCommand);
  renderCommand->add_option("--note", render.Notes, "A note NOTE:START:LENGTH[:VELOCITY] (repeatable)");
  renderCommand->add_option("--midi", render.MidiFile, "Notes of a Standard MIDI File (all tracks and channels)")
      ->check(CLI::ExistingFile);
  renderCommand->add_option("--at", render.Automation, "Change a parameter at a time: SECONDS:NAME=VALUE (repeatable)");
  // The default shown is the one TRenderSettings starts with, so the help follows when it is
  // changed there.
  renderCommand->add_option("--rate", render.Settings.SampleRate, "Sample rate in Hz")
      ->capture_default_str()
      ->check(CLI::Range(8000, 384000));
  renderCommand->add_option("--block", render.Settings.BlockFrames, "Frames per block")
      ->capture_default_str()
      ->check(CLI::Range(1, 65536));
  renderCommand->add_flag("--supersample", render.Settings.Supersampling, "Supersample the oscillators");
  renderCommand->add_option("--gain", render.Settings.Gain, "Volume of the mix")
      ->capture_default_str()
      ->check(FiniteRange(0, 10));
  renderCommand->add_option("--attack", render.Settings.Envelope.Attack, "Attack in seconds")
      ->capture_default_str()
      ->check(FiniteRange(0, MaxSeconds));
  renderCommand->add_option("--decay", render.Settings.Envelope.Decay, "Decay in seconds")
      ->capture_default_str()
      ->check(FiniteRange(0, MaxSeconds));
  renderCommand->add_option("--sustain", render.Settings.Envelope.Sustain, "Sustain level 0..1")
      ->capture_default_str()
      ->check(FiniteRange(0, 1));
  renderCommand->add_option("--release", render.Settings.Envelope.Release, "Release in seconds")
      ->capture_default_str()
      ->check(FiniteRange(0, MaxSeconds));
  renderCommand->add_option("--format", render.Format, "Sample format of the WAV file")
      ->capture_default_str()
      ->check(CLI::IsMember({"pcm16", "pcm24", "float"}));
  renderCommand->add_option("-o,--output", render.Output, "The WAV file to write")->required();

  TSnapshotOptions snapshot;
  CLI::App* snapshotCommand =
      app.add_subcommand("snapshot", "Open the editor in a window without a display and write its picture as a PNG");
  snapshot.Patch.AddTo(snapshotCommand);
  snapshotCommand->add_option("-o,--output", snapshot.Output, "The PNG file to write")->required();

  TPatchOptions show;
  CLI::App* showCommand =
      app.add_subcommand("show", "Show the editor in a window on the display and print what the host hears")
          ->footer(
              "Prints a line for each call the plug-in makes as it comes: OnParamChanged (the parameter and its\n"
              "value), OnHintText (the hint text) and HostDispatch (the command). AppIdle, which comes on every\n"
              "idle turn, and the ComputeLRGains requests are only counted; the counts are printed at the end.\n"
              "Every parameter's context menu (the right button) offers the host's entries \"Link to\n"
              "controller...\", \"Edit events\", a disabled and a checked one; ParamMenuPick names the one picked.\n"
              "Ends with 0 when the window is closed. Needs a display: not with --headless.");
  show.AddTo(showCommand);

  TAnalyzeOptions analyze;
  CLI::App* analyzeCommand =
      app.add_subcommand("analyze", "Measure a sound file: peak, RMS, pitch, stereo correlation");
  analyzeCommand->add_option("file", analyze.Input, "The sound file")->required()->check(CLI::ExistingFile);
  // Each time is checked by itself; that --to lies after --from shows only in Analyze, as an empty
  // window, and so ends with 1 instead of 2.
  analyzeCommand->add_option("--from", analyze.From, "Start of the window in seconds")->check(FiniteRange(0));
  analyzeCommand->add_option("--to", analyze.To, "End of the window in seconds (default: the end)")
      ->check(FiniteRange(0));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Help is no failure; every mistake on the command line exits with 2, every failure
    // of the work itself with 1.
    const int printed = app.exit(error);
    // CLI11 prints the help or the message and returns a code of its own for each kind of error;
    // they are folded into 2 here, so that 1 is left for failed work.
    return printed == 0 ? 0 : 2;
  }
  // Two options that contradict each other are a mistake on the command line, hence status 2. A
  // display that is missing for other reasons is found later by RequireDisplay and ends with 1.
  if (headless && showCommand->parsed()) {
    std::fprintf(stderr, "ternion-host: show needs a display: --headless would draw the editor where no one sees it\n");
    return 2;
  }
  // Before anything asks the OS layer for its display.
  // A snapshot needs no display: the editor is painted in a window of memory.
  if (headless || snapshotCommand->parsed()) setenv("TERNION_DISPLAY", "headless", 1);
  // The order of the handlers matters: std::bad_alloc derives from std::exception and would never
  // be reached behind it. The general handler also takes the std::runtime_error of the output file
  // and the WAV writer, whose messages already name the file.
  try {
    if (info->parsed()) return Info(pluginPath);
    if (stateCommand->parsed()) return State(pluginPath, state);
    if (renderCommand->parsed()) return Render(pluginPath, render);
    if (analyzeCommand->parsed()) return Analyze(analyze);
    if (snapshotCommand->parsed()) return Snapshot(pluginPath, snapshot);
    if (showCommand->parsed()) return Show(pluginPath, show);
  } catch (const TFailure& failure) {
    std::fprintf(stderr, "ternion-host: %s\n", failure.Message.c_str());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "ternion-host: out of memory\n");
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ternion-host: %s\n", error.what());
    return 1;
  } catch (...) {
    std::fprintf(stderr, "ternion-host: failed with an unknown error\n");
    return 1;
  }
  // Not reached after a successful parse: require_subcommand(1) demands exactly one subcommand,
  // and each has its return above. A new subcommand without one would end here and report success.
  return 0;
}
