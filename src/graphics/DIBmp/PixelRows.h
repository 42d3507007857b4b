#pragma once
// Row kernels of the surface: 16 bytes (four 32-bit pixels) per step with 16-bit lanes,
// the rest byte by byte. Constant colours come as a 48-byte pattern (the colour bytes
// repeated), which lines up with rows of 3-byte and of 4-byte pixels alike.
#include <cstddef>
#include <cstdint>

namespace graphics::rows {

constexpr int32_t kPatternBytes = 48;

struct TPattern {
  alignas(16) uint8_t Bytes[kPatternBytes];
};

// The colour's Channels bytes (blue, green, red[, alpha]) repeated.
TPattern MakePattern(uint32_t Color, int32_t Channels);

// d := (d × Keep[i] + Add[i]) div 256 per byte, i the byte's place in the 48-byte pattern.
struct TBlendPattern {
  alignas(16) uint16_t Keep[kPatternBytes];
  alignas(16) uint16_t Add[kPatternBytes];
};
// Every byte (Channel < 0) or only byte Channel of each pixel moves towards the colour by Alpha / 256.
TBlendPattern MakeBlendPattern(uint32_t Color, int32_t Channels, int32_t Alpha, int32_t Channel);

// The row operations in plain code and in vector forms; each form gives the plain one's
// results bit for bit, and the fastest one the processor runs is chosen on first use.
// Source and target rows do not overlap.
struct TRowKernels {
  const char* Name;
  void (*Store)(uint8_t* D, int32_t Bytes, const TPattern& P);
  void (*StoreWords)(uint32_t* D, int32_t Count, uint32_t Word);
  void (*Blend)(uint8_t* D, int32_t Bytes, const TBlendPattern& P);
  void (*AddSaturate)(uint8_t* D, int32_t Bytes, const TPattern& P);
  void (*SubSaturate)(uint8_t* D, int32_t Bytes, const TPattern& P);
  void (*Or)(uint8_t* D, int32_t Bytes, const TPattern& P);
  void (*AlphaOver)(uint8_t* D, const uint8_t* S, int32_t Pixels, int32_t Alpha);
  void (*AlphaOverRows)(uint8_t* D, ptrdiff_t DStep, const uint8_t* S, ptrdiff_t SStep, int32_t Pixels, int32_t Rows,
                        int32_t Alpha);
  void (*CrossFade)(uint8_t* D, const uint8_t* S, int32_t Bytes, int32_t K);
  void (*Scale)(uint8_t* D, int32_t Bytes, uint32_t M);
  void (*ConstantBlend)(uint8_t* D, const uint8_t* S, int32_t Bytes, int32_t Alpha);
};
constexpr int32_t MaxRowKernelSets = 3;
// Every set this processor runs, the plain one first; returns how many.
int32_t AvailableRowKernels(const TRowKernels* (&Sets)[MaxRowKernelSets]);
const TRowKernels& ChosenRowKernels();
// The AVX2 set, or null when the processor lacks it.
const TRowKernels* AVX2RowKernels();
// The SSE2 set where the processor has it, else the plain one: what the AVX2 set
// finishes rows with.
const TRowKernels& BaselineRowKernels();

// Through the chosen set.
void Store(uint8_t* D, int32_t Bytes, const TPattern& P);
void StoreWords(uint32_t* D, int32_t Count, uint32_t Word);
void Blend(uint8_t* D, int32_t Bytes, const TBlendPattern& P);
void AddSaturate(uint8_t* D, int32_t Bytes, const TPattern& P);
void SubSaturate(uint8_t* D, int32_t Bytes, const TPattern& P);
void Or(uint8_t* D, int32_t Bytes, const TPattern& P);

// Premultiplied source over target, every byte: d := s + ((d + 1) × (255 − sA)) div 256,
// after s := s × Alpha div 256 when Alpha < 256. The vector forms skip groups of
// pixels that are all transparent and store those that are all opaque.
void AlphaOver(uint8_t* D, const uint8_t* S, int32_t Pixels, int32_t Alpha);
// AlphaOver on Rows rows, each DStep and SStep bytes after the one before, in that order:
// one call for a whole rectangle.
void AlphaOverRows(uint8_t* D, ptrdiff_t DStep, const uint8_t* S, ptrdiff_t SStep, int32_t Pixels, int32_t Rows,
                   int32_t Alpha);
// d := d + ((s − d) × K) div 256, saturated, for K > 0.
void CrossFade(uint8_t* D, const uint8_t* S, int32_t Bytes, int32_t K);
// d := min(255, d × M div 256).
void Scale(uint8_t* D, int32_t Bytes, uint32_t M);

// s × a + d × (255 − a) + 127, div 255, with a clamped to 0..255.
void ConstantBlend(uint8_t* D, const uint8_t* S, int32_t Bytes, int32_t Alpha);

// Plain loops standing in for the signal library's routines when it is not there.
void Premultiply(uint8_t* D, int32_t Pixels);                                          // colour × alpha / 255
void MulScaled(uint8_t* D, int32_t Bytes, const TPattern& Multiplier, int32_t Shift);  // d × m / 2^shift, rounded

}  // namespace graphics::rows
