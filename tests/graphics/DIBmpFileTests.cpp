// BMP, PNG and TGA files made by another program (ImageMagick) load to the right pixels;
// what the surface writes, that program reads; bad files leave the surface as it was.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DIBTestUtil.h"
#include "graphics/DIBmp.h"
#include "vcl/Clipbrd.h"
#include "vcl/Graphics.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' runtime calls these on every allocation and release.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
// Set in address and thread sanitizer builds, where TLargestAllocation can install its hooks.
// Elsewhere Available() returns false and the allocation limits in the PNG chunk test are skipped.
#define TERNION_WATCH_ALLOCATIONS 1
#endif

namespace {

using namespace graphics;
using namespace dibtest;
using Bytes = std::vector<uint8_t>;

constexpr int W = 19, H = 7;  // an odd width pads every row

// Red grows with x (at most 18 × 13 = 234) and green with y (at most 6 × 37 = 222), so no two
// pixels share a colour. That makes 19 × 7 = 133 colours, few enough for a 256-entry palette, so
// the 8-bit files can be compared exactly.
uint32_t Pattern(int x, int y) {  // 0xRRGGBB, more than 16 colours
  return static_cast<uint32_t>((x * 13) % 256) << 16 | static_cast<uint32_t>((y * 37) % 256) << 8 |
         static_cast<uint32_t>((x * y * 7 + 5) % 256);
}
uint32_t Pattern16(int x, int y) {  // at most 16 colours
  static const uint32_t colors[8] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x808080, 0xFFFFFF, 0x204060};
  return colors[(x + 3 * y) % 8];
}
uint32_t PatternMono(int x, int y) { return (x + y) % 3 == 0 ? 0xFFFFFF : 0x000000; }
// The sum reaches 372 and wraps, so the values cover both ends: 0 at (0, 0) and (18, 2), 255 at
// (10, 5).
uint8_t PatternAlpha(int x, int y) { return static_cast<uint8_t>((x * 11 + y * 29) % 256); }

// A file that cannot be opened gives an empty vector, not an error.
Bytes ReadFile(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& Name, const Bytes& Data) {
  std::ofstream out(Name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
}

// Writes a source image for the conversions: binary PPM (P6), or PAM (P7) when Alpha is set, with
// PatternAlpha as the fourth channel. The colours are stored as they are, not multiplied by alpha.
void WritePnm(const std::string& Name, uint32_t (*Rgb)(int, int), bool Alpha) {
  std::string header = Alpha ? "P7\nWIDTH " + std::to_string(W) + "\nHEIGHT " + std::to_string(H) +
                                   "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
                             : "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
  Bytes data(header.begin(), header.end());
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint32_t c = Rgb(x, y);
      // PNM wants red first, the reverse of the blue-first byte order in the surface's memory.
      data.insert(data.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
      if (Alpha) data.push_back(PatternAlpha(x, y));
    }
  WriteFile(Name, data);
}

// The colour of a pixel of any depth as 0xRRGGBB.
uint32_t ColorAt(const TDIB& D, int x, int y) {
  const uint8_t* row = D.Image->Bits + y * D.WidthBytes;
  if (D.BitCount <= 8) {
    const int bit = x * D.BitCount;
    // The leftmost pixel sits in the highest bits of a byte. With 4 bits and x = 3, bit is 12:
    // byte 1, shift 8 - 4 - 4 = 0, the low half. With 8 bits the shift is 0 and the whole byte is
    // the index.
    const int index = (row[bit / 8] >> (8 - D.BitCount - bit % 8)) & ((1 << D.BitCount) - 1);
    const os::RGBQUAD q = D.Image->ColorTable[index];
    return static_cast<uint32_t>(q.rgbRed) << 16 | static_cast<uint32_t>(q.rgbGreen) << 8 | q.rgbBlue;
  }
  if (D.BitCount == 16) {
    const uint32_t p = static_cast<uint32_t>(row[2 * x] | row[2 * x + 1] << 8);
    const TPixelFormat& f = *D.ImageFormat;
    const auto expand = [&](uint32_t mask, int shift, int bits) {
      // Scales a channel to 0..255, rounding down: 31 of 31 gives 255, 16 of 31 gives 131.
      // Five-bit steps are about 8 apart, hence the tolerance of 8 for the 5-6-5 file.
      return ((p & mask) >> shift) * 255 / ((1u << bits) - 1);
    };
    return expand(f.RMask, f.RShift, f.RBitCount) << 16 | expand(f.GMask, f.GShift, f.GBitCount) << 8 |
           expand(f.BMask, f.BShift, f.BBitCount);
  }
  // 24- and 32-bit pixels: the alpha byte is dropped, so callers that care about it check it
  // through At.
  return At(D, x, y) & 0xFFFFFF;
}

// Compares the whole surface with a pattern, channel by channel. FlipY expects the rows in reverse
// order. A failed ASSERT leaves this helper only; the calling test goes on.
void ExpectColors(const TDIB& D, uint32_t (*Rgb)(int, int), int Tolerance, bool FlipY = false) {
  // The sizes are checked first because the loops below read W × H pixels straight from the
  // surface's memory.
  ASSERT_EQ(D.Width, W);
  ASSERT_EQ(D.Height, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint32_t got = ColorAt(D, x, y), want = Rgb(x, FlipY ? H - 1 - y : y);
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(Byte(got, c), Byte(want, c), Tolerance) << x << "," << y << " byte " << c;
    }
}

class ImageFiles : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the tests share these files. A test that
  // needs a changed file writes it under a new name.
  static void SetUpTestSuite() {
    // mkdtemp replaces the X's in place, so this has to be a writable array, not a pointer to a
    // literal.
    char name[] = "/tmp/ternion-dib-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    Dir = name;
    WritePnm(Path("rgb.ppm"), Pattern, false);
    WritePnm(Path("few.ppm"), Pattern16, false);
    WritePnm(Path("mono.ppm"), PatternMono, false);
    WritePnm(Path("rgba.pam"), Pattern, true);
    // Each pair is the input with its options, then the output, optionally with a format prefix
    // that overrides what the extension would choose.
    const char* conversions[][2] = {
        {"rgb.ppm", "BMP3:b24.bmp"},
        {"rgba.pam -define bmp3:alpha=true", "BMP3:b32.bmp"},
        {"rgb.ppm -type Palette -compress None", "BMP3:b8.bmp"},
        {"rgb.ppm -type Palette -compress RLE", "BMP3:rle8.bmp"},
        {"few.ppm -type Palette", "BMP3:b4.bmp"},
        {"mono.ppm -type Bilevel", "BMP3:b1.bmp"},
        {"rgb.ppm -define bmp:subtype=RGB565", "BMP:v5.bmp"},
        {"rgb.ppm", "BMP2:core.bmp"},
        {"rgba.pam -units PixelsPerInch -density 144", "PNG32:alpha.png"},
        {"rgb.ppm", "PNG24:plain.png"},
        {"rgb.ppm -type Palette", "PNG8:palette.png"},
        {"rgb.ppm -depth 16", "PNG48:deep.png"},
        // ImageMagick writes the rows as they are and only tags the origin: flipped and
        // tagged bottom-left they are stored bottom-up.
        {"rgb.ppm -flip -orient BottomLeft", "t24.tga"},
        {"rgba.pam -flip -orient BottomLeft", "t32.tga"},
        {"rgb.ppm -orient TopLeft", "topdown.tga"},
    };
    for (const auto& c : conversions) Convert(c[0], c[1]);
    // A 5-6-5 file with the 40-byte header: the program writes its bit fields with the
    // larger header only, whose first 40 bytes and masks make the smaller one.
    const Bytes v5 = ReadFile(Path("v5.bmp"));
    // Bytes 10 to 13 of a BMP file hold the offset of the pixels. The large header's size need not
    // be known to find them.
    uint32_t offset;
    std::memcpy(&offset, &v5[10], 4);
    Bytes b565(v5.begin(), v5.begin() + 14 + 40);
    // The three 4-byte channel masks, which sit right behind the first 40 header bytes in the
    // large header and behind the whole of the small one.
    b565.insert(b565.end(), v5.begin() + 14 + 40, v5.begin() + 14 + 52);
    b565.insert(b565.end(), v5.begin() + offset, v5.end());
    // The pixels now start at 14 + 40 + 12 = 66.
    const uint32_t infoSize = 40, newOffset = 14 + 52, fileSize = static_cast<uint32_t>(b565.size());
    // The three fields that still describe the old layout are put right: header size at 14, pixel
    // offset at 10, file size at 2.
    std::memcpy(&b565[14], &infoSize, 4);
    std::memcpy(&b565[10], &newOffset, 4);
    std::memcpy(&b565[2], &fileSize, 4);
    WriteFile(Path("b565.bmp"), b565);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(Dir); }

  static std::string Path(const std::string& Name) { return Dir + "/" + Name; }
  // The real ImageMagick, not whatever stands first on the path.
  static void Convert(const std::string& From, const std::string& To) {
    // The directory has to go behind the format prefix: "BMP3:b24.bmp" becomes "BMP3:", then Dir,
    // then "/b24.bmp". A name without a colon just gets the directory in front.
    const std::string to = To.find(':') != std::string::npos
                               ? To.substr(0, To.find(':') + 1) + Path(To.substr(To.find(':') + 1))
                               : Path(To);
    // Input names are relative and resolve through the cd, which lets From carry options after the
    // name.
    const std::string command = "cd " + Dir + " && /usr/bin/convert " + From + " " + to + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  static std::string Dir;
};

std::string ImageFiles::Dir;

// One file to load, with the depth it must keep, the pattern it was made from and the largest
// difference allowed per channel.
struct TBmpCase {
  const char* File;
  int BitCount;
  uint32_t (*Rgb)(int, int);
  int Tolerance;
};

TEST_F(ImageFiles, BmpFilesOfEveryDepthLoadToTheirPixels) {
  const TBmpCase cases[] = {{"b1.bmp", 1, PatternMono, 0}, {"b4.bmp", 4, Pattern16, 0},  {"b8.bmp", 8, Pattern, 0},
                            {"rle8.bmp", 8, Pattern, 0},   {"b565.bmp", 16, Pattern, 8}, {"b24.bmp", 24, Pattern, 0},
                            {"b32.bmp", 32, Pattern, 0},   {"core.bmp", 24, Pattern, 0}};
  for (const TBmpCase& c : cases) {
    SCOPED_TRACE(c.File);
    TDIB d;
    d.LoadFromFile(Path(c.File));
    EXPECT_EQ(d.BitCount, c.BitCount);
    // ColorAt reads Image->Bits directly, so the pixels must be decoded before the comparison.
    d.Unshare(true);  // decodes RLE
    ExpectColors(d, c.Rgb, c.Tolerance);
  }
  TDIB d;
  d.LoadFromFile(Path("b32.bmp"));
  // 4 × 11 + 2 × 29 = 102, neither 0 nor 255, so a cleared or filled alpha byte would show.
  EXPECT_EQ(Byte(At(d, 4, 2), 3), PatternAlpha(4, 2));  // the fourth byte is kept
  EXPECT_EQ(*d.ImageFormat, PixelFormatFromBits(8, 8, 8));
  TDIB f;
  f.LoadFromFile(Path("b565.bmp"));
  EXPECT_EQ(*f.ImageFormat, PixelFormatFromBits(5, 6, 5));
}

TEST_F(ImageFiles, TopDownBmpReadsInOnePieceAndSavingWritesANegativeHeight) {
  // Only the sign of the height at offset 22 is changed, not the order of the rows. The stored
  // bottom row then counts as the top one, and the picture must load upside down, which is why
  // ExpectColors gets FlipY.
  Bytes file = ReadFile(Path("b24.bmp"));
  int32_t height;
  std::memcpy(&height, &file[22], 4);
  ASSERT_EQ(height, H);  // made bottom-up
  height = -H;
  std::memcpy(&file[22], &height, 4);
  WriteFile(Path("topdown.bmp"), file);
  TDIB d;
  d.LoadFromFile(Path("topdown.bmp"));
  ExpectColors(d, Pattern, 0, true);

  TDIB s;
  s.LoadFromFile(Path("b24.bmp"));
  s.SaveToFile(Path("saved.bmp"));
  const Bytes saved = ReadFile(Path("saved.bmp"));
  std::memcpy(&height, &saved[22], 4);
  // The negative height marks rows stored top first, although the file loaded here was bottom-up.
  EXPECT_EQ(height, -H);
  EXPECT_EQ(saved[0], 'B');
  // A row of 19 × 3 = 57 bytes is padded to 60, so the file has 14 + 40 + 420 = 474 bytes.
  EXPECT_EQ(saved.size(), 14u + 40u + 60u * H);
  // Another program reads it back.
  Convert("saved.bmp", "back.ppm");
  TDIB back;
  back.LoadFromFile(Path("saved.bmp"));
  ExpectColors(back, Pattern, 0);
  const Bytes ppm = ReadFile(Path("back.ppm"));
  // The pixels are counted back from the end, 3 × 19 × 7 = 399 bytes, so the text header need not
  // be parsed. PPM rows have no padding.
  const size_t start = ppm.size() - static_cast<size_t>(3 * W * H);
  for (int i = 0; i < W * H; ++i) {
    const size_t at = start + 3 * static_cast<size_t>(i);
    ASSERT_EQ(static_cast<uint32_t>(ppm[at] << 16 | ppm[at + 1] << 8 | ppm[at + 2]), Pattern(i % W, i / W));
  }
}

TEST_F(ImageFiles, RleStaysCompressedUntilUnsharedAndIsWrittenBackAsRead) {
  TDIB d;
  d.LoadFromFile(Path("rle8.bmp"));
  EXPECT_TRUE(d.Image->Compressed);
  // While the image is compressed there are no pixel rows to point at.
  EXPECT_EQ(d.Bits, nullptr);
  vcl::TMemoryStream out;
  d.SaveToStream(&out);
  // Equal sizes show that the run-length data was written, not the decoded rows. This has to come
  // before GetPixel, which decodes the image for good.
  EXPECT_EQ(out.Size(), static_cast<int64_t>(ReadFile(Path("rle8.bmp")).size()));
  // The comparison itself is trivially true; the call is here for its effect on Compressed,
  // checked next.
  EXPECT_EQ(d.GetPixel(3, 2), d.GetPixel(3, 2));  // reading decodes
  EXPECT_FALSE(d.Image->Compressed);
  ExpectColors(d, Pattern, 0);
}

TEST(Rle, Rle4RunsLiteralsDeltasAndLineEnds) {
  // 6 × 3, 4 bits: bottom row "run of 3 × (1,2)"; then delta (2, 1) to the top row; a
  // literal of 3 pixels (7, 8, 9); end of bitmap. The middle row stays 0.
  const uint8_t rle[] = {3, 0x12, 0, 0, 0, 2, 2, 1, 0, 3, 0x78, 0x90, 0, 1};
  // File header, info header and 16 palette entries of 4 bytes. The pixel offset in the file
  // header stays 0, so the load must find the data right behind the palette.
  Bytes file(14 + 40 + 64);
  os::BITMAPINFOHEADER h{40, 6, 3, 1, 4, os::BI_RLE4, sizeof rle, 0, 0, 16, 0};
  std::memcpy(&file[14], &h, 40);
  for (size_t i = 0; i < 16; ++i) file[54 + 4 * i] = static_cast<uint8_t>(i * 16);  // blue = index × 16
  file[0] = 'B', file[1] = 'M';
  file.insert(file.end(), rle, rle + sizeof rle);
  vcl::TMemoryStream stream;
  stream.WriteBuffer(file.data(), static_cast<int32_t>(file.size()));
  // Writing leaves the position at the end; without the rewind the load would find nothing to
  // read.
  stream.SetPosition(0);
  TDIB d;
  d.LoadFromStream(&stream);
  d.Unshare(true);
  // Undoes the palette set up above: index 7 has blue 112 and no other colour, and 112 / 16 is 7
  // again.
  const auto index = [&](int x, int y) { return ColorAt(d, x, y) / 16; };
  EXPECT_EQ(index(0, 2), 1u);
  EXPECT_EQ(index(1, 2), 2u);
  EXPECT_EQ(index(2, 2), 1u);
  // The run covers x 0 to 2; pixels of the line that the data never names must come out as 0.
  EXPECT_EQ(index(3, 2), 0u);
  EXPECT_EQ(index(2, 0), 7u);  // delta: x 0 + 2, row 0 + 1 + 1 (after the line end) from the bottom
  EXPECT_EQ(index(3, 0), 8u);
  EXPECT_EQ(index(4, 0), 9u);
  EXPECT_EQ(index(2, 1), 0u);
}

// A stream of Head, then zeros up to Size bytes, never held in memory.
class TZeroTailStream : public vcl::TStream {
 public:
  TZeroTailStream(Bytes AHead, int64_t ASize) : FHead(std::move(AHead)), FSize(ASize) {}
  int32_t Read(void* Buffer, int32_t Count) override {
    // The remaining length is clamped in 64 bits before it is narrowed, so a tail of more than 2
    // GiB does not overflow. At or past the end the result is 0.
    const auto n = static_cast<int32_t>(std::clamp<int64_t>(FSize - FPosition, 0, Count));
    auto* out = static_cast<uint8_t*>(Buffer);
    for (int32_t i = 0; i < n; ++i, ++FPosition)
      out[i] = FPosition < static_cast<int64_t>(FHead.size()) ? FHead[static_cast<size_t>(FPosition)] : 0;
    return n;
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  // Positions are not checked here; Read copes with one past the end.
  int64_t Seek(int64_t Offset, vcl::TSeekOrigin Origin) override {
    FPosition = Origin == vcl::TSeekOrigin::soBeginning ? Offset
                : Origin == vcl::TSeekOrigin::soCurrent ? FPosition + Offset
                                                        : FSize + Offset;
    return FPosition;
  }

 private:
  Bytes FHead;
  int64_t FSize;
  int64_t FPosition = 0;
};

TEST(Rle, DataPastWhatAnImageHoldsRaisesBeforeItIsRead) {
  const uint32_t dataSize = 0x90000000u;  // more than 2 GiB, all of it in the stream
  Bytes head(14 + 40 + 1024);
  head[0] = 'B', head[1] = 'M';
  const os::BITMAPINFOHEADER h{40, 4, 4, 1, 8, os::BI_RLE8, dataSize, 0, 0, 256, 0};
  std::memcpy(&head[14], &h, 40);
  // The stream really has the length the header claims, so the load cannot fail as truncated. It
  // must refuse the size itself, with EOutOfResources instead of EInvalidGraphic.
  TZeroTailStream stream(head, static_cast<int64_t>(head.size()) + dataSize);
  TDIB d(3, 2, 32, true);
  const TDIBSharedImage* image = d.Image;
  EXPECT_THROW(d.LoadFromStream(&stream), vcl::EOutOfResources);
  // The same pointer means the old image was never replaced, not even by an equal copy.
  EXPECT_EQ(d.Image, image);
}

// Bad files raise and leave the surface as it was.
TEST_F(ImageFiles, TruncatedOrLyingBmpRaisesAndKeepsTheSurface) {
  const Bytes good = ReadFile(Path("b24.bmp"));
  // A copy of the good file with the low bytes of value written at an absolute offset. In the
  // table below, 14 is the header size, 18 the width, 22 the height, 28 the bit count, 30 the
  // compression and 46 the colour count.
  const auto patched = [&](size_t at, uint32_t value, int bytes) {
    Bytes b = good;
    std::memcpy(&b[at], &value, static_cast<size_t>(bytes));
    return b;
  };
  struct TBad {
    const char* What;
    Bytes Data;
    // Whether the header is well formed but asks for too much, which raises EOutOfResources; the
    // other cases raise EInvalidGraphic.
    bool Impossible;
  };
  const TBad bad[] = {
      {"one byte", Bytes(good.begin(), good.begin() + 1), false},
      {"file header only", Bytes(good.begin(), good.begin() + 14), false},
      {"half the info header", Bytes(good.begin(), good.begin() + 30), false},
      {"a row short", Bytes(good.begin(), good.end() - 60), false},
      {"a byte short", Bytes(good.begin(), good.end() - 1), false},
      {"not BM", patched(0, 'X', 1), false},
      {"header size 108", patched(14, 108, 4), false},
      {"width 0", patched(18, 0, 4), false},
      {"height 0", patched(22, 0, 4), false},
      {"height of INT32_MIN", patched(22, 0x80000000u, 4), false},
      {"7 bits", patched(28, 7, 2), false},
      {"RLE8 on 24 bits", patched(30, os::BI_RLE8, 4), false},
      {"colour count past the data", patched(46, 0x10000000u, 4), false},
      {"larger than any image", patched(18, 0x7FFFFFFF, 4), true},
  };
  for (const TBad& b : bad) {
    SCOPED_TRACE(b.What);
    // A fresh surface with known words for each case. Both the image pointer and a pixel are
    // checked afterwards, since the same image could still have been written over.
    TDIB d(3, 2, 32, true);
    Paint32(d, [](int32_t x, int32_t) { return 0xFF000000u + static_cast<uint32_t>(x); });
    const TDIBSharedImage* image = d.Image;
    vcl::TMemoryStream s;
    s.WriteBuffer(b.Data.data(), static_cast<int32_t>(b.Data.size()));
    s.SetPosition(0);
    if (b.Impossible) {
      EXPECT_THROW(d.LoadFromStream(&s), vcl::EOutOfResources);
    } else {
      EXPECT_THROW(d.LoadFromStream(&s), vcl::EInvalidGraphic);
    }
    EXPECT_EQ(d.Image, image);
    EXPECT_EQ(At(d, 2, 1), 0xFF000002u);
  }
  TDIB d(3, 2, 32, true);
  const TDIBSharedImage* image = d.Image;
  vcl::TMemoryStream empty;
  d.LoadFromStream(&empty);  // nothing read: untouched
  EXPECT_EQ(d.Image, image);
  try {
    vcl::TMemoryStream s;
    // The file header and 6 bytes of the info header: enough to start reading, not enough to
    // finish.
    s.WriteBuffer(good.data(), 20);
    s.SetPosition(0);
    d.LoadFromStream(&s);
    FAIL();
  } catch (const vcl::EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "DIB is invalid");
  }
}

TEST_F(ImageFiles, PngWithAlphaIsPremultipliedAndTakesItsDensity) {
  TDIB d;
  d.LoadFromFile(Path("alpha.png"));
  EXPECT_EQ(d.BitCount, 32);
  EXPECT_EQ(d.PPI, 144);
  EXPECT_TRUE(d.Image->MemoryImage);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint32_t p = At(d, x, y), c = Pattern(x, y);
      const int a = PatternAlpha(x, y);
      ASSERT_EQ(Byte(p, 3), a);
      // The expected value is rounded to nearest, and 1 either way is allowed for another
      // rounding. At (1, 0) red is 13 and alpha 11: (143 + 127) / 255 = 1.
      for (int k = 0; k < 3; ++k) ASSERT_NEAR(Byte(p, k), (Byte(c, k) * a + 127) / 255, 1) << x << "," << y;
    }
  TDIB raw;
  // Must be set before the load. The stored colours then come through unchanged, even where alpha
  // is 0.
  raw.PremultiplyOnLoad = false;
  raw.LoadFromFile(Path("alpha.png"));
  ExpectColors(raw, Pattern, 0);
}

TEST_F(ImageFiles, PngWithoutAlphaAndOtherKindsAreNotPremultiplied) {
  for (const char* file : {"plain.png", "palette.png", "deep.png"}) {
    SCOPED_TRACE(file);
    TDIB d;
    d.LoadFromFile(Path(file));
    // Palette and 16-bit-per-channel files come out as plain 24-bit surfaces too, so no palette or
    // extra precision is kept.
    EXPECT_EQ(d.BitCount, 24);
    EXPECT_EQ(d.PPI, 96);
    ExpectColors(d, Pattern, 0);
  }
}

TEST_F(ImageFiles, SavedPngIsRgbWithTheDensityAndWithoutAlpha) {
  TDIB d;
  d.LoadFromFile(Path("b32.bmp"));
  d.PPI = 120;
  d.SaveToFile(Path("out.png"));
  const Bytes png = ReadFile(Path("out.png"));
  // 8 bytes of signature, 8 of chunk length and type, 8 of width and height and 1 of bit depth
  // come before the colour type.
  EXPECT_EQ(png[25], 2);  // colour type RGB
  // The string is built from a range, so zero bytes in the file do not cut the search short.
  const size_t phys = std::string(png.begin(), png.end()).find("pHYs");
  ASSERT_NE(phys, std::string::npos);
  // The first field of pHYs is the horizontal density in pixels per metre, highest byte first.
  // Reading 4724 back gives 119.99 per inch, which must round to 120.
  EXPECT_EQ(png[phys + 4] << 24 | png[phys + 5] << 16 | png[phys + 6] << 8 | png[phys + 7], 4724);  // 120 × 39.37
  TDIB back;
  back.LoadFromFile(Path("out.png"));
  EXPECT_EQ(back.PPI, 120);
  ExpectColors(back, Pattern, 0);
  vcl::TMemoryStream small, large;
  d.SavePNG(&small);
  d.SavePNG(&large, true);
  EXPECT_GT(large.Size(), small.Size());  // the uncompressed flag
}

// A PNG chunk: length, type, data, CRC of type and data.
// Written into a buffer of its final size: GCC 12's optimiser, on 32 bits, misreads the
// growth of one built by push_back and insert as an overflow.
Bytes PngChunk(const char* Type, const Bytes& Data, uint32_t ClaimedLength) {
  Bytes out(12 + Data.size());
  const auto put = [&out](size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  put(0, ClaimedLength);
  std::memcpy(out.data() + 4, Type, 4);
  std::copy(Data.begin(), Data.end(), out.begin() + 8);
  uint32_t crc = 0xFFFFFFFFu;
  // The CRC covers the type and the data but not the length, so it starts at byte 4.
  for (size_t i = 4; i < 8 + Data.size(); ++i) {
    crc ^= out[i];
    // The bracket is all ones when the low bit is set and 0 otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  put(8 + Data.size(), crc ^ 0xFFFFFFFFu);
  return out;
}

// The largest single allocation while it lives (sanitizer builds, which the tests run in).
class TLargestAllocation {
 public:
  TLargestAllocation() {
    Install();
    Largest = 0;
    Watching = true;
  }
  ~TLargestAllocation() { Watching = false; }
  // Whether the hooks see allocations here: one of a known size must show.
  static bool Available() {
    // Probed once and remembered, because the probe resets and stops the shared counters. A first
    // call while a measurement runs would spoil it, so sanitizer builds make that call at the
    // start of the test.
    static const bool seen = [] {
      TLargestAllocation probe;
      // The volatile pointer keeps the optimiser from dropping the malloc and free pair.
      void* volatile p = std::malloc(123457);
      std::free(p);
      return probe.Bytes() >= 123457;
    }();
    return seen;
  }
  size_t Bytes() const { return Largest; }

 private:
  static void Install() {
#ifdef TERNION_WATCH_ALLOCATIONS
    // The static makes the installation happen once, however many objects are made; the hooks stay
    // in place and Watching switches them on and off.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    (void)installed;
#endif
  }
  static void OnMalloc(const volatile void*, size_t Size) {
    if (Watching && Size > Largest) Largest = Size;
  }
  static void OnFree(const volatile void*) {}
  // The hooks are plain functions with no object to reach, hence static state, and they can run on
  // any thread, hence atomics.
  static inline std::atomic<bool> Watching{false};
  static inline std::atomic<size_t> Largest{0};
};

// Chunks the surface does not use are skipped unread: a length they claim is never
// allocated, and large ones cost nothing.
TEST(PngChunks, UnusedChunksAreSkippedUnread) {
#ifdef TERNION_WATCH_ALLOCATIONS
  ASSERT_TRUE(TLargestAllocation::Available()) << "the sanitizer's allocation hooks see nothing";
#endif
  TDIB source(W, H, 32, true);
  Paint32(source, [](int32_t x, int32_t y) { return 0xFF000000u | Pattern(x, y); });
  source.PPI = 144;
  vcl::TMemoryStream saved;
  source.SavePNG(&saved);
  const auto* begin = static_cast<const uint8_t*>(saved.Memory());
  const Bytes png(begin, begin + saved.Size());
  // The IHDR chunk is 4 + 4 + 13 + 4 bytes. It must stay first in the file, so the extra chunks go
  // right behind it.
  constexpr size_t AfterHeader = 8 + 25;  // signature and IHDR
  const auto withChunks = [&](const std::vector<Bytes>& Chunks) {
    Bytes b(png.begin(), png.begin() + AfterHeader);
    for (const Bytes& c : Chunks) b.insert(b.end(), c.begin(), c.end());
    b.insert(b.end(), png.begin() + AfterHeader, png.end());
    return b;
  };
  const auto stream = [](const Bytes& B) {
    auto s = std::make_unique<vcl::TMemoryStream>();
    s->WriteBuffer(B.data(), static_cast<int32_t>(B.size()));
    s->SetPosition(0);
    return s;
  };
  const Bytes text = [] {
    // A tEXt chunk is a keyword, a zero byte and the text, so this one is well formed.
    Bytes t{'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
    t.resize(3u << 20, 'x');  // 3 MiB of text
    return t;
  }();
  const Bytes junk(300, 0xA5);
  {
    SCOPED_TRACE("large real chunks of every unused kind");
    const Bytes b = withChunks({PngChunk("tEXt", text, static_cast<uint32_t>(text.size())), PngChunk("zTXt", junk, 300),
                                PngChunk("iTXt", junk, 300), PngChunk("iCCP", junk, 300), PngChunk("sPLT", junk, 300),
                                PngChunk("pCAL", junk, 300), PngChunk("sCAL", junk, 300), PngChunk("eXIf", junk, 300),
                                PngChunk("prVt", junk, 300)});
    TDIB d;
    const auto s = stream(b);
    // Made after the file and its stream, so their own buffers of over 3 MiB are not counted.
    TLargestAllocation largest;
    d.LoadPNG(s.get());
    EXPECT_EQ(d.PPI, 144) << "pHYs is still read";
    ExpectColors(d, Pattern, 0);
    if (TLargestAllocation::Available()) {
      // 1 MiB lies far above what a 19 × 7 image needs and well below the 3 MiB text, so buffering
      // that chunk would fail here.
      EXPECT_LT(largest.Bytes(), size_t{1} << 20);
    }
  }
  {
    SCOPED_TRACE("a text chunk that claims almost 2 GiB");
    // The chunk holds 300 bytes but claims 0x7FFFFFF0, so skipping it runs past the end of the
    // stream. That must raise without an allocation of the claimed size.
    const Bytes b = withChunks({PngChunk("tEXt", junk, 0x7FFFFFF0u)});
    TDIB d(3, 2, 32, true);
    const TDIBSharedImage* image = d.Image;
    const auto s = stream(b);
    TLargestAllocation largest;
    EXPECT_THROW(d.LoadPNG(s.get()), vcl::EInvalidGraphic);
    EXPECT_EQ(d.Image, image);
    if (TLargestAllocation::Available()) {
      EXPECT_LT(largest.Bytes(), size_t{1} << 20);
    }
  }
}

TEST_F(ImageFiles, TgaTrueColourAtBothDepths) {
  TDIB t24, t32;
  t24.LoadFromFile(Path("t24.tga"));
  EXPECT_EQ(t24.BitCount, 24);
  ExpectColors(t24, Pattern, 0);
  t32.LoadFromFile(Path("t32.tga"));
  EXPECT_EQ(t32.BitCount, 32);
  ExpectColors(t32, Pattern, 0);
  EXPECT_EQ(Byte(At(t32, 5, 3), 3), PatternAlpha(5, 3));
  TDIB top;
  top.LoadFromFile(Path("topdown.tga"));  // the origin bit of the descriptor
  ExpectColors(top, Pattern, 0);
  // An image identifier before the pixels is skipped.
  Bytes file = ReadFile(Path("t24.tga"));
  // Byte 0 of a TGA header is the length of the identifier, which follows the 18-byte header; both
  // have to change together.
  file[0] = 3;
  file.insert(file.begin() + 18, {'a', 'b', 'c'});
  WriteFile(Path("id.tga"), file);
  TDIB id;
  id.LoadFromFile(Path("id.tga"));
  ExpectColors(id, Pattern, 0);
  // Truncated: raises and keeps the surface.
  file.resize(file.size() - 5);
  WriteFile(Path("short.tga"), file);
  const TDIBSharedImage* image = id.Image;
  EXPECT_THROW(id.LoadFromFile(Path("short.tga")), vcl::EInvalidGraphic);
  EXPECT_EQ(id.Image, image);
}

TEST_F(ImageFiles, ExtensionsPickTheReaderAndTheClassIsRegistered) {
  std::filesystem::copy_file(Path("b24.bmp"), Path("same.dib"), std::filesystem::copy_options::overwrite_existing);
  TDIB d;
  d.LoadFromFile(Path("same.dib"));
  ExpectColors(d, Pattern, 0);
  EXPECT_THROW(d.LoadFromFile(Path("rgb.ppm")), vcl::EInvalidGraphic);  // no class for it
  EXPECT_EQ(vcl::TPicture::FileFormatClass("dib"), &TDIBmp::ClassInfo);
  // The lookup takes the extension with or without the dot and in either case.
  EXPECT_EQ(vcl::TPicture::FileFormatDescription(".DIB"), "Device Independent Bitmap");
  EXPECT_EQ(vcl::TPicture::ClipboardFormatClass(os::CF_DIB), &TDIBmp::ClassInfo);
  vcl::TPicture picture;
  picture.LoadFromFile(Path("same.dib"));
  TDIB viaPicture;
  viaPicture.Assign(&picture);
  ExpectColors(viaPicture, Pattern, 0);
}

TEST_F(ImageFiles, ClipboardCarriesTheDeviceIndependentBitmap) {
  TDIB d;
  d.LoadFromFile(Path("b8.bmp"));
  vcl::Clipboard()->Assign(&d);
  EXPECT_TRUE(vcl::Clipboard()->HasFormat(os::CF_DIB));
  TDIB pasted;
  pasted.Assign(vcl::Clipboard());
  EXPECT_EQ(pasted.BitCount, 8);
  ExpectColors(pasted, Pattern, 0);
  const os::HGLOBAL block = vcl::Clipboard()->GetAsHandle(os::CF_DIB);
  {
    // The inner block ends the stream's life before the memory is locked again below.
    TGlobalMemoryStream stream(block);
    EXPECT_EQ(stream.Size(), static_cast<int64_t>(os::GlobalSize(block)));
    // The block holds the info part and the rows, without the 14-byte file header of a BMP file.
    EXPECT_EQ(stream.Size(), d.Image->BitmapInfoSize + d.Image->Size);
  }
  EXPECT_NE(os::GlobalLock(block), nullptr);  // unlocked again, not freed
  os::GlobalUnlock(block);
  // The clipboard is shared by the whole process, so nothing is left in it for other tests.
  vcl::Clipboard()->Clear();
}

// A form writer and reader that keeps the one binary property it is given.
class TPropertyFiler : public vcl::TFiler {
 public:
  void DefineBinaryProperty(const vcl::String& Name, vcl::TStreamProc ReadData, vcl::TStreamProc WriteData,
                            bool HasData) override {
    Names.push_back(Name);
    Has = HasData;
    Reader = std::move(ReadData);
    Writer = std::move(WriteData);
  }
  std::vector<vcl::String> Names;
  bool Has = false;
  vcl::TStreamProc Reader, Writer;
};

TEST_F(ImageFiles, FormPropertyDIBHoldsHeaderAndRowsOfAnyDepth) {
  for (const char* file : {"b565.bmp", "b4.bmp", "b32.bmp"}) {
    SCOPED_TRACE(file);
    TDIB d;
    d.LoadFromFile(Path(file));
    TPropertyFiler writer;
    writer.DefinePropertiesOf(&d);
    ASSERT_EQ(writer.Names, std::vector<vcl::String>{"DIB"});
    EXPECT_TRUE(writer.Has);
    vcl::TMemoryStream data;
    writer.Writer(&data);
    EXPECT_EQ(data.Size(), d.Image->BitmapInfoSize + d.Image->Size);
    data.SetPosition(0);
    TDIB read;
    TPropertyFiler reader;
    // The reader's procedure is bound to this second surface, so running it fills read from what
    // the first surface wrote.
    reader.DefinePropertiesOf(&read);
    reader.Reader(&data);
    EXPECT_EQ(read.BitCount, d.BitCount);
    EXPECT_EQ(*read.ImageFormat, *d.ImageFormat);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) ASSERT_EQ(ColorAt(read, x, y), ColorAt(d, x, y));
  }
  TDIB empty;
  TPropertyFiler filer;
  filer.DefinePropertiesOf(&empty);
  // An empty surface still defines the property but reports that there is nothing to store.
  EXPECT_FALSE(filer.Has);
}

}  // namespace
