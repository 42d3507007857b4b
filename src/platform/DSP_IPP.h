#pragma once
// The signal library's entry points, bound by name at load time. A slot is null
// until bound; callers use a slot only when it is bound.
#include <string_view>

#include "os/Library.h"
#include "signal/IppDefs.h"

namespace platform {

using namespace ipp;
using os::FARPROC;
using os::HMODULE;

// The typed slots: the routines this system calls.
#define DSP_DECLARE_SLOT(name, params)              \
  using name##_fn = IppStatus(IPP_STDCALL*) params; \
  extern name##_fn name;
IPP_ROUTINES(DSP_DECLARE_SLOT)
#undef DSP_DECLARE_SLOT

// Every entry point of the binding table (DSP_IPPNames.h), typed or not.
constexpr int EntryPointCount = 421;
const char* EntryPointName(int Index);
// -1 for a name outside the table.
int EntryPointIndex(std::string_view Name);
// What the slot of that entry point holds, null when unbound or unknown.
FARPROC EntryPoint(int Index);
FARPROC EntryPoint(std::string_view Name);

// The signal library's export Name, else its export "legacy90" + Name; when neither
// exists, "IPP function not found: " + Name goes to the debug output.
FARPROC FindEntryPoint(const char* Name);

// An address as a slot's type, and back (through the generic function type).
template <class F>
F SlotCast(FARPROC Address) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(Address));
}
template <class F>
FARPROC AddressOf(F Slot) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(Slot));
}

template <class F>
bool BindEntryPoint(F& Slot, const char* Name) {
  Slot = SlotCast<F>(FindEntryPoint(Name));
  return Slot != nullptr;
}

// Loads "viv_udar2.dll" from the host's folders and binds every entry point in
// order; true only when all were bound (and at once when already loaded). Then
// sets flush-to-zero and denormals-are-zero, through the library and in the
// floating-point control registers. False with every slot null when the library
// is missing.
bool LoadSignalLibrary();
HMODULE SignalLibraryHandle();
// Frees the library; every slot becomes null again.
void UnloadSignalLibrary();

// The floating-point settings made after loading: the x87 control word 0x033F (in
// the 32-bit build, where float code runs on the x87 unit), the SSE control
// register 0x9F80 plus denormals-are-zero where supported.
constexpr uint16_t X87ControlWord = 0x033F;
constexpr uint32_t DefaultMXCSR = 0x9F80;
void ApplyFloatingPointSettings();

// Module start and end: the host folders, then the library.
void StartSignalLibrary();

}  // namespace platform
