#pragma once
// The 32-bit surface every control, form and menu paints into, with the shared image
// behind it, image strips, the scratch-surface pool, the palette cache and BMP, PNG and
// TGA files. Pixels are 0xAARRGGBB words (bytes B, G, R, A), premultiplied, rows top-down.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "os/Clipboard.h"
#include "os/Gdi.h"
#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/Streams.h"
#include "vcl/Types.h"

namespace windows {
class TDispMetrics;
}  // namespace windows

namespace agg {
class TVectorEngine;
}

namespace graphics {

struct TShapeOutline;

using vcl::TRect;

struct TFloatRect {
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;
};

// Bit fields of 16-bit pixels (and the 8-8-8 layout of the others): red highest.
struct TPixelFormat {
  uint32_t RMask = 0, GMask = 0, BMask = 0;
  uint8_t RShift = 0, GShift = 0, BShift = 0;
  uint8_t RBitCount = 0, GBitCount = 0, BBitCount = 0;
  friend bool operator==(const TPixelFormat&, const TPixelFormat&) = default;
};

TPixelFormat PixelFormatFromBits(int32_t RBits, int32_t GBits, int32_t BBits);
// The format named by the numbers of set bits of three masks.
TPixelFormat PixelFormatFromMasks(uint32_t RMask, uint32_t GMask, uint32_t BMask);

enum TDIBmpDrawMode : uint8_t { dmNormal, dmTransparent, dmBlend, dmAlphaBlend };

// Flags of SetClipRect, IntersectClipRect and MoveOrigin.
constexpr uint32_t CF_UpdateVector = 1;  // MoveOrigin: also re-apply the origin to the vector engine
// Flags of the gradient tables.
constexpr uint32_t GF_Reverse = 1;  // the table runs from the last colour to the first
constexpr uint32_t GF_Mirror = 2;   // the table runs there and back
// Flags of AASector.
constexpr uint32_t SF_Clockwise = 1;  // angles run clockwise on screen
constexpr uint32_t SF_Tail = 16;      // the alpha grows along the sweep
// Flags of SetPPI.
constexpr uint32_t PPI_Nearest = 1;     // nearest neighbour
constexpr uint32_t PPI_NoSuper = 2;     // no super-sampling when shrinking
constexpr uint32_t PPI_KeepFactor = 4;  // resample by the density factor, not by the rounded size

// Interpolations of Resize (the signal library's numbers).
constexpr int32_t RS_Nearest = 1, RS_Linear = 2, RS_Cubic = 6, RS_Super = 8, RS_Lanczos = 16;

// 257-entry curves of coverage (index 0..256 → 0..256), p = 1, 5/6, 2/3 and 1/2.
extern int32_t CoverageCurves[4][257];
// Entry i = 255 × (i / 255) ^ 1.4, and the exponent's inverse beside it.
extern float GammaTable[257];
extern float GammaInverse;

extern const char* const SDIBInvalid;  // "DIB is invalid"
extern const char* const SCannotMake;  // "%s cannot be made"

class TDIBSharedImage : public vcl::TSharedImage {
 public:
  TDIBSharedImage() = default;

  int32_t BitCount = 0;
  os::BITMAPINFO* BitmapInfo = nullptr;
  int32_t BitmapInfoSize = 0;
  os::RGBQUAD ColorTable[256] = {};
  int32_t ColorTableOffset = 0;
  os::HDC DC = 0;
  os::HBITMAP Handle = 0;
  os::HGDIOBJ OldBitmap = 0;
  os::HPALETTE Palette = 0;
  int32_t PaletteCount = 0;
  uint8_t* Bits = nullptr;
  TPixelFormat PixelFormat;
  int32_t Size = 0;
  int32_t WidthBytes = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  bool PaletteChanged = false;
  bool Compressed = false;
  bool MemoryImage = false;

  // Builds the pixel store (raises when it cannot be made; the caller releases this image).
  // Colors may be null. External bits are used as they are and never freed.
  void NewImage(int32_t AWidth, int32_t AHeight, int32_t ABitCount, const TPixelFormat& Format,
                const os::RGBQUAD* Colors, int32_t ColorCount, bool AMemoryImage, void* ExternalBits = nullptr,
                int32_t ExternalWidthBytes = 0);
  // Holds RLE data (Compression BI_RLE8 or BI_RLE4) as read from a file; decoded by Decompress.
  void NewCompressed(int32_t AWidth, int32_t AHeight, int32_t ABitCount, uint32_t Compression,
                     const os::RGBQUAD* Colors, int32_t ColorCount, const uint8_t* Data, int32_t DataSize);
  // This new image receives Source's pixels (decoded when Source is compressed).
  void CopyPixelsFrom(TDIBSharedImage* Source);
  // The palette of the colour table from the palette cache, made on demand (0 above 8 bits).
  os::HPALETTE GetPalette();

 protected:
  ~TDIBSharedImage() override;
  void FreeHandle() override;

 private:
  void MakeInfo(int32_t Compression);
  void FreeStore();
  uint8_t* FMemory = nullptr;  // memory images and compressed data
  uint8_t* FInfo = nullptr;
};

class TDIB : public vcl::TGraphic {
 public:
  using TGetPixelProc = uint32_t (TDIB::*)(int32_t X, int32_t Y);
  using TPlotProc = void (TDIB::*)(int32_t X, int32_t Y, uint32_t Color);
  using TBlendProc = void (TDIB::*)(int32_t X, int32_t Y, uint32_t Color, int32_t Alpha);

  static const vcl::TGraphicClassInfo ClassInfo;

  TDIB();                                                                     // Create
  TDIB(int32_t AWidth, int32_t AHeight, int32_t ABitCount, bool MemoryOnly);  // CreateSize
  TDIB(TDIB* Source, bool CopyPixels);                                        // CreateCopy
  // A surface over memory owned by the caller; drawing writes that memory.
  static TDIB* CreateExternal(void* ABits, int32_t AWidth, int32_t AHeight, int32_t AWidthBytes, int32_t ABitCount);
  ~TDIB() override;

  // Fields, as the drawing code reads them.
  TDIBSharedImage* Image = nullptr;
  uint8_t* Bits = nullptr;               // the pixel at the drawing origin (null while compressed or empty)
  agg::TVectorEngine* Vector = nullptr;  // the vector engine, made by GetVector
  vcl::TCanvas* Canvas = nullptr;
  int32_t OriginX = 0;
  int32_t OriginY = 0;
  int32_t BitCount = 0;
  int32_t BytesPerPixel = 0;
  int32_t WidthBytes = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  const TPixelFormat* ImageFormat = nullptr;
  TPixelFormat PixelFormat;
  int32_t PPI = 96;
  uint8_t PlotMode = 0;
  int32_t PlotChannel = 0;
  bool PremultiplyOnLoad = true;
  uint8_t PatternOriginX = 0;
  uint8_t PatternOriginY = 0;
  TRect ClipRect;
  // The display metrics it is painted for, set by the painter for the time of a paint: the
  // vector engine draws its curves as finely as their true PPI asks.
  const windows::TDispMetrics* Metrics = nullptr;
  os::BITMAPINFO* BitmapInfo = nullptr;
  os::RGBQUAD* ColorTableBits = nullptr;
  int32_t CropLeft = 0;
  int32_t CropTop = 0;
  bool External = false;
  void* ExternalBits = nullptr;
  TGetPixelProc GetPixelProc = nullptr;
  TPlotProc PlotProc = nullptr;
  TBlendProc BlendProc = nullptr;

  // Geometry, sharing and kinds.
  void SetSize(int32_t AWidth, int32_t AHeight, int32_t ABitCount);
  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;
  void SetBitCount(int32_t Value);
  void Clear();
  void Assign(vcl::TPersistent* Source) override;
  void Unshare(bool MemoryOnly);
  void ToGDIImage();
  void ToMemoryImage();
  os::HDC GetDC() const { return Image->DC; }
  uint8_t* GetBits();
  uint8_t* GetScanLine(int32_t Y);
  uint8_t* PixelPtr(int32_t X, int32_t Y) const {
    const ptrdiff_t offset =
        static_cast<ptrdiff_t>(Y + OriginY) * WidthBytes + static_cast<ptrdiff_t>(X + OriginX) * BytesPerPixel;
    return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(Image->Bits) + static_cast<uintptr_t>(offset));
  }
  uint8_t* RowPtr(int32_t Y) const { return PixelPtr(0, Y); }
  uint32_t GetPixel(int32_t X, int32_t Y);
  void SetPixel(int32_t X, int32_t Y, uint32_t Color);
  void PlotPixel(int32_t X, int32_t Y, uint32_t Color);
  // Before pixels are written directly: a shared or compressed image gets a copy of its own.
  void BeginWrite();

  bool GetEmpty() override;
  int32_t GetWidth() override { return Width; }
  int32_t GetHeight() override { return Height; }
  os::HPALETTE GetPalette() override;
  void SetPalette(os::HPALETTE Value) override;
  vcl::TGraphicClass ClassType() const override { return &ClassInfo; }

  // Origin and clip; rectangles are in origin coordinates. The clip rectangle never
  // reaches outside the image.
  void SetClipRect(const TRect& R, uint32_t Flags = 0);
  TRect GetClipRect() const { return ClipRect; }
  bool IntersectClipRect(const TRect& R, uint32_t Flags = 0);
  void ResetClipRect();
  bool ClipToRect(TRect& R) const;
  bool ClipOverlaps(const TRect& R) const;
  bool ClipIsEmpty() const { return ClipRect.IsEmpty(); }
  void MoveOrigin(int32_t DX, int32_t DY, uint32_t Flags = 0);
  void SetPlotMode(uint8_t Mode);
  void SetPatternOrigin(int32_t X, int32_t Y);
  void ClearPatternOrigin() { PatternOriginX = PatternOriginY = 0; }
  // The whole image in origin coordinates.
  TRect ImageRect() const { return {-OriginX, -OriginY, Width - OriginX, Height - OriginY}; }

  // Blits from this surface; SrcRect in this surface's coordinates, (X, Y) in the target's.
  void CopyTo(TDIB* Target, int32_t X, int32_t Y, const TRect& SrcRect);
  void DrawTo(os::HDC DC, int32_t X, int32_t Y, const TRect& SrcRect);
  void AlphaDrawTo(TDIB* Target, int32_t X, int32_t Y, const TRect& SrcRect, int32_t Alpha = 256);
  void BlendTo(TDIB* Target, int32_t X, int32_t Y, const TRect& SrcRect, int32_t Alpha);

  // Fills and pixel effects.
  void FillRect(const TRect& R, uint32_t Color, int32_t Alpha = 256);
  void FrameRect(const TRect& R, uint32_t Color, int32_t Alpha = 256, int32_t FrameWidth = 1);
  void Frame3D(const TRect& R, uint32_t TopLeftColor, uint32_t BottomRightColor, int32_t Alpha = 256);
  void FillFramed(const TRect& R, uint32_t FrameColor, uint32_t FillColor, int32_t Alpha = 256, int32_t FrameWidth = 1);
  void FillRectF(const TFloatRect& R, uint32_t Color, int32_t Alpha = 256, int32_t Curve = 0);
  void PatternFill(const TRect& R, uint32_t Color1, uint32_t Color2, uint32_t Color3, int32_t Kind);
  void SetOpaque(const TRect& R);
  void Premultiply(const TRect& R);
  void Brightness(const TRect& R, float Factor);
  void BoxBlur(const TRect& R, vcl::TPoint MaskSize, vcl::TPoint Anchor);
  // Margins: Left, Top, Right and Bottom are the amounts added on each side.
  void Extend(const TRect& Margins, int32_t Mode, uint32_t Color);
  void AutoCrop();
  // Resamples SrcRect of this surface into TargetRect of Target (ScaleX, ScaleY 0: from the sizes).
  void Resize(TDIB* Target, const TRect& TargetRect, int32_t Interpolation, const TRect& SrcRect, double ScaleY = 0,
              double ScaleX = 0);
  void SetPPI(int32_t NewPPI, uint32_t Flags = 0);

  // The vector engine on this surface's pixels, made on first use (null without the
  // signal library) for Metrics, or for the main metrics on a surface no control paints; its
  // transform holds the origin, its clip box the clip rectangle.
  agg::TVectorEngine* GetVector();
  void ReleaseVector();
  void ApplyOrigin();
  void RotateAround(double CX, double CY, double Angle, double DX = 0, double DY = 0);
  void ScaleAround(double CX, double CY, double SX, double SY, double DX = 0, double DY = 0);
  // Gradient tables of the engine (Flags: GF_Reverse, GF_Mirror; Curve 0 is linear).
  void SetGradient2(uint32_t ColorA, uint32_t ColorB, float Curve, uint32_t Flags, int32_t Table);
  void SetGradient3(uint32_t ColorA, uint32_t ColorB, uint32_t ColorC, int32_t Split, float CurveA, float CurveB,
                    uint32_t Flags, int32_t Table);
  void SetGradientShade(uint32_t Color, uint32_t Flags, int32_t StartOffset, int32_t EndOffset, float Curve,
                        int32_t Table);
  void DrawRing(double CX, double CY, double Radius, double Width);
  // The outline as the engine's current path (the caller sets colours and draws it).
  void BuildOutline(const TShapeOutline& Outline);

  // Software primitives: pixel (x, y) has its centre at (x, y); drawn through BlendProc.
  // Flags bits 8..15 and 24..31 shorten the line at A and B by that × Width / 255.
  void AALine(uint32_t Color, uint32_t Flags, float XA, float YA, float XB, float YB, float Width, float Opacity);
  // A disc (Width ≤ 1) or a ring Width − 1 pixels wider inside than its edge.
  void AADisc(uint32_t Color, float CX, float CY, float Width, float Radius, float Alpha);
  void AADiscSpans(uint32_t Color, float CX, float CY, float Width, float Radius, float Alpha);
  // A ring sector from StartAngle through Sweep radians (SF_Clockwise, SF_Tail), its ends
  // softened over Feather pixels; with SF_Tail the alpha grows from TailAlpha at the start;
  // EdgeSoftness widens the radial edges by that many pixels.
  void AASector(uint32_t Color, uint32_t Flags, float CX, float CY, float InnerRadius, float OuterRadius, float Alpha,
                float Feather, float StartAngle, float Sweep, float TailAlpha, float EdgeSoftness);
  // exp(−Falloff × (d / Radius)²), brought to 0 at Radius.
  void Glow(uint32_t Color, float CX, float CY, float Radius, float Falloff, float Alpha);
  void DitheredGlow(uint32_t Color, float CX, float CY, float Radius, float Falloff, float Alpha);
  // Alpha from InnerAlpha inside InnerRadius to OuterAlpha at OuterRadius, nothing beyond.
  void RadialFill(uint32_t Color, float CX, float CY, float InnerRadius, float OuterRadius, float InnerAlpha,
                  float OuterAlpha);

  // Files, streams and clipboard.
  void LoadFromFile(const vcl::String& FileName) override;
  void SaveToFile(const vcl::String& FileName) override;
  void LoadFromStream(vcl::TStream* Stream) override;
  void SaveToStream(vcl::TStream* Stream) override;
  void LoadFromClipboardFormat(uint32_t Format, os::HGLOBAL Data, os::HPALETTE APalette) override;
  void SaveToClipboardFormat(uint32_t& Format, os::HGLOBAL& Data, os::HPALETTE& APalette) override;
  void LoadPNG(vcl::TStream* Stream);
  void SavePNG(vcl::TStream* Stream, bool Uncompressed = false);
  void LoadTGA(vcl::TStream* Stream);
  void ReadData(vcl::TStream* Stream) override;
  void WriteData(vcl::TStream* Stream) override;

 protected:
  void AssignTo(vcl::TPersistent* Dest) override;
  void DefineProperties(vcl::TFiler* Filer) override;

  // Replaces the image (taking the reference the caller holds), copies its geometry,
  // re-applies the plot mode and resets the clip rectangle.
  void SetImage(TDIBSharedImage* NewImage);
  TDIBSharedImage* MakeImage(int32_t AWidth, int32_t AHeight, int32_t ABitCount, bool MemoryOnly) const;
  void SetImageChanged(TDIBSharedImage* NewImage);

 private:
  friend struct TDIBAccess;
  void CopyImageFields();
  void ReattachVector();
  void SyncVectorClip();
  void RecomputeBits();
  // Decodes a compressed image before its pixels are read.
  void Decode() {
    if (Image->Compressed) Unshare(true);
  }
  bool ClipBlit(TDIB* Target, int32_t& X, int32_t& Y, TRect& Src);
  void FillBand(const TRect& R, uint32_t Color, int32_t Alpha);

  uint32_t GetPixelNone(int32_t, int32_t);
  uint32_t GetPixel24(int32_t X, int32_t Y);
  uint32_t GetPixel32(int32_t X, int32_t Y);
  template <int Bytes, int Mode>
  void PlotAt(int32_t X, int32_t Y, uint32_t Color);
  template <int Bytes, int Mode>
  void BlendAt(int32_t X, int32_t Y, uint32_t Color, int32_t Alpha);
  void PlotNone(int32_t, int32_t, uint32_t) {}
  void BlendNone(int32_t, int32_t, uint32_t, int32_t) {}
};

class TDIBmp : public TDIB {
 public:
  static const vcl::TGraphicClassInfo ClassInfo;

  TDIBmp() = default;
  TDIBmp(int32_t AWidth, int32_t AHeight, int32_t ABitCount, bool MemoryOnly)
      : TDIB(AWidth, AHeight, ABitCount, MemoryOnly) {}
  TDIBmp(TDIBmp* Source, bool CopyPixels);

  int32_t ILCount = 1;  // equal-width cells; 0 or less: cells −ILCount pixels wide
  TDIBmpDrawMode DrawMode = dmNormal;

  void Assign(vcl::TPersistent* Source) override;
  vcl::TGraphicClass ClassType() const override { return &ClassInfo; }

  int32_t CellCount() const;
  TRect CellRect(int32_t Index) const;
  void DrawCell(TDIB* Target, int32_t X, int32_t Y, const TRect& Cell);
  void DrawCell(TDIB* Target, int32_t X, int32_t Y, int32_t Index) { DrawCell(Target, X, Y, CellRect(Index)); }
};

// Owns one glyph strip and follows its cell size.
class TDIBmpList : public vcl::TComponent {
 public:
  explicit TDIBmpList(vcl::TComponent* AOwner);
  ~TDIBmpList() override;

  TDIBmp* Glyph() const { return FGlyph; }
  void SetGlyph(TDIBmp* Value);  // copies
  int32_t DefaultWidth = 0;
  int32_t DefaultHeight = 0;
  void SetPPI(int32_t NewPPI, uint32_t Flags = 0);

 private:
  void GlyphChanged();
  TDIBmp* FGlyph;
};

// A movable global memory block read as a stream: locked while the stream lives, never freed by it.
class TGlobalMemoryStream : public vcl::TCustomMemoryStream {
 public:
  explicit TGlobalMemoryStream(os::HGLOBAL AHandle);
  ~TGlobalMemoryStream() override;

 private:
  os::HGLOBAL FHandle;
};

// Scratch surfaces: lent 32-bit surfaces at least Width × Height with ClipRect (0, 0, Width, Height).
TDIB* AcquireTempDIB(int32_t Width, int32_t Height, bool MemoryOnly = true);
void ReleaseTempDIB(TDIB* DIB);
int32_t TempDIBCount();  // scratch surfaces made so far

// The shared palette cache: one logical palette per distinct colour table, counted by use.
struct TPaletteItem {
  os::RGBQUAD ColorTable[256] = {};
  int32_t Count = 0;
  uint32_t Checksum = 0;  // Count plus the red, green and blue bytes of every entry
  os::HPALETTE Palette = 0;
  int32_t UseCount = 0;
};

class TPaletteManager {
 public:
  TPaletteManager() = default;
  TPaletteManager(const TPaletteManager&) = delete;
  TPaletteManager& operator=(const TPaletteManager&) = delete;
  ~TPaletteManager();

  os::HPALETTE Acquire(const os::RGBQUAD* Colors, int32_t Count);
  void Release(os::HPALETTE Palette);
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }

 private:
  std::vector<TPaletteItem*> FItems;
};

// The module's palette manager (made by the module start-up).
os::HPALETTE AcquirePalette(const os::RGBQUAD* Colors, int32_t Count);
void ReleasePalette(os::HPALETTE Palette);
int32_t PaletteCacheCount();

// Artwork scaled to a density, kept until the scaling changes: a copy of Source at PPI
// (owned by the cache; Source must outlive its entries or the cache be emptied first).
TDIB* ScaledBitmap(TDIB* Source, int32_t PPI, uint32_t Flags = 0);
void EmptyScaledBitmapCache();
int32_t ScaledBitmapCount();

// Module start-up and shutdown.
void StartDIBmp();
void EndDIBmp();

}  // namespace graphics
