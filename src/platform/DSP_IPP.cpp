#include "platform/DSP_IPP.h"

#include <array>
#include <string>

#include "os/Debug.h"
#include "platform/CPUFeatures.h"
#include "platform/DSP_IPPNames.h"
#include "platform/HostPaths.h"

namespace platform {

#define DSP_DEFINE_SLOT(name, params) name##_fn name = nullptr;
IPP_ROUTINES(DSP_DEFINE_SLOT)
#undef DSP_DEFINE_SLOT

namespace {

#define DSP_NAME(name) #name,
constexpr const char* Names[] = {IPP_ENTRY_POINTS(DSP_NAME)};
#undef DSP_NAME
static_assert(std::size(Names) == EntryPointCount);

// Runs at compile time to build the typed table and at run time for lookups by name; -1 means the
// name is unknown.
constexpr int IndexOf(std::string_view name) {
  for (int i = 0; i < EntryPointCount; ++i)
    if (name == Names[i]) return i;
  return -1;
}

// Access to a typed slot through the type of GetProcAddress.
template <auto& Slot>
FARPROC GetTyped() {
  return AddressOf(Slot);
}
template <auto& Slot>
void SetTyped(FARPROC Address) {
  Slot = SlotCast<std::remove_reference_t<decltype(Slot)>>(Address);
}

// The typed pointers all differ in type, so each row reaches its slot through a getter and a
// setter that convert to and from FARPROC.
struct TTypedSlot {
  int Index;
  FARPROC (*Get)();
  void (*Set)(FARPROC);
};

#define DSP_TYPED_ROW(name, params) {IndexOf(#name), GetTyped<name>, SetTyped<name>},
constexpr TTypedSlot TypedSlots[] = {IPP_ROUTINES(DSP_TYPED_ROW)};
#undef DSP_TYPED_ROW
constexpr int TypedCount = static_cast<int>(std::size(TypedSlots));

// Every other name has an untyped slot.
FARPROC UntypedSlots[EntryPointCount - TypedCount];

// A typed routine must be in the table, once.
constexpr bool TypedSlotsValid() {
  for (int k = 0; k < TypedCount; ++k) {
    if (TypedSlots[k].Index < 0) return false;
    for (int j = 0; j < k; ++j)
      if (TypedSlots[j].Index == TypedSlots[k].Index) return false;
  }
  return true;
}
static_assert(TypedSlotsValid(), "every routine of IPP_ROUTINES must be an entry point of DSP_IPPNames.h, once");

// Per entry point: its typed row, or -1 and its untyped slot.
struct TSlotRef {
  int Typed;
  int Untyped;
};

// Every field is written here: GCC 12 at -O2 emits members left at a default member
// initialiser as 0, which bound every untyped name to the first typed slot.
constexpr std::array<TSlotRef, EntryPointCount> SlotRefs = [] {
  std::array<TSlotRef, EntryPointCount> refs{};
  for (TSlotRef& ref : refs) ref = {-1, -1};
  for (int k = 0; k < TypedCount; ++k) refs[static_cast<size_t>(TypedSlots[k].Index)].Typed = k;
  int untyped = 0;
  for (TSlotRef& ref : refs)
    if (ref.Typed < 0) ref.Untyped = untyped++;
  return refs;
}();

void SetSlot(int index, FARPROC address) {
  const TSlotRef& ref = SlotRefs[static_cast<size_t>(index)];
  if (ref.Typed >= 0) {
    TypedSlots[ref.Typed].Set(address);
  } else {
    UntypedSlots[ref.Untyped] = address;
  }
}

HMODULE SignalLibrary = nullptr;

// Goes on after a miss, so every slot is written and each missing name is reported; the result is
// true only if all were found.
bool BindAll() {
  bool all = true;
  for (int i = 0; i < EntryPointCount; ++i) {
    const FARPROC address = FindEntryPoint(Names[i]);
    SetSlot(i, address);
    all = all && address;
  }
  return all;
}

void ClearAll() {
  for (int i = 0; i < EntryPointCount; ++i) SetSlot(i, nullptr);
}

}  // namespace

const char* EntryPointName(int Index) { return Index >= 0 && Index < EntryPointCount ? Names[Index] : nullptr; }

int EntryPointIndex(std::string_view Name) { return IndexOf(Name); }

FARPROC EntryPoint(int Index) {
  if (Index < 0 || Index >= EntryPointCount) return nullptr;
  const TSlotRef& ref = SlotRefs[static_cast<size_t>(Index)];
  return ref.Typed >= 0 ? TypedSlots[ref.Typed].Get() : UntypedSlots[ref.Untyped];
}

// An unknown name becomes index -1, which the overload above answers with null.
FARPROC EntryPoint(std::string_view Name) { return EntryPoint(IndexOf(Name)); }

FARPROC FindEntryPoint(const char* Name) {
  FARPROC address = os::GetProcAddress(SignalLibrary, Name);
  // Second try under a prefixed name: ippSetFlushToZero is looked up as legacy90ippSetFlushToZero.
  if (!address) address = os::GetProcAddress(SignalLibrary, ("legacy90" + std::string(Name)).c_str());
  if (!address) os::OutputDebugStringA(("IPP function not found: " + std::string(Name)).c_str());
  return address;
}

void ApplyFloatingPointSettings() {
#if defined(__i386__)
  SetX87ControlWord(X87ControlWord);
#endif
  // The DAZ bit is added only where the processor accepts it, because loading an unsupported MXCSR
  // bit raises a fault.
  if (CPUFeatures().SSE) SetMXCSR(DefaultMXCSR | (CPUFeatures().DAZ ? MXCSR_DAZ : 0));
}

// False means either that the library did not load or that some names are missing. In the second
// case it stays loaded with the found slots usable, and a further call returns true.
bool LoadSignalLibrary() {
  if (SignalLibrary) return true;
  SignalLibrary = LoadSharedLibrary("viv_udar2.dll", true);
  if (!SignalLibrary) return false;
  const bool all = BindAll();
  if (ippSetFlushToZero) ippSetFlushToZero(1, nullptr);
  if (ippSetDenormAreZeros) ippSetDenormAreZeros(1);
  // Comes after the library's own two settings because it writes the whole MXCSR and so has the
  // last word.
  ApplyFloatingPointSettings();
  return all;
}

HMODULE SignalLibraryHandle() { return SignalLibrary; }

void UnloadSignalLibrary() {
  if (!SignalLibrary) return;
  // The slots would point into the freed library.
  ClearAll();
  os::FreeLibrary(SignalLibrary);
  SignalLibrary = nullptr;
}

// The load result is dropped, so a failure shows only in a null SignalLibraryHandle or in null
// slots.
void StartSignalLibrary() {
  HostPaths();
  LoadSignalLibrary();
}

}  // namespace platform
