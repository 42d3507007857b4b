// Random sequences of list operations must keep a TBufList consistent with a model.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/QuickLists.h"

// Each pair of input bytes picks an operation and an index, applied alike to the list and to a
// vector of rising numbers. Their counts must then agree, and so must their items, byte by byte,
// save after op 2 without KeepOrder.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  graphics::TBufList list(sizeof(uint32_t), size > 0 && (data[0] & 1));
  std::vector<uint32_t> model;
  uint32_t next = 1;
  for (size_t i = 1; i + 1 < size; i += 2) {
    const uint8_t op = data[i] % 4;
    const int32_t at = model.empty() ? 0 : static_cast<int32_t>(data[i + 1] % model.size());
    if (op == 0 || model.empty()) {
      std::memcpy(list.Add(), &next, sizeof next);
      model.push_back(next++);
    } else if (op == 1) {
      std::memcpy(list.Insert(at), &next, sizeof next);
      model.insert(model.begin() + at, next++);
    } else if (op == 2 && list.KeepOrder) {
      // Only a list with KeepOrder gets here; without it, op 2 falls through to the branch that
      // empties both.
      list.Delete(at);
      model.erase(model.begin() + at);
    } else {
      list.SetCount(0);
      model.clear();
    }
    if (list.Count != static_cast<int32_t>(model.size())) __builtin_trap();
    if (list.KeepOrder || op != 2)
      for (int32_t k = 0; k < list.Count; ++k)
        if (std::memcmp(list[k], &model[static_cast<size_t>(k)], sizeof(uint32_t)) != 0) __builtin_trap();
  }
  return 0;
}
