/*
 * Decodes and encodes PNG data with libpng's simplified API and keeps the picture in a bitmap of
 * premultiplied pixels. Loading asks libpng for straight alpha and multiplies the colours by it,
 * while saving divides it out again, so a round trip can lose a step in translucent pixels.
 * Loading works on a local bitmap and hands it over at the end, so a failed decode leaves the old
 * picture in place. Drawing and clipboard output are passed on to the bitmap.
 */
#include "vcl/PngImage.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace vcl {

namespace {

constexpr int32_t MaxSide = 32768;

// Pairs the class name with a factory, so code that holds just this record can create an instance.
const TGraphicClassInfo PngClass{"TPngImage", []() -> TGraphic* { return new TPngImage; }};

// Registered for its file extension as soon as the class is linked in.
const bool Registered = (TPicture::RegisterFileFormat("png", "Portable Network Graphics", &PngClass), true);

}  // namespace

TGraphicClass TPngImage::ClassType() const { return &PngClass; }

void TPngImage::Assign(TPersistent* Source) {
  if (auto* png = dynamic_cast<TPngImage*>(Source)) {
    FBitmap.Assign(&png->FBitmap);
    // Called once the new pixels are in place, here and after a load.
    return Changed(this);
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(Source)) {
    FBitmap.Assign(bitmap);
    return Changed(this);
  }
  TGraphic::Assign(Source);
}

void TPngImage::LoadFromStream(TStream* Stream) {
  const int64_t size = Stream->Remaining();
  // The upper bound of 1 GiB keeps the size within the int32_t count that ReadBuffer takes.
  if (size <= 0 || size > (int64_t{1} << 30)) throw EInvalidGraphic("PNG image is not valid");
  std::vector<uint8_t> data(static_cast<size_t>(size));
  Stream->ReadBuffer(data.data(), static_cast<int32_t>(size));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
    throw EInvalidGraphic("PNG image is not valid");
  // The header alone gives the sides, so they are checked before any pixel memory is allocated.
  // Leaving between the begin and finish calls requires png_image_free, or libpng's read state
  // leaks.
  if (image.width == 0 || image.height == 0 || image.width > MaxSide || image.height > MaxSide) {
    png_image_free(&image);
    throw EInvalidGraphic("PNG image is not valid");
  }
  // Bytes B, G, R, A: little-endian 0xAARRGGBB words.
  image.format = PNG_FORMAT_BGRA;
  TBitmap bitmap(static_cast<int32_t>(image.width), static_cast<int32_t>(image.height));
  // One call fills all rows from row 0 on, so the bitmap's rows must lie top-down and contiguous,
  // width * 4 bytes apart.
  if (!png_image_finish_read(&image, nullptr, bitmap.ScanLine(0), static_cast<png_int_32>(image.width * 4), nullptr)) {
    png_image_free(&image);
    throw EInvalidGraphic("PNG image is not valid");
  }
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    uint32_t* row = bitmap.ScanLine(y);
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      const uint32_t p = row[x], a = p >> 24;
      // Adding 127 rounds to the nearest value: c = 200 with a = 128 gives 25727 / 255 = 100. An
      // alpha of 255 leaves c unchanged and 0 clears it.
      const auto scale = [a](uint32_t c) { return (c * a + 127) / 255; };
      row[x] = a << 24 | scale(p >> 16 & 0xFF) << 16 | scale(p >> 8 & 0xFF) << 8 | scale(p & 0xFF);
    }
  }
  FBitmap.Assign(&bitmap);
  Changed(this);
}

void TPngImage::SaveToStream(TStream* Stream) {
  const int32_t w = FBitmap.Width(), h = FBitmap.Height();
  if (w == 0 || h == 0) throw EInvalidGraphic("An empty PNG image cannot be saved");
  // Straight alpha, as the file format keeps it.
  std::vector<uint32_t> straight(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* row = FBitmap.ScanLine(y);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = row[x], a = p >> 24;
      // Reverses the scaling of a load: c = 100 with a = 128 gives 25564 / 128 = 199. Zero alpha
      // has no colour to recover and must not divide. The cap at 255 keeps a channel larger than
      // its alpha from spilling into the next one.
      const auto unscale = [a](uint32_t c) { return a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0; };
      straight[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
          a << 24 | unscale(p >> 16 & 0xFF) << 16 | unscale(p >> 8 & 0xFF) << 8 | unscale(p & 0xFF);
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t bytes = 0;
  // With a null buffer libpng just reports the needed size in bytes; the second call then encodes
  // into a buffer of that size.
  if (!png_image_write_to_memory(&image, nullptr, &bytes, 0, straight.data(), w * 4, nullptr))
    throw EInvalidGraphic("PNG image could not be written");
  std::vector<uint8_t> out(bytes);
  if (!png_image_write_to_memory(&image, out.data(), &bytes, 0, straight.data(), w * 4, nullptr))
    throw EInvalidGraphic("PNG image could not be written");
  Stream->WriteBuffer(out.data(), static_cast<int32_t>(bytes));
}

void TPngImage::LoadFromClipboardFormat(uint32_t, os::HGLOBAL, os::HPALETTE) {
  throw EInvalidGraphic("Unsupported clipboard format");
}

void TPngImage::SaveToClipboardFormat(uint32_t& Format, os::HGLOBAL& Data, os::HPALETTE& Palette) {
  // On the clipboard it travels as a device-independent bitmap.
  FBitmap.SaveToClipboardFormat(Format, Data, Palette);
}

void TPngImage::Draw(TCanvas* ACanvas, const TRect& Rect) { ACanvas->StretchDraw(Rect, &FBitmap); }

}  // namespace vcl
