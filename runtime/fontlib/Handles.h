#pragma once
// Owning wrappers for the FreeType, HarfBuzz and fontconfig handles: each frees itself.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <hb.h>

#include <memory>

namespace fontlib {

template <class T, auto Free>
struct THandleFree {
  void operator()(T* Handle) const { Free(Handle); }
};
template <class T, auto Free>
using THandle = std::unique_ptr<T, THandleFree<T, Free>>;

using TFTLibrary = THandle<FT_LibraryRec_, FT_Done_FreeType>;
using TFTFace = THandle<FT_FaceRec_, FT_Done_Face>;
using THBFont = THandle<hb_font_t, hb_font_destroy>;
using THBBuffer = THandle<hb_buffer_t, hb_buffer_destroy>;
using TFcPattern = THandle<FcPattern, FcPatternDestroy>;

}  // namespace fontlib
