/*
 * Encodes a picture in memory: libpng hands its output piece by piece to Append, which gathers it
 * in the vector EncodePng returns, so no file is involved until a caller writes the bytes.
 */
#include "PngFile.h"

#include <png.h>

#include <stdexcept>

namespace host {

namespace {

void Append(png_structp Png, png_bytep Data, png_size_t Length) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(Png));
  bytes->insert(bytes->end(), Data, Data + Length);
}

// Bytes in memory need no flushing, but without a function here libpng would use its own, which
// takes the vector for a stdio file.
void Flush(png_structp) {}

}  // namespace

std::vector<uint8_t> EncodePng(const TPicture& Picture) {
  std::vector<uint8_t> bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("libpng could not start a PNG file");
  }
  std::vector<png_bytep> rows(static_cast<size_t>(Picture.Height));
  for (size_t y = 0; y < rows.size(); ++y)
    rows[y] = const_cast<png_bytep>(Picture.Rgb.data() + y * 3 * static_cast<size_t>(Picture.Width));
  // libpng reports an error by jumping back here, so both vectors are built before this point and
  // the throw still destroys them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng could not encode the picture");
  }
  png_set_write_fn(png, &bytes, Append, Flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(Picture.Width), static_cast<png_uint_32>(Picture.Height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

}  // namespace host
