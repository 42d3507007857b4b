// The surface's operations that run through the signal library give what their plain
// loops give, with the library loaded.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DIBTestUtil.h"
#include "graphics/DIBmp.h"
#include "platform/DSP_IPP.h"

namespace {

using namespace graphics;
using namespace dibtest;

// One case of the comparison: Run is carried out on two equal pairs of surfaces, once with the
// library and once without, and the targets may differ by Tolerance per byte.
struct TOperation {
  const char* Name;
  int32_t BitCount;
  int Tolerance;
  std::function<void(TDIB& Target, TDIB& Source)> Run;
  // Holds the address of the function pointer, not the pointer's value, so the test can look up at
  // run time whether the library filled it.
  const void* Slot;  // the routine the operation calls
};

// Mix depends on the position and the seed, so target and source get different content and a pixel
// left uncopied or taken from elsewhere shows.
void Fill(TDIB& D, uint32_t Seed) {
  if (D.BitCount == 32)
    Paint32(D, [&](int32_t x, int32_t y) { return Mix(x, y, Seed); });
  else
    Paint24(D, [&](int32_t x, int32_t y) { return Mix(x, y, Seed); });
}

// Smooth content, for resampling.
void FillSmooth(TDIB& D) {
  // On the 29 × 9 source the channels reach 28 × 9 = 252, 8 × 13 = 104 and 36 × 5 = 180, so none
  // wraps. A wrap would put a hard edge into the picture.
  const auto f = [&](int32_t x, int32_t y) {
    return 0xFF000000u | static_cast<uint32_t>((x * 9) & 0xFF) | static_cast<uint32_t>((y * 13) & 0xFF) << 8 |
           static_cast<uint32_t>(((x + y) * 5) & 0xFF) << 16;
  };
  if (D.BitCount == 32)
    Paint32(D, f);
  else
    Paint24(D, f);
}

class SignalLibrary : public ::testing::TestWithParam<TOperation> {
 protected:
  void SetUp() override {
    // Fails each case when the library is absent. A fatal failure in SetUp also keeps the test
    // body from running.
    ASSERT_NE(platform::SignalLibraryHandle(), nullptr) << "the module start did not load the signal library";
  }
};

TEST_P(SignalLibrary, RoutineMatchesThePlainLoop) {
  const TOperation& op = GetParam();
  // Without this check a missing routine could go unnoticed, as both runs might then take the same
  // plain loop and agree.
  ASSERT_NE(*static_cast<void* const*>(op.Slot), nullptr) << op.Name << ": the library does not export its routine";
  // Odd sizes and a moved origin, so rows neither start nor end on a step.
  auto make = [&](TDIB& target, TDIB& source) {
    // 37 pixels of 24 bits are 111 bytes, so rows end in padding that is not part of the picture.
    target.SetSize(37, 11, op.BitCount);
    source.SetSize(29, 9, op.BitCount);
    Fill(target, 5);
    Fill(source, 6);
    // rfind with position 0 tests whether the name begins with "Resize"; the smooth content then
    // replaces the mixed one in the source.
    if (std::string(op.Name).rfind("Resize", 0) == 0) FillSmooth(source);
    target.MoveOrigin(2, 1);
  };
  TDIB withLibrary, withLibrarySource, plain, plainSource;
  // Called twice with the same seeds, make gives two pairs that are equal before the operation
  // runs.
  make(withLibrary, withLibrarySource);
  make(plain, plainSource);
  op.Run(withLibrary, withLibrarySource);
  {
    // The routines are off while this object lives, so the block holds the second run alone.
    TSlotsOff off;
    op.Run(plain, plainSource);
  }
  // The whole target is compared, not just the area worked on, so a routine that writes outside
  // its area fails too. Size and bytes per pixel are read after the run because an operation may
  // change the depth.
  for (int32_t y = 0; y < plain.Height; ++y)
    for (int32_t x = 0; x < plain.Width; ++x)
      for (int c = 0; c < plain.BytesPerPixel; ++c)
        ASSERT_NEAR(Byte(At(withLibrary, x, y), c), Byte(At(plain, x, y), c), op.Tolerance)
            << op.Name << " at " << x << "," << y << " byte " << c;
}

// Begins away from the left and top edges, so there are pixels beside it that must keep their
// values.
const vcl::TRect kArea{1, 2, 30, 9};

// Tolerance is 0 except for the Lanczos and Super resizing, where 3 per byte is allowed. The last
// argument turns each operation's name into the test's name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Operations, SignalLibrary,
    ::testing::
        Values(
            TOperation{"Fill24", 24, 0, [](TDIB& target, TDIB&) { target.FillRect(kArea, 0x123456, 256); },
                       reinterpret_cast<const void*>(&platform::ippiSet_8u_C3R)},
            TOperation{"Add32", 32, 0,
                       [](TDIB& target, TDIB&) {
                         // The plot mode must be set before the fill, as it is what makes FillRect
                         // add the colour.
                         target.SetPlotMode(1);
                         // A strength below 256 together with a colour that has a fourth byte, so
                         // scaling and all four channels are compared.
                         target.FillRect(kArea, 0x80402010, 200);
                       },
                       reinterpret_cast<const void*>(&platform::ippiAddC_8u_C4IRSfs)},
            TOperation{"Add24", 24, 0,
                       [](TDIB& target, TDIB&) {
                         target.SetPlotMode(1);
                         target.FillRect(kArea, 0x402010, 256);
                       },
                       reinterpret_cast<const void*>(&platform::ippiAddC_8u_C3IRSfs)},
            TOperation{"Sub32", 32, 0,
                       [](TDIB& target, TDIB&) {
                         // Mode 2 subtracts, where mode 1 adds.
                         target.SetPlotMode(2);
                         target.FillRect(kArea, 0x80402010, 77);
                       },
                       reinterpret_cast<const void*>(&platform::ippiSubC_8u_C4IRSfs)},
            TOperation{"Sub24", 24, 0,
                       [](TDIB& target, TDIB&) {
                         target.SetPlotMode(2);
                         target.FillRect(kArea, 0x402010, 256);
                       },
                       reinterpret_cast<const void*>(&platform::ippiSubC_8u_C3IRSfs)},
            TOperation{"Copy32", 32, 0,
                       [](TDIB& target, TDIB& source) {
                         // Both runs get a negative coordinate, so its treatment is compared as
                         // well.
                         source.CopyTo(&target, 3, -1, {2, 1, 27, 9});
                       },
                       reinterpret_cast<const void*>(&platform::ippiCopy_8u_C4R)},
            TOperation{"Copy24", 24, 0,
                       [](TDIB& target, TDIB& source) {
                         source.CopyTo(&target, 3, -1, {2, 1, 27, 9});
                       },
                       reinterpret_cast<const void*>(&platform::ippiCopy_8u_C3R)},
            TOperation{"Copy24To32", 32, 0,
                       [](TDIB& target, TDIB& source) {
                         // Both surfaces are made with the case's depth of 32, so the source is
                         // converted here to get a copy from 24 to 32 bits.
                         source.SetBitCount(24);
                         source.CopyTo(&target, 1, 0, {0, 0, 29, 9});
                       },
                       reinterpret_cast<const void*>(&platform::ippiCopy_8u_C3AC4R)},
            TOperation{"Copy32To24", 32, 0,
                       [](TDIB& target, TDIB& source) {
                         // This time the target changes depth, and the comparison afterwards
                         // covers three bytes per pixel.
                         target.SetBitCount(24);
                         source.CopyTo(&target, 1, 0, {0, 0, 29, 9});
                       },
                       reinterpret_cast<const void*>(&platform::ippiCopy_8u_AC4C3R)},
            TOperation{"Blend32", 32, 0,
                       [](TDIB& target, TDIB& source) { source.BlendTo(&target, 0, 0, source.ImageRect(), 90); },
                       reinterpret_cast<const void*>(&platform::ippiAlphaCompC_8u_C4R)},
            TOperation{"Blend24", 24, 0,
                       [](TDIB& target, TDIB& source) { source.BlendTo(&target, 0, 0, source.ImageRect(), 200); },
                       reinterpret_cast<const void*>(&platform::ippiAlphaCompC_8u_C3R)},
            TOperation{"Premultiply", 32, 0, [](TDIB& target, TDIB&) { target.Premultiply(kArea); },
                       reinterpret_cast<const void*>(&platform::ippiAlphaPremul_8u_AC4IR)},
            TOperation{"Brightness24", 24, 0, [](TDIB& target, TDIB&) { target.Brightness(kArea, 1.37f); },
                       reinterpret_cast<const void*>(&platform::ippiMulC_8u_C3IRSfs)},
            TOperation{
                "BoxBlur32",
                32, 0,
                [](TDIB& target, TDIB&) {
                  // The box has odd sides and {2, 1} is its middle. The 24-bit case uses an even 4
                  // × 4 box with {3, 0}, so an uncentred one is covered too.
                  target.BoxBlur(kArea, {5, 3}, {2, 1});
                },
                reinterpret_cast<const void*>(&platform::ippiFilterBox_8u_C4IR)},
            TOperation{"BoxBlur24", 24, 0, [](TDIB& target, TDIB&) { target.BoxBlur(kArea, {4, 4}, {3, 0}); },
                       reinterpret_cast<const void*>(&platform::ippiFilterBox_8u_C3IR)},
            TOperation{"Extend32", 32, 0, [](TDIB& target, TDIB&) { target.Extend({3, -2, 5, 4}, 1, 0); },
                       reinterpret_cast<const void*>(&platform::ippiCopyReplicateBorder_8u_C4R)},
            TOperation{"Extend24", 24, 0, [](TDIB& target, TDIB&) { target.Extend({-1, 2, 2, 3}, 1, 0); },
                       reinterpret_cast<const void*>(&platform::ippiCopyReplicateBorder_8u_C3R)},
            TOperation{"ResizeNearest32", 32, 0,
                       [](TDIB& target,
                          TDIB& source) { source.Resize(&target, {0, 0, 33, 10}, RS_Nearest, source.ImageRect()); },
                       reinterpret_cast<const void*>(&platform::ippiResizeSqrPixel_8u_C4R)},
            TOperation{"ResizeLanczos32", 32, 3,
                       [](TDIB& target,
                          TDIB& source) { source.Resize(&target, {0, 0, 33, 10}, RS_Lanczos, source.ImageRect()); },
                       reinterpret_cast<const void*>(&platform::ippiResizeSqrPixel_8u_C4R)},
            TOperation{
                "ResizeSuper24", 24, 3,
                [](TDIB& target, TDIB& source) { source.Resize(&target, {1, 1, 13, 6}, RS_Super, source.ImageRect()); },
                reinterpret_cast<const void*>(&platform::ippiResizeSqrPixel_8u_C3R)}),
    [](const ::testing::TestParamInfo<TOperation>& param) { return std::string(param.param.Name); });

}  // namespace
