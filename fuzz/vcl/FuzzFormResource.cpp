// The form-resource reader: any text is read without a crash; a fault is always a resource
// error; what reads without one writes back to a text that reads to the same text again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "vcl/Controls.h"
#include "vcl/FormRes.h"
#include "vcl/Forms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string written;
  {
    vcl::TForm form(nullptr);
    try {
      vcl::ReadComponentText("Fuzz", text, &form);
    } catch (const vcl::EFormResourceError&) {
      if (form.ComponentCount() != 0) __builtin_trap();  // nothing half-built stays
      return 0;
    }
    written = vcl::WriteComponentText(&form);
  }
  vcl::TForm again(nullptr);
  try {
    vcl::ReadComponentText("Fuzz", written, &again);
  } catch (const vcl::EFormResourceError&) {
    __builtin_trap();
  }
  if (vcl::WriteComponentText(&again) != written) __builtin_trap();
  return 0;
}
