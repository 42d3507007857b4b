// The shared pixel store: GDI images (a DIB section in its own memory device context),
// memory images (a plain block) and compressed images (RLE data as read from a file).
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

#include "graphics/DIBmp.h"
#include "graphics/DIBmp/Internal.h"

namespace graphics {

// Builds and frees the pixel stores that surfaces share, along with the palettes made from their
// colour tables. NewImage and NewCompressed check the geometry, record it with the format and
// colours, lay out the bitmap header from those fields and then attach the pixel memory.
// CopyPixelsFrom moves pixels between two stores and decodes RLE data on the way. The palette
// manager hands out one palette for equal colour tables and counts its users, so each successful
// Acquire needs a matching Release.
TPixelFormat PixelFormatFromBits(int32_t RBits, int32_t GBits, int32_t BBits) {
  TPixelFormat f;
  f.RBitCount = static_cast<uint8_t>(RBits);
  f.GBitCount = static_cast<uint8_t>(GBits);
  f.BBitCount = static_cast<uint8_t>(BBits);
  // Blue takes the lowest bits, then green, then red: 5-6-5 gives shifts 0, 5 and 11 and masks
  // 0x001F, 0x07E0 and 0xF800.
  f.BShift = 0;
  f.GShift = static_cast<uint8_t>(BBits);
  f.RShift = static_cast<uint8_t>(BBits + GBits);
  f.BMask = ((1u << BBits) - 1) << f.BShift;
  f.GMask = ((1u << GBits) - 1) << f.GShift;
  f.RMask = ((1u << RBits) - 1) << f.RShift;
  return f;
}

// Only the number of set bits in each mask counts, not its position, so masks with red lowest
// still yield a format with blue lowest.
TPixelFormat PixelFormatFromMasks(uint32_t RMask, uint32_t GMask, uint32_t BMask) {
  return PixelFormatFromBits(std::popcount(RMask), std::popcount(GMask), std::popcount(BMask));
}

namespace detail {

// Rows are padded to whole 32-bit words: 5 pixels of 24 bits make 120 bits, which round up to 4
// words or 16 bytes.
int64_t RowBytes(int64_t Width, int32_t BitCount) { return ((Width * BitCount + 31) / 32) * 4; }

bool ValidBitCount(int32_t BitCount) {
  switch (BitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: return true;
    default: return false;
  }
}

const TPixelFormat& Format555() {
  static const TPixelFormat f = PixelFormatFromBits(5, 5, 5);
  return f;
}

const TPixelFormat& Format888() {
  static const TPixelFormat f = PixelFormatFromBits(8, 8, 8);
  return f;
}

[[noreturn]] void RaiseInvalid() { throw vcl::EInvalidGraphic(SDIBInvalid); }

[[noreturn]] void RaiseCannotMake() {
  std::string text = SCannotMake;
  // The message text has to contain %s, since replace throws std::out_of_range when find comes
  // back with npos.
  text.replace(text.find("%s"), 2, "DIB");
  throw vcl::EOutOfResources(text);
}

// The outputs are written only after all checks pass. A bad depth or a side below 1 counts as
// invalid data, while a size beyond the int32_t range counts as a lack of resources.
void CheckedGeometry(int32_t Width, int32_t Height, int32_t BitCount, int32_t& WidthBytes, int32_t& Size) {
  if (!ValidBitCount(BitCount) || Width < 1 || Height < 1) RaiseInvalid();
  const int64_t rowBytes = RowBytes(Width, BitCount);
  const int64_t size = rowBytes * Height;
  if (size > std::numeric_limits<int32_t>::max()) RaiseCannotMake();
  WidthBytes = static_cast<int32_t>(rowBytes);
  Size = static_cast<int32_t>(size);
}

// Fills Width × Height pixels (rows top-down) from RLE8 or RLE4 data, which is stored
// bottom-up; what the data leaves out stays 0. Stops at the end of the data.
void DecodeRLE(const uint8_t* Data, int32_t DataSize, bool Rle4, uint8_t* Bits, int32_t WidthBytes, int32_t Width,
               int32_t Height) {
  std::memset(Bits, 0, static_cast<size_t>(WidthBytes) * static_cast<size_t>(Height));
  int64_t x = 0, y = 0;  // y counts from the bottom row
  // Pixels outside the image are dropped but x still moves on, so a literal run that crosses the
  // right edge keeps its position.
  const auto put = [&](uint8_t value) {
    if (x >= 0 && x < Width && y < Height) {
      uint8_t* row = Bits + static_cast<ptrdiff_t>(Height - 1 - y) * WidthBytes;
      if (Rle4) {
        // Two pixels share a byte, the even x in the high half, so the neighbour's half has to be
        // kept.
        uint8_t& byte = row[x / 2];
        byte = (x & 1) ? static_cast<uint8_t>((byte & 0xF0) | (value & 0x0F))
                       : static_cast<uint8_t>((byte & 0x0F) | (value << 4));
      } else {
        row[x] = value;
      }
    }
    ++x;
  };
  // A 4-bit run alternates the two halves of its byte, high half first: count 5 with byte 0x1A
  // gives 1, A, 1, A, 1.
  const auto nibble = [&](uint8_t byte, int64_t k) { return Rle4 ? ((k & 1) ? byte & 0x0F : byte >> 4) : byte; };
  int32_t i = 0;
  while (i + 1 < DataSize && y < Height) {
    const uint8_t count = Data[i], value = Data[i + 1];
    i += 2;
    if (count > 0) {
      // A run ends at the right edge and does not wrap; x stays there until an end of line resets
      // it.
      for (int32_t k = 0; k < count && x < Width; ++k) put(static_cast<uint8_t>(nibble(value, k)));
      continue;
    }
    if (value == 0) {  // end of line
      x = 0, ++y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta
      if (i + 1 >= DataSize) break;
      x += Data[i], y += Data[i + 1];
      i += 2;
    } else {  // literal run, padded to a 16-bit boundary
      // Five 4-bit literals fill 3 bytes, and i then moves on by 4 to stay on the 16-bit boundary.
      const int32_t bytes = Rle4 ? (value + 1) / 2 : value;
      for (int32_t k = 0; k < value; ++k) {
        const int32_t at = i + (Rle4 ? k / 2 : k);
        if (at >= DataSize) break;
        put(static_cast<uint8_t>(nibble(Data[at], k)));
      }
      i += (bytes + 1) & ~1;
    }
  }
}

}  // namespace detail

using namespace detail;

TDIBSharedImage::~TDIBSharedImage() { FreeStore(); }

void TDIBSharedImage::FreeHandle() { FreeStore(); }

// Each field is cleared once its resource is gone, so FreeHandle followed by the destructor frees
// nothing twice. Bits supplied from outside are never in FMemory and stay with their owner.
void TDIBSharedImage::FreeStore() {
  if (Palette) ReleasePalette(Palette);
  Palette = 0;
  if (DC) {
    // The section must be selected out first, because GDI does not delete a bitmap that is still
    // selected into a device context.
    os::SelectObject(DC, OldBitmap);
    os::DeleteDC(DC);
  }
  if (Handle) os::DeleteObject(Handle);
  DC = 0, Handle = 0, OldBitmap = 0;
  // The alignment has to match the one used in NewImage and NewCompressed.
  if (FMemory) ::operator delete[](FMemory, std::align_val_t{16});
  FMemory = nullptr;
  delete[] FInfo;
  FInfo = nullptr;
  Bits = nullptr;
  BitmapInfo = nullptr;
}

// Lays out one block: the header, three colour masks for 16-bit images only, then the colour
// table. An 8-bit image needs 40 + 256 * 4 = 1064 bytes; a 16-bit one has its table offset at 52
// and no entries. Size, depth, format and colours must be set before the call.
void TDIBSharedImage::MakeInfo(int32_t Compression) {
  ColorTableOffset = static_cast<int32_t>(sizeof(os::BITMAPINFOHEADER)) + (BitCount == 16 ? 12 : 0);
  BitmapInfoSize = ColorTableOffset + 4 * PaletteCount;
  FInfo = new uint8_t[static_cast<size_t>(BitmapInfoSize)]();
  BitmapInfo = reinterpret_cast<os::BITMAPINFO*>(FInfo);
  os::BITMAPINFOHEADER& h = BitmapInfo->bmiHeader;
  h.biSize = sizeof(os::BITMAPINFOHEADER);
  h.biWidth = Width;
  // A negative height tells GDI that the first row in memory is the top one, which is also the
  // order DecodeRLE writes.
  h.biHeight = Compressed ? Height : -Height;  // RLE data is stored bottom-up
  h.biPlanes = 1;
  h.biBitCount = static_cast<uint16_t>(BitCount);
  h.biCompression = static_cast<uint32_t>(Compression);
  h.biSizeImage = static_cast<uint32_t>(Size);
  h.biClrUsed = static_cast<uint32_t>(PaletteCount);
  if (BitCount == 16) {
    const uint32_t masks[3] = {PixelFormat.RMask, PixelFormat.GMask, PixelFormat.BMask};
    std::memcpy(FInfo + sizeof(os::BITMAPINFOHEADER), masks, sizeof masks);
  }
  std::memcpy(FInfo + ColorTableOffset, ColorTable, static_cast<size_t>(PaletteCount) * 4);
}

namespace {

// The whole table is cleared first, so a short or null colour list leaves black entries rather
// than colours of an earlier image.
void TakeColors(os::RGBQUAD (&Table)[256], const os::RGBQUAD* Colors, int32_t Count) {
  std::fill(std::begin(Table), std::end(Table), os::RGBQUAD{});
  if (Colors) std::copy_n(Colors, std::clamp(Count, 0, 256), Table);
}

}  // namespace

void TDIBSharedImage::NewImage(int32_t AWidth, int32_t AHeight, int32_t ABitCount, const TPixelFormat& Format,
                               const os::RGBQUAD* Colors, int32_t ColorCount, bool AMemoryImage, void* ExternalBits,
                               int32_t ExternalWidthBytes) {
  CheckedGeometry(AWidth, AHeight, ABitCount, WidthBytes, Size);
  Width = AWidth;
  Height = AHeight;
  BitCount = ABitCount;
  // The format passed in matters for 16-bit images only; the other depths record 8-8-8.
  PixelFormat = BitCount == 16 ? Format : Format888();
  // Depths 1, 4 and 8 get 2, 16 and 256 entries, and deeper images get none.
  PaletteCount = BitCount <= 8 ? 1 << BitCount : 0;
  TakeColors(ColorTable, Colors, ColorCount);
  MemoryImage = AMemoryImage || ExternalBits;
  MakeInfo(BitCount == 16 ? os::BI_BITFIELDS : os::BI_RGB);
  if (ExternalBits) {
    // The caller's rows may be longer than the padded minimum, but shorter ones would make
    // neighbouring rows overlap.
    if (ExternalWidthBytes < WidthBytes) RaiseInvalid();
    WidthBytes = ExternalWidthBytes;
    Bits = static_cast<uint8_t*>(ExternalBits);
  } else if (MemoryImage) {
    // The block is not cleared, so its pixels are undefined until something is copied or drawn
    // into it.
    FMemory = static_cast<uint8_t*>(::operator new[](static_cast<size_t>(Size), std::align_val_t{16}, std::nothrow));
    if (!FMemory) RaiseCannotMake();
    Bits = FMemory;
  } else {
    DC = os::CreateCompatibleDC(0);
    void* bits = nullptr;
    Handle = DC ? os::CreateDIBSection(DC, BitmapInfo, os::DIB_RGB_COLORS, &bits, 0, 0) : 0;
    if (!Handle) RaiseCannotMake();
    // The section stays selected for the life of the image, so drawing on DC lands directly in
    // Bits. The bitmap it displaces is kept for FreeStore to put back.
    OldBitmap = os::SelectObject(DC, Handle);
    Bits = static_cast<uint8_t*>(bits);
  }
}

// Stores the RLE data as it is. WidthBytes describes a decoded row while Size is the length of the
// encoded data, so the two cannot be multiplied out as for a plain image; decodedSize serves only
// the geometry check.
void TDIBSharedImage::NewCompressed(int32_t AWidth, int32_t AHeight, int32_t ABitCount, uint32_t Compression,
                                    const os::RGBQUAD* Colors, int32_t ColorCount, const uint8_t* Data,
                                    int32_t DataSize) {
  int32_t decodedSize = 0;
  CheckedGeometry(AWidth, AHeight, ABitCount, WidthBytes, decodedSize);
  Width = AWidth;
  Height = AHeight;
  BitCount = ABitCount;
  PixelFormat = Format888();
  PaletteCount = 1 << BitCount;
  TakeColors(ColorTable, Colors, ColorCount);
  Compressed = true;
  MemoryImage = true;
  Size = DataSize;
  MakeInfo(static_cast<int32_t>(Compression));
  FMemory = static_cast<uint8_t*>(
      ::operator new[](static_cast<size_t>(std::max(DataSize, 1)), std::align_val_t{16}, std::nothrow));
  if (!FMemory) RaiseCannotMake();
  std::memcpy(FMemory, Data, static_cast<size_t>(DataSize));
  Bits = FMemory;
}

// Copies bytes without converting them, so both images need the same depth and, for indexed
// pixels, matching colours. Plain images may differ in row length or height: only the common part
// is copied and the rest of the target is left as it was.
void TDIBSharedImage::CopyPixelsFrom(TDIBSharedImage* Source) {
  if (!Source->Bits || !Bits) return;
  if (Source->Compressed) {
    DecodeRLE(Source->Bits, Source->Size, Source->BitmapInfo->bmiHeader.biCompression == os::BI_RLE4, Bits, WidthBytes,
              Width, Height);
    return;
  }
  // GDI may still hold drawing calls in its batch; flushing makes them reach the section's memory
  // before it is read.
  if (!Source->MemoryImage) os::GdiFlush();
  const auto rowBytes = static_cast<size_t>(std::min(WidthBytes, Source->WidthBytes));
  for (int32_t y = 0; y < std::min(Height, Source->Height); ++y)
    std::memcpy(Bits + static_cast<ptrdiff_t>(y) * WidthBytes,
                Source->Bits + static_cast<ptrdiff_t>(y) * Source->WidthBytes, rowBytes);
}

// The image keeps the handle it returns, so callers must not delete it. A changed colour table
// gives up the old palette before a new one is acquired, and a result of 0 is tried again on the
// next call.
os::HPALETTE TDIBSharedImage::GetPalette() {
  if (PaletteCount == 0) return 0;
  if (Palette && !PaletteChanged) return Palette;
  if (Palette) ReleasePalette(Palette);
  Palette = AcquirePalette(ColorTable, PaletteCount);
  PaletteChanged = false;
  return Palette;
}

// ---- palette cache

namespace {

// Serves as a quick filter only: the same colours in another order give the same sum, so Acquire
// still compares the tables byte by byte.
uint32_t Checksum(const os::RGBQUAD* Colors, int32_t Count) {
  uint32_t sum = static_cast<uint32_t>(Count);
  for (int32_t i = 0; i < Count; ++i) sum += Colors[i].rgbRed + Colors[i].rgbGreen + Colors[i].rgbBlue;
  return sum;
}

}  // namespace

// Palettes go whatever their use count, so no handle may be used after the manager is gone.
TPaletteManager::~TPaletteManager() {
  for (TPaletteItem* item : FItems) {
    os::DeleteObject(item->Palette);
    delete item;
  }
}

os::HPALETTE TPaletteManager::Acquire(const os::RGBQUAD* Colors, int32_t Count) {
  Count = std::clamp(Count, 0, 256);
  if (Count == 0) return 0;
  const uint32_t sum = Checksum(Colors, Count);
  for (TPaletteItem* item : FItems) {
    if (item->Checksum == sum && item->Count == Count &&
        std::memcmp(item->ColorTable, Colors, static_cast<size_t>(Count) * sizeof(os::RGBQUAD)) == 0) {
      ++item->UseCount;
      return item->Palette;
    }
  }
  // LOGPALETTE already contains one entry, so the buffer has room for one more than Count.
  std::vector<uint8_t> buffer(sizeof(os::LOGPALETTE) + sizeof(os::PALETTEENTRY) * static_cast<size_t>(Count));
  auto* log = reinterpret_cast<os::LOGPALETTE*>(buffer.data());
  log->palVersion = 0x300;
  log->palNumEntries = static_cast<uint16_t>(Count);
  for (int32_t i = 0; i < Count; ++i)
    log->palPalEntry[i] = {Colors[i].rgbRed, Colors[i].rgbGreen, Colors[i].rgbBlue, 0};
  const os::HPALETTE palette = os::CreatePalette(log);
  if (!palette) return 0;
  auto* item = new TPaletteItem;
  std::copy_n(Colors, Count, item->ColorTable);
  item->Count = Count;
  item->Checksum = sum;
  item->Palette = palette;
  item->UseCount = 1;
  FItems.push_back(item);
  return palette;
}

// Ignores a handle that is not in the list. A palette with two users only drops to a count of 1
// here; the last release deletes it.
void TPaletteManager::Release(os::HPALETTE Palette) {
  const auto it = std::find_if(FItems.begin(), FItems.end(), [&](TPaletteItem* i) { return i->Palette == Palette; });
  if (it == FItems.end() || --(*it)->UseCount > 0) return;
  os::DeleteObject((*it)->Palette);
  delete *it;
  FItems.erase(it);
}

}  // namespace graphics
