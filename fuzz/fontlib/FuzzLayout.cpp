// The font library's layout: random parameter blocks, flags, boxes (with edges that are
// no finite numbers too), alpha and texts, drawn into a target with guard pixels around
// it that must stay untouched.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "GuardedTarget.h"
#include "os/Module.h"
#include "vcl/SysUtils.h"

namespace {

// Advances the caller's pointer and size. When too few bytes remain it returns zero and consumes
// nothing, so a smaller field can still use them: with one byte left, an int16_t gets 0 and a
// following int8_t gets that byte.
template <class T>
T Take(const uint8_t*& Data, size_t& Size) {
  T value{};
  if (Size >= sizeof value) {
    std::memcpy(&value, Data, sizeof value);
    Data += sizeof value, Size -= sizeof value;
  }
  return value;
}

// A box edge in quarter pixels; the three lowest values stand for what is no finite number.
double Edge(const uint8_t*& Data, size_t& Size) {
  const auto v = Take<int16_t>(Data, Size);
  switch (v) {
    case INT16_MIN: return std::numeric_limits<double>::quiet_NaN();
    case INT16_MIN + 1: return -std::numeric_limits<double>::infinity();
    case INT16_MIN + 2: return std::numeric_limits<double>::infinity();
    default: return v / 4.0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const std::string folder = vcl::ExtractFilePath(os::GetExecutablePath()) + "Artwork/Fonts/";
  static const std::string files[] = {folder + "OpenSans-Regular.ttf", folder + "LmfGlyphsEx.lmffont",
                                      folder + "no-such-file.ttf"};
  fontlib::TFontParams params = Take<fontlib::TFontParams>(Data, Size);
  // Large sizes only cost time: the layout does not depend on them.
  if (!(params.Height > -48 && params.Height < 48)) params.Height = 12;
  fontlib::TLayoutRequest request;
  request.Flags = Take<uint32_t>(Data, Size);
  request.Alpha = Take<int16_t>(Data, Size);
  request.Color = Take<uint32_t>(Data, Size);
  request.Left = Edge(Data, Size);
  request.Top = Edge(Data, Size);
  request.Right = Edge(Data, Size);
  request.Bottom = Edge(Data, Size);
  request.XSpacing = Take<int8_t>(Data, Size) / 8.0;
  request.YSpacing = Take<uint8_t>(Data, Size) / 64.0;
  request.MaxXSpacing = Take<uint8_t>(Data, Size) / 8.0;
  const uint8_t font = Take<uint8_t>(Data, Size) % 3;
  std::u16string text(std::min<size_t>(Size / 2, 200), u'\0');
  std::memcpy(text.data(), Data, text.size() * 2);
  for (char16_t& c : text)
    if (!c) c = u' ';
  fuzzfont::TGuardedTarget<64, 32> target;
  target.Aim(request);
  request.Text = text.c_str();
  fontlib::TFontObject* object = FontCache_AcquireFont(files[font].c_str(), &params);
  object->Entries->Layout(object, &request);
  float metrics[fontlib::fmCount];
  object->Entries->GetMetrics(object, metrics);
  object->Entries->Release(object);
  target.CheckGuards();
  return 0;
}
