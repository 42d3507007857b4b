// The library's exports: font objects cached by file and parameter block.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "fontlib/Layout.h"

namespace fontlib {

namespace {

// Hands out reference-counted font objects, one per distinct pair of file name and parameter
// block. Acquiring a known pair adds a reference, while an unknown one builds a font; the release
// that drops the last reference removes the map entry and frees the object. One mutex guards the
// counts and the map. Layout and metric calls go straight to the font without it, so the caller
// must hold a reference while they run.
struct TCachedFont;

struct TKey {
  std::string FileName;
  TFontParams Params;
  bool operator<(const TKey& Other) const {
    if (FileName != Other.FileName) return FileName < Other.FileName;
    // The 36 bytes have no padding, so comparing them raw is well defined, and the order stays
    // strict even for NaN. It also means that 0.0 and -0.0 give separate fonts.
    return std::memcmp(&Params, &Other.Params, sizeof Params) < 0;
  }
};

std::mutex CacheLock;
// Never destroyed: a plug-in that holds fonts from its start may release them when it is
// unloaded at exit, after the static objects of this library are gone.
std::map<TKey, TCachedFont*>& Cache() {
  static auto* cache = new std::map<TKey, TCachedFont*>;
  return *cache;
}

// The object handed out: the entry table first, then the font.
struct TCachedFont {
  TFontObject Object;
  int References = 1;
  TKey Key;
  std::unique_ptr<TFont> Font;
};

// Holds only while Object is the first member, so that both share one address.
TCachedFont* Of(TFontObject* Self) { return reinterpret_cast<TCachedFont*>(Self); }

void QF_CALL Release(TFontObject* Self) {
  if (!Self) return;
  std::lock_guard<std::mutex> guard(CacheLock);
  TCachedFont* font = Of(Self);
  if (--font->References > 0) return;
  // Must precede the delete, since the key is read from the font itself.
  Cache().erase(font->Key);
  delete font;
}

void QF_CALL AddRef(TFontObject* Self) {
  std::lock_guard<std::mutex> guard(CacheLock);
  if (Self) ++Of(Self)->References;
}

int32_t QF_CALL FaceLoaded(TFontObject* Self) { return Self && Of(Self)->Font->FaceLoaded() ? 1 : 0; }

void QF_CALL Layout(TFontObject* Self, TLayoutRequest* Request) {
  if (Self && Request) Of(Self)->Font->Layout(*Request);
}

void QF_CALL GetMetrics(TFontObject* Self, float* Values) {
  if (!Self || !Values) return;
  const auto& metrics = Of(Self)->Font->Metrics();
  std::memcpy(Values, metrics.data(), sizeof(float) * metrics.size());
}

const TFontObjectEntries FontEntries = {Release, AddRef, FaceLoaded, Layout, GetMetrics};

}  // namespace

}  // namespace fontlib

using namespace fontlib;

extern "C" {

__attribute__((visibility("default"))) TFontObject* QF_CALL FontCache_AcquireFont(const char* FileName,
                                                                                  const TFontParams* Params) {
  TKey key{FileName ? FileName : "", Params ? *Params : TFontParams{}};
  // The key comparison covers this word too, so a caller's leftover value would split equal fonts.
  key.Params.Reserved = 0;
  std::lock_guard<std::mutex> guard(CacheLock);
  auto found = Cache().find(key);
  if (found != Cache().end()) {
    ++found->second->References;
    return &found->second->Object;
  }
  // Built under the lock, so two callers cannot create the same pair twice.
  auto* font = new TCachedFont{{&FontEntries}, 1, key, std::make_unique<TFont>(key.FileName, key.Params)};
  Cache()[key] = font;
  return &font->Object;
}

// Objects live while referenced: nothing is held beyond them.
__attribute__((visibility("default"))) void QF_CALL FontCache_CleanUp() {}

__attribute__((visibility("default"))) int32_t QF_CALL FontCache_GetStats() {
  std::lock_guard<std::mutex> guard(CacheLock);
  return static_cast<int32_t>(Cache().size());
}

}  // extern "C"
