// Any answers of a host to ParamMenuEntry (captions of any bytes, null captions, any flags,
// any number of entries) build a knob menu of "&Reset", the hidden separator and one item
// per entry up to the limit, each with its number, its check, its state and valid UTF-8.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/SynthForm.h"
#include "editor/SynthRes.h"
#include "host/lib/Host.h"
#include "plugin/Modules.h"
#include "synth/TestPlug.h"
#include "vcl/SysUtils.h"

namespace {

// Entries are the input's pieces between zero bytes: the first byte of a piece is its
// flags (bit 7: a null caption), the rest its caption.
class TFuzzHost : public host::THost {
 public:
  intptr_t KP_STDCALL HostDispatch(int32_t Tag, int32_t ID, int32_t Index, intptr_t Value) override {
    if (ID != kp::hcParamMenuEntry) return THost::HostDispatch(Tag, ID, Index, Value);
    if (Value < 0 || static_cast<size_t>(Value) >= Captions.size()) return 0;
    const auto n = static_cast<size_t>(Value);
    Record = {Null[n] ? nullptr : Captions[n].c_str(), Flags[n]};
    return reinterpret_cast<intptr_t>(&Record);
  }
  std::vector<std::string> Captions;
  std::vector<int32_t> Flags;
  std::vector<bool> Null;
  kp::MenuEntryRecord Record{};
};

bool ValidUtf8(const std::string& Text) { return vcl::UTF8ToString(Text) == Text; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (kp::StartModules(), true);
  (void)started;
  static TFuzzHost h;
  static synth::TTestPlug* plug = new synth::TTestPlug(1, &h);  // made once: it reads its editor
  h.ClearCalls();
  h.Captions.clear();
  h.Flags.clear();
  h.Null.clear();
  const int32_t param = size > 0 ? data[0] % synth::NumParams : 0;
  for (size_t at = size > 0 ? 1 : 0; at < size;) {
    size_t end = at;
    while (end < size && data[end] != 0) ++end;
    const int32_t flags = end > at ? data[at] : 0;
    h.Flags.push_back(flags & 0x7F);
    h.Null.push_back((flags & 0x80) != 0);
    h.Captions.emplace_back(reinterpret_cast<const char*>(data) + (end > at ? at + 1 : at),
                            end > at ? end - at - 1 : 0);
    at = end + 1;
  }

  windows::TQuickPopupMenu* menu = editor::SynthRes()->WheelMenu();
  menu->PopupComponent = editor::FormOf(plug)->ParamControl(param);
  menu->OnPopup(menu);
  vcl::TMenuItem* root = menu->Items();
  const size_t expected = std::min(h.Captions.size(), static_cast<size_t>(kp::MaxHostMenuEntries));
  if (static_cast<size_t>(root->Count()) != 2 + expected) __builtin_trap();
  if (root->Items(0)->Caption() != "&Reset" || root->Items(1)->Visible || root->Tag != param) __builtin_trap();
  for (size_t n = 0; n < expected; ++n) {
    const vcl::TMenuItem* item = root->Items(static_cast<int>(2 + n));
    if (item->Tag != static_cast<intptr_t>(n) || item->Enabled != !(h.Flags[n] & kp::mefDisabled) ||
        item->Checked() != ((h.Flags[n] & kp::mefChecked) != 0) || !ValidUtf8(item->Caption()) ||
        (h.Null[n] && !item->Caption().empty()))
      __builtin_trap();
  }
  return 0;
}
