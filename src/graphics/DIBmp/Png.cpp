// PNG files through libpng. libpng reports errors by a long jump; the functions that
// hold its jump buffer hold no objects with destructors.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <vector>

#include "graphics/DIBmp.h"
#include "graphics/DIBmp/Internal.h"

namespace graphics {

using namespace detail;

namespace {

// Reads a PNG stream into a surface's image and writes a surface back out as 8-bit RGB, with
// libpng moving its bytes through two stream callbacks. Loading runs in two guarded steps: the
// header step picks the pixel layout, the caller then makes an image to match, and the row step
// decodes straight into it. Saving hands over pointers to the surface's rows, or to those of a
// 24-bit copy. The guarded functions only return false on failure; their callers, which own the
// objects, do the cleaning up and raise the exceptions.
constexpr double kInchesPerMetre = 39.37007874015748;

// An exception must not travel through libpng's C frames, so it becomes a length of -1, which
// fails the check below like a short read. png_error is called outside the catch block because its
// long jump must not leave a handler that is still active.
void ReadFromStream(png_structp Png, png_bytep Data, size_t Length) {
  auto* stream = static_cast<vcl::TStream*>(png_get_io_ptr(Png));
  int32_t n = -1;
  try {
    n = stream->Read(Data, static_cast<int32_t>(Length));
  } catch (...) {
    n = -1;
  }
  if (n != static_cast<int32_t>(Length)) png_error(Png, "truncated");
}

void WriteToStream(png_structp Png, png_bytep Data, size_t Length) {
  auto* stream = static_cast<vcl::TStream*>(png_get_io_ptr(Png));
  int32_t n = -1;
  try {
    n = stream->Write(Data, static_cast<int32_t>(Length));
  } catch (...) {
    n = -1;
  }
  if (n != static_cast<int32_t>(Length)) png_error(Png, "write failed");
}

// Libpng takes a null flush function to mean its default, which treats the I/O pointer as a C
// FILE; the pointer here is a TStream.
void FlushStream(png_structp) {}

void QuietWarning(png_structp, png_const_charp) {}

struct TPngInfo {
  png_uint_32 Width = 0;
  png_uint_32 Height = 0;
  int BitDepth = 0;
  int ColorType = 0;
  int32_t PPI = 96;
  bool Rgba8 = false;   // 8-bit RGBA: read as it is into 32 bits
  size_t RowBytes = 0;  // after the transformations
};

// Reads the header and sets the transformations; false on any error.
bool ReadPngHeader(png_structp Png, png_infop Info, TPngInfo& Out) {
  // A jump buffer is valid only while the function that called setjmp is running, so each guarded
  // function sets its own before its first libpng call.
  if (setjmp(png_jmpbuf(Png))) return false;
  png_read_info(Png, Info);
  Out.Width = png_get_image_width(Png, Info);
  Out.Height = png_get_image_height(Png, Info);
  Out.BitDepth = png_get_bit_depth(Png, Info);
  Out.ColorType = png_get_color_type(Png, Info);
  png_uint_32 xppm = 0, yppm = 0;
  int unit = 0;
  // Only the horizontal density counts, and 96 is the floor: 3780 pixels per metre gives 96, while
  // 2835 gives 72 and is raised to 96.
  if (png_get_pHYs(Png, Info, &xppm, &yppm, &unit) && unit == PNG_RESOLUTION_METER)
    Out.PPI = std::max(96, static_cast<int32_t>(std::min(std::nearbyint(xppm / kInchesPerMetre), 1e9)));
  Out.Rgba8 = Out.BitDepth == 8 && Out.ColorType == PNG_COLOR_TYPE_RGB_ALPHA;
  if (!Out.Rgba8) {
    // Every other kind becomes 8-bit RGB without its transparency.
    if (Out.ColorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(Png);
    if (Out.ColorType == PNG_COLOR_TYPE_GRAY && Out.BitDepth < 8) png_set_expand_gray_1_2_4_to_8(Png);
    if (Out.ColorType == PNG_COLOR_TYPE_GRAY || Out.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(Png);
    png_set_strip_alpha(Png);  // also what a palette's or grey's transparency became
    png_set_strip_16(Png);
  }
  png_set_bgr(Png);
  png_set_interlace_handling(Png);
  // Applies the transformations requested above, so it must follow them all and come before the
  // row size is asked for.
  png_read_update_info(Png, Info);
  Out.RowBytes = png_get_rowbytes(Png, Info);
  return true;
}

bool ReadPngRows(png_structp Png, png_infop Info, png_bytepp Rows) {
  if (setjmp(png_jmpbuf(Png))) return false;
  png_read_image(Png, Rows);
  // Reads on to the end of the file, so a stream cut off after the pixels still fails.
  png_read_end(Png, Info);
  return true;
}

struct TPngWrite {
  png_uint_32 Width, Height;
  int32_t PPM;
  bool Uncompressed;
  bool Filler;  // rows of 32-bit pixels: the fourth byte is dropped
  png_bytepp Rows;
};

// W.Rows must stay valid until this returns; the rows are read in place.
bool WritePng(png_structp Png, png_infop Info, const TPngWrite& W) {
  if (setjmp(png_jmpbuf(Png))) return false;
  png_set_IHDR(Png, Info, W.Width, W.Height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(Png, Info, static_cast<png_uint_32>(W.PPM), static_cast<png_uint_32>(W.PPM), PNG_RESOLUTION_METER);
  if (W.Uncompressed) png_set_compression_level(Png, 0);
  png_write_info(Png, Info);
  png_set_bgr(Png);
  // Must follow png_write_info, since libpng checks the filler against the colour type set by the
  // header.
  if (W.Filler) png_set_filler(Png, 0, PNG_FILLER_AFTER);
  png_write_image(Png, W.Rows);
  png_write_end(Png, Info);
  return true;
}

std::vector<png_bytep> RowPointers(uint8_t* Bits, int32_t Step, int32_t Height) {
  std::vector<png_bytep> rows(static_cast<size_t>(Height));
  // Widened before multiplying, so the offset of a late row in a large image does not overflow 32
  // bits.
  for (int32_t y = 0; y < Height; ++y) rows[static_cast<size_t>(y)] = Bits + static_cast<ptrdiff_t>(y) * Step;
  return rows;
}

// The surface needs the critical chunks, tRNS and pHYs; every other chunk (texts, ICC
// profiles, palettes of suggestions, calibrations, Exif, unknown ones) is skipped unread,
// so no chunk length a file claims becomes an allocation.
constexpr png_byte KeptChunks[] = {'p', 'H', 'Y', 's', '\0'};
constexpr png_alloc_size_t MaxChunkBytes = 64 * 1024;

void SkipUnusedChunks(png_structp Png) {
  png_set_keep_unknown_chunks(Png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  // Must come second: the call before it drops pHYs along with the rest, and this one restores it.
  png_set_keep_unknown_chunks(Png, PNG_HANDLE_CHUNK_AS_DEFAULT, KeptChunks, 1);
  png_set_chunk_malloc_max(Png, MaxChunkBytes);
}

class TPngReader {
 public:
  TPngReader() {
    FPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, QuietWarning);
    if (FPng) FInfo = png_create_info_struct(FPng);
    if (!FPng || !FInfo) RaiseCannotMake();
    SkipUnusedChunks(FPng);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Fuzzing builds use data whose checksums are wrong, so altered input still reaches the
    // decoder.
    png_set_crc_action(FPng, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_option(FPng, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
  }
  ~TPngReader() { png_destroy_read_struct(&FPng, &FInfo, nullptr); }
  TPngReader(const TPngReader&) = delete;
  TPngReader& operator=(const TPngReader&) = delete;
  png_structp Png() const { return FPng; }
  png_infop Info() const { return FInfo; }

 private:
  png_structp FPng = nullptr;
  png_infop FInfo = nullptr;
};

}  // namespace

void TDIB::LoadPNG(vcl::TStream* Stream) {
  TPngReader reader;
  png_set_read_fn(reader.Png(), Stream, ReadFromStream);
  TPngInfo info;
  if (!ReadPngHeader(reader.Png(), reader.Info(), info)) RaiseInvalid();
  if (info.Width > INT32_MAX || info.Height > INT32_MAX) RaiseCannotMake();
  const int32_t bitCount = info.Rgba8 ? 32 : 24;
  // The rows libpng will deliver must be the rows made for them.
  if (uint64_t{info.RowBytes} != uint64_t{info.Width} * static_cast<uint64_t>(bitCount / 8)) RaiseInvalid();
  TDIBSharedImage* image = BuildImage([&](TDIBSharedImage& i) {
    i.NewImage(static_cast<int32_t>(info.Width), static_cast<int32_t>(info.Height), bitCount, Format888(), nullptr, 0,
               true);
    std::vector<png_bytep> rows = RowPointers(i.Bits, i.WidthBytes, i.Height);
    if (!ReadPngRows(reader.Png(), reader.Info(), rows.data())) RaiseInvalid();
  });
  SetImageChanged(image);
  PPI = info.PPI;
  // Runs once the image is in place, and only for RGBA, as 24-bit pixels carry no alpha.
  if (info.Rgba8 && PremultiplyOnLoad) Premultiply(ImageRect());
}

void TDIB::SavePNG(vcl::TStream* Stream, bool Uncompressed) {
  // An empty surface writes nothing and raises no error.
  if (GetEmpty()) return;
  Decode();
  TDIB* source = this;
  // Other depths are converted in a copy, so the surface keeps its own; the copy is declared out
  // here because the row pointers lead into it until writing ends.
  TDIB converted;
  if (BitCount != 32 && BitCount != 24) {
    converted.Assign(this);
    converted.SetBitCount(24);
    source = &converted;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, QuietWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    RaiseCannotMake();
  }
  png_set_write_fn(png, Stream, WriteToStream, FlushStream);
  std::vector<png_bytep> rows = RowPointers(source->Image->Bits, source->WidthBytes, source->Height);
  const TPngWrite w{static_cast<png_uint_32>(source->Width),
                    static_cast<png_uint_32>(source->Height),
                    static_cast<int32_t>(std::nearbyint(std::max(96, PPI) * kInchesPerMetre)),
                    Uncompressed,
                    source->BitCount == 32,
                    rows.data()};
  const bool ok = WritePng(png, info, w);
  // Nothing frees the write structure automatically, so it goes before the throw.
  png_destroy_write_struct(&png, &info);
  if (!ok) throw vcl::EWriteError("Stream write error");
}

}  // namespace graphics
