// The framework's own bitmap reader (uncompressed 24- and 32-bit BMP files, and packed
// DIBs from the clipboard): any bytes are either refused as an invalid graphic or give a
// bitmap that saves again and reads back to the same pixels.
// Input: one byte choosing the file or the clipboard's packed form, then the bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "os/Clipboard.h"
#include "vcl/Graphics.h"
#include "vcl/Streams.h"

namespace {

// The info header's sides: large images cost time, not coverage.
bool Large(const uint8_t* Header, size_t Size) {
  if (Size < 12) return false;
  int32_t width = 0, height = 0;
  std::memcpy(&width, Header + 4, 4);
  std::memcpy(&height, Header + 8, 4);
  return static_cast<int64_t>(width) * (height < 0 ? -static_cast<int64_t>(height) : height) > (1 << 22);
}

void Load(vcl::TBitmap& Bitmap, bool Clipboard, const uint8_t* Data, size_t Size) {
  if (!Clipboard) {
    vcl::TMemoryStream stream;
    stream.WriteBuffer(Data, static_cast<int32_t>(Size));
    stream.SetPosition(0);
    return Bitmap.LoadFromStream(&stream);
  }
  os::HGLOBAL global = os::GlobalAlloc(0, Size);
  if (Size) std::memcpy(os::GlobalLock(global), Data, Size);
  if (Size) os::GlobalUnlock(global);
  os::HPALETTE palette = 0;
  try {
    Bitmap.LoadFromClipboardFormat(os::CF_DIB, global, palette);
  } catch (...) {
    os::GlobalFree(global);
    throw;
  }
  os::GlobalFree(global);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  const bool clipboard = Data[0] & 1;
  ++Data, --Size;
  if (clipboard ? Large(Data, Size) : Size >= 14 && Large(Data + 14, Size - 14)) return 0;
  vcl::TBitmap bitmap;
  try {
    Load(bitmap, clipboard, Data, Size);
  } catch (const vcl::EInvalidGraphic&) {
    return 0;
  }
  vcl::TMemoryStream saved;
  bitmap.SaveToStream(&saved);
  saved.SetPosition(0);
  vcl::TBitmap again;
  again.LoadFromStream(&saved);
  if (again.Width() != bitmap.Width() || again.Height() != bitmap.Height()) __builtin_trap();
  for (int32_t y = 0; y < bitmap.Height(); ++y)
    if (std::memcmp(again.ScanLine(y), bitmap.ScanLine(y), static_cast<size_t>(bitmap.Width()) * 4) != 0)
      __builtin_trap();
  return 0;
}
