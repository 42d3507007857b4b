// BMP files and their parts: the file header, the bitmap header with masks and colour
// table, and the pixel rows; the file dispatch by extension; the clipboard format.
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#include "graphics/DIBmp.h"
#include "graphics/DIBmp/Internal.h"
#include "vcl/Graphics.h"

namespace graphics {

using namespace detail;

namespace detail {

// The count is checked against what the stream still holds before the first read, so a short
// stream fails with Buffer untouched. A count of zero reads nothing.
void ReadExactly(vcl::TStream* Stream, void* Buffer, int64_t Count) {
  if (Count < 0 || Count > Stream->Remaining()) RaiseInvalid();
  auto* out = static_cast<uint8_t*>(Buffer);
  while (Count > 0) {
    // Each chunk must fit the 32-bit count held in n, so a larger request goes in pieces of at
    // most 1 GiB: 3 GiB takes three rounds.
    const auto n = static_cast<int32_t>(std::min<int64_t>(Count, 1 << 30));
    if (Stream->Read(out, n) != n) RaiseInvalid();
    out += n;
    Count -= n;
  }
}

}  // namespace detail

namespace {

// 19778 is 0x4D42. Little-endian storage puts 0x42, the letter B, before 0x4D, the letter M.
constexpr uint16_t kBitmapType = 19778;  // "BM"

// What the bitmap header says, checked against itself.
struct THeader {
  int32_t Width = 0;
  int32_t Height = 0;  // absolute
  // Set by a negative height in the info header; ReadData then takes the rows in stream order.
  bool TopDown = false;
  int32_t BitCount = 0;
  uint32_t Compression = os::BI_RGB;
  // Used for run-length data alone, where it is the byte count to read.
  uint32_t SizeImage = 0;
  uint32_t ColorsUsed = 0;
  // The older core header has colour table entries of three bytes instead of four.
  bool Core = false;
};

// The leading size field selects the layout. Sizes other than those of the core and info headers
// are rejected, so longer header variants do not load.
THeader ReadHeader(vcl::TStream* Stream) {
  uint32_t size = 0;
  ReadExactly(Stream, &size, 4);
  THeader h;
  if (size == sizeof(os::BITMAPCOREHEADER)) {
    os::BITMAPCOREHEADER core;
    core.bcSize = size;
    // The size field has already been consumed, so the rest is read in behind the structure's
    // first four bytes.
    ReadExactly(Stream, reinterpret_cast<uint8_t*>(&core) + 4, sizeof core - 4);
    h.Width = core.bcWidth;
    h.Height = core.bcHeight;
    h.BitCount = core.bcBitCount;
    h.Core = true;
  } else if (size == sizeof(os::BITMAPINFOHEADER)) {
    os::BITMAPINFOHEADER info;
    info.biSize = size;
    ReadExactly(Stream, reinterpret_cast<uint8_t*>(&info) + 4, sizeof info - 4);
    // This must come before the negation below: INT32_MIN has no positive counterpart in 32 bits.
    if (info.biHeight == INT32_MIN) RaiseInvalid();
    h.Width = info.biWidth;
    h.Height = info.biHeight < 0 ? -info.biHeight : info.biHeight;
    h.TopDown = info.biHeight < 0;
    h.BitCount = info.biBitCount;
    h.Compression = info.biCompression;
    h.SizeImage = info.biSizeImage;
    h.ColorsUsed = info.biClrUsed;
  } else {
    RaiseInvalid();
  }
  // Run-length data must match its own depth and run bottom-up, and masks make sense for 16 or 32
  // bits only. A core header keeps the BI_RGB default and so passes.
  const bool compressionFits = h.Compression == os::BI_RGB ||
                               (h.Compression == os::BI_RLE8 && h.BitCount == 8 && !h.TopDown) ||
                               (h.Compression == os::BI_RLE4 && h.BitCount == 4 && !h.TopDown) ||
                               (h.Compression == os::BI_BITFIELDS && (h.BitCount == 16 || h.BitCount == 32));
  if (h.Width < 1 || h.Height < 1 || !ValidBitCount(h.BitCount) || !compressionFits) RaiseInvalid();
  return h;
}

// The masks lie between the header and the colour table, so this has to run after ReadHeader and
// before ReadColors. Without BI_BITFIELDS it consumes nothing from the stream.
TPixelFormat ReadFormat(vcl::TStream* Stream, const THeader& H) {
  if (H.Compression != os::BI_BITFIELDS) return H.BitCount == 16 ? Format555() : Format888();
  uint32_t masks[3];
  ReadExactly(Stream, masks, sizeof masks);
  // The three masks together may not claim more bits than a pixel has: 5 + 6 + 5 fits 16 bits,
  // while 8 + 8 + 8 does not.
  const int32_t bits = std::popcount(masks[0]) + std::popcount(masks[1]) + std::popcount(masks[2]);
  if (!masks[0] || !masks[1] || !masks[2] || bits > H.BitCount) RaiseInvalid();
  return PixelFormatFromMasks(masks[0], masks[1], masks[2]);
}

// Reads the colour table (cleared first); entries past 256 are skipped.
void ReadColors(vcl::TStream* Stream, const THeader& H, os::RGBQUAD (&Colors)[256]) {
  std::fill(std::begin(Colors), std::end(Colors), os::RGBQUAD{});
  // A zero count means a full table up to 8 bits, for example 16 entries at 4 bits, and no table
  // at greater depths.
  const uint32_t count = H.ColorsUsed == 0 && H.BitCount <= 8 ? 1u << H.BitCount : H.ColorsUsed;
  const int64_t entry = H.Core ? 3 : 4;
  // The cap also bounds the buffer at 1024 bytes, whatever count the header states.
  const uint32_t kept = std::min<uint32_t>(count, 256);
  std::vector<uint8_t> table(static_cast<size_t>(kept * entry));
  ReadExactly(Stream, table.data(), static_cast<int64_t>(table.size()));
  // Three bytes are copied for both entry sizes, so the fourth stays zero from the fill above.
  for (uint32_t i = 0; i < kept; ++i) std::memcpy(&Colors[i], &table[i * static_cast<size_t>(entry)], 3);
  // The stream must end up at the first pixel byte. With 300 four-byte entries, 44 are left over
  // and 176 bytes are skipped; 64-bit arithmetic keeps huge counts from wrapping.
  const int64_t skipped = (int64_t{count} - kept) * entry;
  if (skipped > Stream->Remaining()) RaiseInvalid();
  Stream->Seek(skipped, vcl::TSeekOrigin::soCurrent);
}

}  // namespace

// Expects the stream at the bitmap header, past any file header. Each part starts where the one
// before it ended, so the order of reads is fixed. The new image is handed over last, after the
// reads have succeeded.
void TDIB::ReadData(vcl::TStream* Stream) {
  const THeader h = ReadHeader(Stream);
  const TPixelFormat format = ReadFormat(Stream, h);
  os::RGBQUAD colors[256];
  ReadColors(Stream, h, colors);
  const bool memory = Image->MemoryImage;
  int32_t rowBytes = 0, size = 0;
  CheckedGeometry(h.Width, h.Height, h.BitCount, rowBytes, size);
  TDIBSharedImage* image;
  if (h.Compression == os::BI_RLE8 || h.Compression == os::BI_RLE4) {
    // Packed rows have no length that follows from the geometry, so a missing size cannot be made
    // up for.
    if (h.SizeImage == 0 || h.SizeImage > static_cast<uint64_t>(Stream->Remaining())) RaiseInvalid();
    // The image keeps its size in 32 bits, as every image does.
    if (h.SizeImage > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) RaiseCannotMake();
    std::vector<uint8_t> data(h.SizeImage);
    ReadExactly(Stream, data.data(), h.SizeImage);
    image = BuildImage([&](TDIBSharedImage& i) {
      i.NewCompressed(h.Width, h.Height, h.BitCount, h.Compression, colors, 256, data.data(),
                      static_cast<int32_t>(h.SizeImage));
    });
  } else {
    // Check the data is there before making room for it.
    if (size > Stream->Remaining()) RaiseInvalid();
    image = BuildImage([&](TDIBSharedImage& i) {
      i.NewImage(h.Width, h.Height, h.BitCount, format, colors, 256, memory);
      if (h.TopDown) {
        ReadExactly(Stream, i.Bits, i.Size);
      } else {
        // The first row in the stream is the bottom one. With a height of 3, the rows are filled
        // in the order 2, 1, 0.
        for (int32_t y = i.Height - 1; y >= 0; --y)
          ReadExactly(Stream, i.Bits + static_cast<ptrdiff_t>(y) * i.WidthBytes, i.WidthBytes);
      }
    });
  }
  SetImageChanged(image);
}

// Writes the bitmap header block and the pixels without a file header, which is the form CF_DIB
// needs; SaveToStream puts the file header in front.
void TDIB::WriteData(vcl::TStream* Stream) {
  if (GetEmpty()) return;
  Stream->WriteBuffer(BitmapInfo, Image->BitmapInfoSize);
  // GDI batches its drawing, so pending calls must reach the surface before its memory is read
  // directly.
  if (!Image->MemoryImage) os::GdiFlush();
  const int32_t rowBytes = static_cast<int32_t>(RowBytes(Width, BitCount));
  if (Image->Compressed || rowBytes == WidthBytes) {
    Stream->WriteBuffer(Image->Bits, Image->Size);
    return;
  }
  // An external surface with a stride of its own: rows as the header describes them.
  std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
  for (int32_t y = 0; y < Height; ++y) {
    std::memcpy(row.data(), Image->Bits + static_cast<ptrdiff_t>(y) * WidthBytes, row.size());
    Stream->WriteBuffer(row.data(), rowBytes);
  }
}

void TDIB::LoadFromStream(vcl::TStream* Stream) {
  os::BITMAPFILEHEADER header;
  const int32_t n = Stream->Read(&header, sizeof header);
  // An empty stream is accepted and leaves the current image as it is; a partial header is an
  // error.
  if (n == 0) return;
  if (n != static_cast<int32_t>(sizeof header) || header.bfType != kBitmapType) RaiseInvalid();
  ReadData(Stream);
}

void TDIB::SaveToStream(vcl::TStream* Stream) {
  if (GetEmpty()) return;
  const int32_t rowBytes = static_cast<int32_t>(RowBytes(Width, BitCount));
  // This has to agree with what WriteData emits: rows without the extra stride of an external
  // surface.
  const int32_t pixels = Image->Compressed ? Image->Size : rowBytes * Height;
  os::BITMAPFILEHEADER header{};
  header.bfType = kBitmapType;
  // 14 is the size of the file header. With a 40-byte info block and ten rows of 32 bytes, the
  // pixels start at 54 and the file size is 374.
  header.bfSize = static_cast<uint32_t>(pixels + Image->BitmapInfoSize + 14);
  header.bfOffBits = static_cast<uint32_t>(Image->BitmapInfoSize + 14);
  Stream->WriteBuffer(&header, sizeof header);
  WriteData(Stream);
}

void TDIB::LoadFromFile(const vcl::String& FileName) {
  const vcl::String ext = vcl::ExtractFileExtUpper(FileName);
  if (ext == ".BMP" || ext == ".DIB") {
    // ".dib" is this class's own extension: read here, not through the picture loader
    // (which would come back to this very function).
    vcl::TFileStream stream(FileName, vcl::fmOpenRead);
    LoadFromStream(&stream);
  } else if (ext == ".PNG") {
    vcl::TFileStream stream(FileName, vcl::fmOpenRead);
    LoadPNG(&stream);
  } else if (ext == ".TGA") {
    vcl::TFileStream stream(FileName, vcl::fmOpenRead);
    LoadTGA(&stream);
  } else {
    // Other extensions go through the VCL picture loader, and the result is then converted to a
    // memory image.
    vcl::TPicture picture;
    picture.LoadFromFile(FileName);
    Assign(&picture);
    ToMemoryImage();
  }
}

// Any extension but PNG gets the BMP form. The file is created first, so an empty image saved that
// way leaves a file of zero bytes.
void TDIB::SaveToFile(const vcl::String& FileName) {
  vcl::TFileStream stream(FileName, vcl::fmCreate);
  if (vcl::ExtractFileExtUpper(FileName) == ".PNG") {
    SavePNG(&stream);
  } else {
    SaveToStream(&stream);
  }
}

void TDIB::LoadFromClipboardFormat(uint32_t Format, os::HGLOBAL Data, os::HPALETTE) {
  if (Format != os::CF_DIB || !Data) RaiseInvalid();
  // A CF_DIB block begins at the bitmap header, hence ReadData and not LoadFromStream.
  TGlobalMemoryStream stream(Data);
  ReadData(&stream);
}

void TDIB::SaveToClipboardFormat(uint32_t& Format, os::HGLOBAL& Data, os::HPALETTE& APalette) {
  // The outputs are set before the early return, so for an empty image the caller gets a zero
  // handle.
  Format = os::CF_DIB;
  APalette = 0;
  Data = 0;
  if (GetEmpty()) return;
  vcl::TMemoryStream stream;
  WriteData(&stream);
  // The clipboard requires moveable memory, which has an address only while locked. Writing to a
  // stream first supplies the size to allocate.
  Data = os::GlobalAlloc(os::GMEM_MOVEABLE, static_cast<size_t>(stream.Size()));
  if (!Data) RaiseCannotMake();
  std::memcpy(os::GlobalLock(Data), stream.Memory(), static_cast<size_t>(stream.Size()));
  os::GlobalUnlock(Data);
}

}  // namespace graphics
