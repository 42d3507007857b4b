// The process-wide cache of artwork scaled to a display density.
#include <vector>

#include "graphics/DIBmp.h"
#include "windows/QuickDispMetrics.h"

namespace graphics {

namespace {

// Holds one scaled copy per combination of source pointer, density and flags: a lookup hands back
// the stored copy or makes and appends a new one. The list owns the copies, so a pointer it
// returned must not be used once the cache has been emptied.
struct TScaledEntry {
  TDIB* Source;
  int32_t PPI;
  uint32_t Flags;
  TDIB* Scaled;
};

std::vector<TScaledEntry>& Entries() {
  static std::vector<TScaledEntry> entries;
  return entries;
}

}  // namespace

TDIB* ScaledBitmap(TDIB* Source, int32_t PPI, uint32_t Flags) {
  if (!Source) return nullptr;
  for (const TScaledEntry& e : Entries())
    if (e.Source == Source && e.PPI == PPI && e.Flags == Flags) return e.Scaled;
  auto* scaled = new TDIB(Source, true);
  scaled->PPI = Source->PPI;
  scaled->SetPPI(PPI, Flags);
  Entries().push_back({Source, PPI, Flags, scaled});
  return scaled;
}

void EmptyScaledBitmapCache() {
  for (const TScaledEntry& e : Entries()) delete e.Scaled;
  Entries().clear();
}

namespace {
// Scaled copies go when the display services change the scaling.
const bool Linked = (windows::GraphicsLink.EmptyScaledBitmaps = EmptyScaledBitmapCache, true);
}  // namespace

int32_t ScaledBitmapCount() { return static_cast<int32_t>(Entries().size()); }

}  // namespace graphics
