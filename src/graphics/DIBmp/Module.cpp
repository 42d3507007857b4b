// Module state: coverage curves, gamma table, the empty image, the palette cache, the
// scratch-surface pool and the registration with the picture class.
#include <climits>
#include <cmath>

#include "graphics/DIBmp.h"
#include "graphics/DIBmp/Internal.h"
#include "graphics/Primitives.h"
#include "graphics/QuickLists.h"
#include "vcl/Graphics.h"

namespace graphics {

const char* const SDIBInvalid = "DIB is invalid";
const char* const SCannotMake = "%s cannot be made";

int32_t CoverageCurves[4][257];
float GammaTable[257];
float GammaInverse = 1.0f / 1.4f;

namespace {

// Scratch surfaces remember which kind they were lent as: memory surfaces give their
// pixels back on release.
class TScratchDIB : public TDIB {
 public:
  explicit TScratchDIB(bool AMemoryKind) : MemoryKind(AMemoryKind) {}
  bool MemoryKind;
};

TDIBSharedImage* Empty = nullptr;
TPaletteManager* PaletteManager = nullptr;
TQuickListOf<TScratchDIB>* ScratchList = nullptr;

constexpr int32_t kFree = INT_MAX;  // ClipRect.Left of a surface in the pool

void BuildCurves() {
  static const double exponents[4] = {1.0, 5.0 / 6.0, 2.0 / 3.0, 0.5};
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j <= 256; ++j)
      CoverageCurves[k][j] = static_cast<int32_t>(std::nearbyint(std::pow(j / 256.0, exponents[k]) * 256.0));
  for (int i = 0; i <= 256; ++i) GammaTable[i] = static_cast<float>(255.0 * std::pow(i / 255.0, 1.4));
  GammaInverse = static_cast<float>(1.0 / 1.4);
}

struct TDefaultColors {
  os::RGBQUAD Mono[2];
  os::RGBQUAD Vga[16];
  os::RGBQUAD Cube[256];
};

const TDefaultColors& Defaults() {
  static const TDefaultColors colors = [] {
    TDefaultColors c{};
    c.Mono[1] = {255, 255, 255, 0};
    // The 16 colours of the standard VGA palette, as blue, green, red.
    static const uint8_t vga[16][3] = {{0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
                                       {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
                                       {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                       {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (int i = 0; i < 16; ++i) c.Vga[i] = {vga[i][0], vga[i][1], vga[i][2], 0};
    // 6 × 6 × 6 colour cube, then a ramp of 40 greys.
    int n = 0;
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          c.Cube[n++] = {static_cast<uint8_t>(b * 51), static_cast<uint8_t>(g * 51), static_cast<uint8_t>(r * 51), 0};
    for (int i = 0; i < 40; ++i) {
      const auto v = static_cast<uint8_t>((i * 255 + 20) / 39);
      c.Cube[n++] = {v, v, v, 0};
    }
    return c;
  }();
  return colors;
}

}  // namespace

namespace detail {

const os::RGBQUAD* DefaultColors(int32_t BitCount) {
  switch (BitCount) {
    case 1: return Defaults().Mono;
    case 4: return Defaults().Vga;
    case 8: return Defaults().Cube;
    default: return nullptr;
  }
}

TDIBSharedImage* EmptyImage() {
  if (!Empty) {
    Empty = new TDIBSharedImage;
    Empty->Reference();  // the module's own
  }
  return Empty;
}

}  // namespace detail

os::HPALETTE AcquirePalette(const os::RGBQUAD* Colors, int32_t Count) {
  if (!PaletteManager) PaletteManager = new TPaletteManager;
  return PaletteManager->Acquire(Colors, Count);
}

void ReleasePalette(os::HPALETTE Palette) {
  if (PaletteManager) PaletteManager->Release(Palette);
}

int32_t PaletteCacheCount() { return PaletteManager ? PaletteManager->Count() : 0; }

// ---- scratch surfaces

TDIB* AcquireTempDIB(int32_t Width, int32_t Height, bool MemoryOnly) {
  Width = std::max(Width, 1);
  Height = std::max(Height, 1);
  if (!ScratchList) ScratchList = new TQuickListOf<TScratchDIB>;
  TScratchDIB* found = nullptr;
  for (int32_t i = 0; i < ScratchList->Count && !found; ++i) {
    TScratchDIB* dib = (*ScratchList)[i];
    // A GDI surface serves either request, a memory surface only a memory request.
    if (dib->ClipRect.Left == kFree && (MemoryOnly || !dib->MemoryKind)) found = dib;
  }
  if (!found) {
    found = new TScratchDIB(MemoryOnly);
    ScratchList->Add(found);
  }
  // A lent surface starts as a new one: the free marker goes before the origin moves
  // back (it must not be shifted), and what the last borrower set does not stay.
  found->ClipRect = {};
  if (found->OriginX || found->OriginY) found->MoveOrigin(-found->OriginX, -found->OriginY);
  found->PlotChannel = 0;
  found->SetPlotMode(0);
  found->ClearPatternOrigin();
  if (found->GetEmpty() || found->BitCount != 32 || found->Width < Width || found->Height < Height) {
    // Reallocated at exactly the requested size, of the surface's own kind.
    TDIB fresh(Width, Height, 32, found->MemoryKind);
    found->Assign(&fresh);
  }
  found->ClipRect = {0, 0, Width, Height};
  return found;
}

void ReleaseTempDIB(TDIB* DIB) {
  if (!DIB || !ScratchList) return;
  const int32_t index = ScratchList->TQuickList::IndexOf(DIB);  // any surface may come back: only the pool's count
  if (index < 0) return;
  TScratchDIB* dib = (*ScratchList)[index];
  if (dib->MemoryKind) dib->Clear();
  dib->ClipRect.Left = kFree;
}

int32_t TempDIBCount() { return ScratchList ? ScratchList->Count : 0; }

// ---- start-up and shutdown

void StartDIBmp() {
  BuildCurves();
  detail::EmptyImage();
  if (!PaletteManager) PaletteManager = new TPaletteManager;
  if (!ScratchList) ScratchList = new TQuickListOf<TScratchDIB>;
  FindVectorFactory();
  vcl::TPicture::RegisterClipboardFormat(os::CF_DIB, &TDIBmp::ClassInfo);
  vcl::TPicture::RegisterFileFormat("dib", "Device Independent Bitmap", &TDIBmp::ClassInfo);
}

void EndDIBmp() {
  EmptyScaledBitmapCache();
  VectorFactory = nullptr;
  vcl::TPicture::UnregisterGraphicClass(&TDIBmp::ClassInfo);
  if (ScratchList) {
    for (int32_t i = 0; i < ScratchList->Count; ++i) delete (*ScratchList)[i];
    delete ScratchList;
    ScratchList = nullptr;
  }
  if (Empty) {
    Empty->Release();
    Empty = nullptr;
  }
  delete PaletteManager;
  PaletteManager = nullptr;
}

}  // namespace graphics
