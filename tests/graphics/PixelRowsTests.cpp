// Every vector form of the row operations the processor runs against the plain form,
// on the same rows: lengths around the vector widths, rows that start off any
// alignment, and pixels in runs of transparent and opaque ones as sprites have them.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "graphics/DIBmp/PixelRows.h"

namespace {

using namespace graphics::rows;

class RowKernels : public ::testing::Test {
 protected:
  RowKernels() { Count = AvailableRowKernels(Sets); }

  // Random bytes, or premultiplied pixels in short runs of transparent, opaque and translucent ones.
  std::vector<uint8_t> Row(int32_t Bytes, bool Sprite) {
    std::vector<uint8_t> row(static_cast<size_t>(Bytes) + 64);
    if (!Sprite) {
      for (uint8_t& b : row) b = static_cast<uint8_t>(Random());
      return row;
    }
    for (size_t i = 0; i + 4 <= row.size(); i += 4) {
      if (i % 32 == 0) Kind = Random() % 3;
      const uint32_t a = Kind == 0 ? 0 : Kind == 1 ? 255 : Random() % 256;
      for (int c = 0; c < 3; ++c) row[i + static_cast<size_t>(c)] = static_cast<uint8_t>(a ? Random() % (a + 1) : 0);
      row[i + 3] = static_cast<uint8_t>(a);
    }
    return row;
  }

  // Runs Op on the plain set and on every other one over the same rows and compares.
  template <typename TOp>
  void Compare(const char* What, TOp Op) {
    for (int32_t set = 1; set < Count; ++set)
      for (int32_t pixels : {0, 1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 31, 33, 100})
        for (int32_t misalign : {0, 1, 3})
          for (bool sprite : {false, true}) {
            const std::vector<uint8_t> source = Row(4 * pixels, sprite), target = Row(4 * pixels, sprite);
            std::vector<uint8_t> want = target, have = target;
            Op(*Sets[0], want.data() + misalign, source.data() + 2 * misalign, pixels);
            Op(*Sets[set], have.data() + misalign, source.data() + 2 * misalign, pixels);
            ASSERT_EQ(have, want) << What << " " << Sets[set]->Name << " " << pixels << " pixels, offset " << misalign
                                  << (sprite ? " sprite" : " random");
          }
  }

  const TRowKernels* Sets[MaxRowKernelSets];
  int32_t Count;
  std::mt19937 Engine{11};
  uint32_t Random() { return static_cast<uint32_t>(Engine()); }
  uint32_t Kind = 0;
};

TEST_F(RowKernels, TheFastestIsChosenAndPlainIsFirst) {
  EXPECT_STREQ(Sets[0]->Name, "plain");
  EXPECT_EQ(&ChosenRowKernels(), Sets[Count - 1]);
#if defined(__x86_64__)
  EXPECT_GE(Count, 2) << "every 64-bit x86 processor has SSE2";
#endif
}

TEST_F(RowKernels, CompositingMatchesThePlainForm) {
  for (int32_t alpha : {256, 300, 255, 128, 1}) {
    const std::string what = "AlphaOver " + std::to_string(alpha);
    Compare(what.c_str(),
            [&](const TRowKernels& K, uint8_t* D, const uint8_t* S, int32_t N) { K.AlphaOver(D, S, N, alpha); });
  }
  for (int32_t k : {1, 128, 256, 257, 1000})
    Compare("CrossFade",
            [&](const TRowKernels& K, uint8_t* D, const uint8_t* S, int32_t N) { K.CrossFade(D, S, 4 * N, k); });
  for (int32_t alpha : {-5, 0, 1, 100, 254, 255, 400})
    Compare("ConstantBlend", [&](const TRowKernels& K, uint8_t* D, const uint8_t* S, int32_t N) {
      K.ConstantBlend(D, S, 4 * N, alpha);
    });
}

// Bytes that start Offset bytes past a 64-byte boundary and end where the allocation ends,
// so that a read past them is caught.
class TBlock {
 public:
  TBlock(size_t Offset, size_t Bytes)
      : FMemory(static_cast<uint8_t*>(::operator new (Offset + Bytes, std::align_val_t{64}))), FBytes(Bytes) {
    Data = FMemory + Offset;
  }
  ~TBlock() { ::operator delete (FMemory, std::align_val_t{64}); }
  TBlock(const TBlock&) = delete;
  TBlock& operator=(const TBlock&) = delete;
  std::vector<uint8_t> Bytes() const { return {Data, Data + FBytes}; }
  uint8_t* Data;

 private:
  uint8_t* FMemory;
  size_t FBytes;
};

// Whole rectangles: every start within a cache line, widths on both sides of the group
// sizes, rows apart by their own strides in either order, and runs of transparent, opaque
// and translucent pixels of any length, crossing the groups' edges.
TEST_F(RowKernels, RectanglesMatchThePlainForm) {
  constexpr int32_t rows = 3;
  const auto fill = [&](uint8_t* P, size_t Bytes, bool Sprite) {
    int32_t left = 0;
    uint32_t kind = 0;
    for (size_t i = 0; i + 4 <= Bytes; i += 4) {
      if (left-- == 0) kind = Random() % 3, left = static_cast<int32_t>(Random() % 40);
      const uint32_t a = !Sprite ? Random() % 256 : kind == 0 ? 0 : kind == 1 ? 255 : Random() % 256;
      for (int c = 0; c < 3; ++c) P[i + static_cast<size_t>(c)] = static_cast<uint8_t>(a ? Random() % (a + 1) : 0);
      P[i + 3] = static_cast<uint8_t>(a);
    }
  };
  for (int32_t set = 1; set < Count; ++set)
    for (int32_t pixels : {1, 7, 8, 9, 16, 23, 63, 64, 65, 79, 100, 131, 300})
      for (int32_t offset = 0; offset <= 64; offset += offset == 0 ? 1 : offset == 1 ? 3 : 4)
        for (int32_t alpha : {256, 128})
          for (bool upward : {false, true})
            for (bool sprite : {false, true}) {
              const ptrdiff_t dStep = 4 * pixels + 36, sStep = 4 * pixels + 12;
              const auto span = [&](ptrdiff_t Step) { return static_cast<size_t>((rows - 1) * Step + 4 * pixels); };
              TBlock source(static_cast<size_t>(offset) / 2, span(sStep)),
                  want(static_cast<size_t>(offset), span(dStep)), have(static_cast<size_t>(offset), span(dStep));
              fill(source.Data, span(sStep), sprite);
              fill(want.Data, span(dStep), sprite);
              std::memcpy(have.Data, want.Data, span(dStep));
              const auto run = [&](const TRowKernels& K, uint8_t* D) {
                if (upward)
                  K.AlphaOverRows(D + (rows - 1) * dStep, -dStep, source.Data + (rows - 1) * sStep, -sStep, pixels,
                                  rows, alpha);
                else
                  K.AlphaOverRows(D, dStep, source.Data, sStep, pixels, rows, alpha);
              };
              run(*Sets[0], want.Data);
              run(*Sets[set], have.Data);
              ASSERT_EQ(have.Bytes(), want.Bytes())
                  << Sets[set]->Name << " " << pixels << " pixels at offset " << offset << ", alpha " << alpha
                  << (upward ? " upward" : "") << (sprite ? " sprite" : " random");
            }
}

TEST_F(RowKernels, FillsMatchThePlainForm) {
  for (int32_t channels : {3, 4}) {
    const TPattern pattern = MakePattern(0x80C0FF40u, channels);
    // Whole pixels of either size: the byte count need not be a multiple of four.
    const auto bytes = [channels](int32_t N) { return channels * N; };
    Compare("Store",
            [&](const TRowKernels& K, uint8_t* D, const uint8_t*, int32_t N) { K.Store(D, bytes(N), pattern); });
    Compare("AddSaturate",
            [&](const TRowKernels& K, uint8_t* D, const uint8_t*, int32_t N) { K.AddSaturate(D, bytes(N), pattern); });
    Compare("SubSaturate",
            [&](const TRowKernels& K, uint8_t* D, const uint8_t*, int32_t N) { K.SubSaturate(D, bytes(N), pattern); });
    Compare("Or", [&](const TRowKernels& K, uint8_t* D, const uint8_t*, int32_t N) { K.Or(D, bytes(N), pattern); });
    for (int32_t channel : {-1, 1})
      for (int32_t alpha : {1, 77, 255}) {
        const TBlendPattern blend = MakeBlendPattern(0x80C0FF40u, channels, alpha, channel);
        Compare("Blend",
                [&](const TRowKernels& K, uint8_t* D, const uint8_t*, int32_t N) { K.Blend(D, bytes(N), blend); });
      }
  }
  Compare("StoreWords", [](const TRowKernels& K, uint8_t* D, const uint8_t*, int32_t N) {
    uint32_t words[100];
    K.StoreWords(words, N, 0xFF102030u);
    std::memcpy(D, words, 4 * static_cast<size_t>(N));
  });
  for (uint32_t m : {0u, 1u, 200u, 256u, 300u, 70000u})
    Compare("Scale", [&](const TRowKernels& K, uint8_t* D, const uint8_t*, int32_t N) { K.Scale(D, 4 * N, m); });
}

// The vector forms divide by 255 with shifts; the plain form with a division.
TEST(RowArithmetic, ConstantBlendRoundsAsTheFormula) {
  std::vector<uint8_t> s(256 * 256), d(256 * 256);
  for (size_t i = 0; i < s.size(); ++i) {
    s[i] = static_cast<uint8_t>(i >> 8);
    d[i] = static_cast<uint8_t>(i);
  }
  for (int32_t a : {0, 1, 127, 128, 254, 255}) {
    std::vector<uint8_t> out = d;
    ConstantBlend(out.data(), s.data(), static_cast<int32_t>(out.size()), a);
    for (size_t i = 0; i < out.size(); ++i)
      ASSERT_EQ(out[i], (s[i] * a + d[i] * (255 - a) + 127) / 255)
          << "s " << int{s[i]} << " d " << int{d[i]} << " a " << a;
  }
}

}  // namespace
