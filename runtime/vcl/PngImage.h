#pragma once
// The PNG image class: a graphic read from and written to PNG files, held as a 32-bit
// bitmap with premultiplied alpha.
#include <cstdint>

#include "vcl/Graphics.h"

namespace vcl {

class TPngImage : public TGraphic {
 public:
  TPngImage() = default;

  bool GetEmpty() override { return FBitmap.Empty(); }
  int32_t GetWidth() override { return FBitmap.Width(); }
  int32_t GetHeight() override { return FBitmap.Height(); }
  void SetWidth(int32_t Value) override { FBitmap.SetWidth(Value); }
  void SetHeight(int32_t Value) override { FBitmap.SetHeight(Value); }
  void Assign(TPersistent* Source) override;
  // 0xAARRGGBB, premultiplied.
  uint32_t* ScanLine(int32_t Row) const { return FBitmap.ScanLine(Row); }
  TBitmap* Bitmap() { return &FBitmap; }

  // Any PNG (palette, grey, 16-bit, with or without alpha); EInvalidGraphic when it is not one.
  void LoadFromStream(TStream* Stream) override;
  // An 8-bit RGBA PNG.
  void SaveToStream(TStream* Stream) override;
  void LoadFromClipboardFormat(uint32_t Format, os::HGLOBAL Data, os::HPALETTE Palette) override;
  void SaveToClipboardFormat(uint32_t& Format, os::HGLOBAL& Data, os::HPALETTE& Palette) override;
  TGraphicClass ClassType() const override;

 protected:
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

 private:
  TBitmap FBitmap;
};

}  // namespace vcl
