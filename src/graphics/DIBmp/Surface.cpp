// The surface: its image, geometry, sharing, kinds, origin, clip and pixel procedures.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/DIBmp.h"
#include "graphics/DIBmp/Internal.h"
#include "os/Gdi.h"
#include "vcl/Clipbrd.h"

namespace graphics {

using namespace detail;

// Runs a drawing surface on top of a reference-counted image. Assigning one surface to another
// shares the image, and BeginWrite gives a surface its own decoded copy before a pixel is changed.
// Each change of image passes through TDIB::SetImage, which releases the old one and then
// refreshes the copied fields, the pixel pointer, the vector engine, the plot procedures and the
// clip. Strips divide such a surface into cells, and the list takes its default cell size from its
// glyph whenever that changes.
void TDIBAccess::SetImage(TDIB& D, TDIBSharedImage* Image, bool KeepClip) {
  // TDIB::SetImage resets the clip to the full image, so it is saved beforehand. It is put back
  // without being cut to size, so KeepClip suits only a new image of the same dimensions.
  const TRect clip = D.ClipRect;
  D.SetImage(Image);
  if (!KeepClip) return;
  D.ClipRect = clip;
  D.SyncVectorClip();
}

TDIB::TDIB() {
  TDIBSharedImage* empty = EmptyImage();
  // SetImage takes over a reference instead of adding one, and the empty image has other holders,
  // so one is added here.
  empty->Reference();
  PixelFormat = Format888();
  SetImage(empty);
}

// The default constructor runs first so that MakeImage finds a valid Image to read. As that
// constructor has then completed, the destructor still runs if MakeImage throws. Sides below 1
// become 1.
TDIB::TDIB(int32_t AWidth, int32_t AHeight, int32_t ABitCount, bool MemoryOnly) : TDIB() {
  SetImage(MakeImage(std::max(AWidth, 1), std::max(AHeight, 1), ABitCount, MemoryOnly));
}

namespace {

// A new image of Source's geometry, format and colours, of the kind asked for; with
// Source's pixels (decoded) when CopyPixels.
TDIBSharedImage* Duplicate(TDIBSharedImage* Source, bool MemoryImage, bool CopyPixels = true) {
  return BuildImage([&](TDIBSharedImage& image) {
    image.NewImage(Source->Width, Source->Height, Source->BitCount, Source->PixelFormat, Source->ColorTable,
                   Source->PaletteCount, MemoryImage);
    if (CopyPixels) image.CopyPixelsFrom(Source);
  });
}

}  // namespace

// The copy has an image of its own. An empty source passes on only its density and format, and
// without CopyPixels the pixels of a memory image are undefined.
TDIB::TDIB(TDIB* Source, bool CopyPixels) : TDIB() {
  PPI = Source->PPI;
  PixelFormat = Source->PixelFormat;
  if (Source->GetEmpty()) return;
  SetImage(Duplicate(Source->Image, Source->Image->MemoryImage, CopyPixels));
}

// The image only points at ABits, so the buffer must outlive each surface that shares the image.
// 16-bit pixels are taken as 5-5-5.
TDIB* TDIB::CreateExternal(void* ABits, int32_t AWidth, int32_t AHeight, int32_t AWidthBytes, int32_t ABitCount) {
  auto* dib = new TDIB;
  try {
    dib->SetImage(BuildImage([&](TDIBSharedImage& image) {
      image.NewImage(AWidth, AHeight, ABitCount, Format555(), DefaultColors(ABitCount), 256, true, ABits, AWidthBytes);
    }));
  } catch (...) {
    delete dib;
    throw;
  }
  // These marks can only be set after SetImage, which clears them while ExternalBits does not yet
  // match the new image.
  dib->External = true;
  dib->ExternalBits = ABits;
  return dib;
}

TDIB::~TDIB() {
  // The canvas comes with the controls.
  ReleaseVector();
  Image->Release();
}

namespace {

// 16-bit images take the surface's format when it fits in 16 bits, else 5-5-5.
const TPixelFormat& Format16(const TPixelFormat& F) {
  // 5-6-5 adds up to 16 and is kept; 8-8-8 adds up to 24 and falls back, as does a format with an
  // empty channel.
  const bool fits = F.RBitCount && F.GBitCount && F.BBitCount && F.RBitCount + F.GBitCount + F.BBitCount <= 16;
  return fits ? F : Format555();
}

}  // namespace

// Carries over the current colour table only when the depth stays the same, and copies no pixels.
TDIBSharedImage* TDIB::MakeImage(int32_t AWidth, int32_t AHeight, int32_t ABitCount, bool MemoryOnly) const {
  const os::RGBQUAD* colors =
      BitCount == ABitCount && Image->PaletteCount ? Image->ColorTable : DefaultColors(ABitCount);
  return BuildImage([&](TDIBSharedImage& image) {
    image.NewImage(AWidth, AHeight, ABitCount, Format16(PixelFormat), colors, 256, MemoryOnly);
  });
}

// Takes over one reference to NewImage, so a caller passing an image that has another holder must
// call Reference first, as Clear and Assign do.
void TDIB::SetImage(TDIBSharedImage* NewImage) {
  TDIBSharedImage* old = Image;
  Image = NewImage;
  if (old) old->Release();
  // The external marks last only as long as the image still uses the caller's buffer; moving to a
  // copy ends them.
  if (!ExternalBits || Image->Bits != ExternalBits) {
    External = false;
    ExternalBits = nullptr;
  }
  // This has to come before the steps below, which work from the new depth, size and row length.
  CopyImageFields();
  RecomputeBits();
  ReattachVector();
  SetPlotMode(PlotMode);
  ResetClipRect();
}

void TDIB::SetImageChanged(TDIBSharedImage* NewImage) {
  SetImage(NewImage);
  Changed(this);
}

void TDIB::CopyImageFields() {
  BitCount = Image->BitCount;
  // Comes to 0 for depths 1 and 4, so addressing by whole pixels works from 8 bits up.
  BytesPerPixel = BitCount / 8;
  WidthBytes = Image->WidthBytes;
  Width = Image->Width;
  Height = Image->Height;
  ImageFormat = &Image->PixelFormat;
  BitmapInfo = Image->BitmapInfo;
  ColorTableBits =
      BitmapInfo ? reinterpret_cast<os::RGBQUAD*>(reinterpret_cast<uint8_t*>(BitmapInfo) + Image->ColorTableOffset)
                 : nullptr;
}

// Bits is the address of the pixel at the origin, not the start of the memory, so it must be
// recomputed when the origin or the image changes. It stays null while the image is compressed.
void TDIB::RecomputeBits() { Bits = Image->Bits && !Image->Compressed ? PixelPtr(0, 0) : nullptr; }

bool TDIB::GetEmpty() { return Width == 0 || Height == 0; }

// Old pixels are not carried over, except that a call which changes nothing returns early. At 16
// bits the format counts too, so after a change of PixelFormat the same size can still lead to a
// new image.
void TDIB::SetSize(int32_t AWidth, int32_t AHeight, int32_t ABitCount) {
  if (AWidth == Width && AHeight == Height && ABitCount == BitCount &&
      (BitCount != 16 || Image->PixelFormat == Format16(PixelFormat)))
    return;
  if (AWidth < 1 || AHeight < 1) {
    Clear();
    return;
  }
  if (!ValidBitCount(ABitCount)) RaiseInvalid();
  SetImageChanged(MakeImage(AWidth, AHeight, ABitCount, Image->MemoryImage));
}

void TDIB::SetWidth(int32_t Value) { SetSize(Value, Height, GetEmpty() ? 8 : BitCount); }

void TDIB::SetHeight(int32_t Value) { SetSize(Width, Value, GetEmpty() ? 8 : BitCount); }

void TDIB::SetBitCount(int32_t Value) {
  if (Value == BitCount || GetEmpty()) return;
  if (!ValidBitCount(Value)) RaiseInvalid();
  const bool memory = Image->MemoryImage;
  // The new depth is drawn through a device context, as a canvas would.
  TDIB converted(Width, Height, Value, false);
  DrawTo(converted.GetDC(), 0, 0, ImageRect());
  // GDI drawing does not fill in the alpha byte, so the result would otherwise count as
  // transparent.
  if (Value == 32) converted.SetOpaque(converted.ImageRect());
  // The kind is restored only after drawing, since a memory image has no device context to draw
  // on.
  if (memory) converted.ToMemoryImage();
  // converted releases its own reference on leaving the scope, so this surface needs a second one.
  converted.Image->Reference();
  SetImageChanged(converted.Image);
}

void TDIB::Clear() {
  TDIBSharedImage* empty = EmptyImage();
  empty->Reference();
  SetImageChanged(empty);
}

void TDIB::Assign(vcl::TPersistent* Source) {
  if (!Source) {
    Clear();
  } else if (auto* dib = dynamic_cast<TDIB*>(Source)) {
    if (dib == this) return;
    // Only the image is shared here, no pixels are copied. PPI is set before the change is
    // announced, so handlers see the density that belongs to the new image.
    dib->Image->Reference();
    PPI = dib->PPI;
    SetImageChanged(dib->Image);
  } else if (auto* picture = dynamic_cast<vcl::TPicture*>(Source)) {
    // A picture without a graphic passes null and so clears this surface.
    Assign(picture->Graphic());
  } else if (auto* clipboard = dynamic_cast<vcl::TClipboard*>(Source); clipboard && clipboard->HasFormat(os::CF_DIB)) {
    clipboard->Open();
    try {
      LoadFromClipboardFormat(os::CF_DIB, clipboard->GetAsHandle(os::CF_DIB), 0);
    } catch (...) {
      clipboard->Close();
      throw;
    }
    clipboard->Close();
  } else {
    // Other graphics are drawn into a new image through the canvas, which comes with the controls.
    TGraphic::Assign(Source);
  }
}

void TDIB::AssignTo(vcl::TPersistent* Dest) {
  if (auto* clipboard = dynamic_cast<vcl::TClipboard*>(Dest)) {
    clipboard->Assign(this);
  } else {
    TGraphic::AssignTo(Dest);
  }
}

// Does nothing when this surface is the sole holder of an uncompressed image of the kind asked
// for. When a copy is made, a GDI image stays one even if MemoryOnly is set, while a memory image
// becomes a GDI image if it is not. The clip is kept.
void TDIB::Unshare(bool MemoryOnly) {
  if (GetEmpty()) return;
  if (Image->RefCount() == 1 && !Image->Compressed && Image->MemoryImage == MemoryOnly) return;
  TDIBAccess::SetImage(*this, Duplicate(Image, Image->MemoryImage && MemoryOnly), true);
}

void TDIB::ToGDIImage() {
  // Compressed images count as memory images, so they are decoded here as well.
  if (!GetEmpty() && Image->MemoryImage) TDIBAccess::SetImage(*this, Duplicate(Image, false), true);
}

void TDIB::ToMemoryImage() {
  if (!GetEmpty() && (!Image->MemoryImage || Image->Compressed))
    TDIBAccess::SetImage(*this, Duplicate(Image, true), true);
}

// Call this before taking a pixel address, because a private copy lives in other memory. An
// external surface is written in place even when its image is shared, so the changes reach the
// caller's buffer.
void TDIB::BeginWrite() {
  if (!External && (Image->RefCount() > 1 || Image->Compressed)) Unshare(Image->MemoryImage);
}

uint8_t* TDIB::GetBits() {
  Decode();
  // Waits for batched GDI drawing, so that the caller reads finished pixels through the pointer.
  if (!Image->MemoryImage) os::GdiFlush();
  return Bits;
}

uint8_t* TDIB::GetScanLine(int32_t Y) {
  Decode();
  if (!Image->MemoryImage) os::GdiFlush();
  return RowPtr(Y);
}

// Bounded by the image and not by the clip. Points outside give 0, which cannot be told from a
// black pixel.
uint32_t TDIB::GetPixel(int32_t X, int32_t Y) {
  Decode();
  if (!ImageRect().Contains(X, Y)) return 0;
  return (this->*GetPixelProc)(X, Y);
}

// Ignores both the clip and the plot mode, unlike PlotPixel. At 24 bits only the low three bytes
// of Color are stored.
void TDIB::SetPixel(int32_t X, int32_t Y, uint32_t Color) {
  if (!ImageRect().Contains(X, Y) || BitCount < 24) return;
  BeginWrite();
  std::memcpy(PixelPtr(X, Y), &Color, static_cast<size_t>(BytesPerPixel));
}

void TDIB::PlotPixel(int32_t X, int32_t Y, uint32_t Color) {
  // The clip is tested before BeginWrite, so a point that misses does not cost a copy of a shared
  // image.
  if (!ClipRect.Contains(X, Y)) return;
  BeginWrite();
  (this->*PlotProc)(X, Y, Color);
}

uint32_t TDIB::GetPixelNone(int32_t, int32_t) { return 0; }

uint32_t TDIB::GetPixel24(int32_t X, int32_t Y) {
  // The fourth byte is not in the image, so it has to start at 0.
  uint32_t c = 0;
  std::memcpy(&c, PixelPtr(X, Y), 3);
  return c;
}

uint32_t TDIB::GetPixel32(int32_t X, int32_t Y) {
  uint32_t c;
  std::memcpy(&c, PixelPtr(X, Y), 4);
  return c;
}

// Treats each byte of the pixel as a channel, lowest byte of Color first. Mode 0 stores, 1 adds up
// to 255 (200 + 100 gives 255), 2 subtracts down to 0, and 3 stores only the byte numbered
// PlotChannel. Nothing is checked here: the caller tests the bounds and calls BeginWrite.
template <int Bytes, int Mode>
void TDIB::PlotAt(int32_t X, int32_t Y, uint32_t Color) {
  uint8_t* p = PixelPtr(X, Y);
  for (int c = 0; c < Bytes; ++c) {
    const int v = static_cast<int>((Color >> (8 * c)) & 0xFF);
    if constexpr (Mode == 0) p[c] = static_cast<uint8_t>(v);
    if constexpr (Mode == 1) p[c] = static_cast<uint8_t>(std::min(255, p[c] + v));
    if constexpr (Mode == 2) p[c] = static_cast<uint8_t>(std::max(0, p[c] - v));
    if constexpr (Mode == 3)
      if (c == PlotChannel) p[c] = static_cast<uint8_t>(v);
  }
}

// Like PlotAt, with Color weighted by Alpha out of 256, so 256 gives the full colour without
// rounding loss. In mode 0, going from 100 to 200 with Alpha 128 gives 100 + 100 * 128 / 256 =
// 150.
template <int Bytes, int Mode>
void TDIB::BlendAt(int32_t X, int32_t Y, uint32_t Color, int32_t Alpha) {
  const int a = std::clamp(Alpha, 0, 256);
  uint8_t* p = PixelPtr(X, Y);
  for (int c = 0; c < Bytes; ++c) {
    const int v = static_cast<int>((Color >> (8 * c)) & 0xFF);
    if constexpr (Mode == 0) p[c] = static_cast<uint8_t>(p[c] + (v - p[c]) * a / 256);
    if constexpr (Mode == 1) p[c] = static_cast<uint8_t>(std::min(255, p[c] + v * a / 256));
    if constexpr (Mode == 2) p[c] = static_cast<uint8_t>(std::max(0, p[c] - v * a / 256));
    if constexpr (Mode == 3)
      if (c == PlotChannel) p[c] = static_cast<uint8_t>(p[c] + (v - p[c]) * a / 256);
  }
}

namespace {

struct TProcs {
  TDIB::TPlotProc Plot;
  TDIB::TBlendProc Blend;
};

}  // namespace

// The procedures depend on depth as well as mode, which is why SetImage calls this again with the
// current mode.
void TDIB::SetPlotMode(uint8_t Mode) {
  PlotMode = Mode;
  // Modes 4 and above plot and blend as mode 0 (only fills skip them).
  static const TProcs procs32[4] = {{&TDIB::PlotAt<4, 0>, &TDIB::BlendAt<4, 0>},
                                    {&TDIB::PlotAt<4, 1>, &TDIB::BlendAt<4, 1>},
                                    {&TDIB::PlotAt<4, 2>, &TDIB::BlendAt<4, 2>},
                                    {&TDIB::PlotAt<4, 3>, &TDIB::BlendAt<4, 3>}};
  static const TProcs procs24[4] = {{&TDIB::PlotAt<3, 0>, &TDIB::BlendAt<3, 0>},
                                    {&TDIB::PlotAt<3, 1>, &TDIB::BlendAt<3, 1>},
                                    {&TDIB::PlotAt<3, 2>, &TDIB::BlendAt<3, 2>},
                                    {&TDIB::PlotAt<3, 3>, &TDIB::BlendAt<3, 3>}};
  const int index = Mode < 4 ? Mode : 0;
  if (BitCount == 32 || BitCount == 24) {
    const TProcs& p = (BitCount == 32 ? procs32 : procs24)[index];
    GetPixelProc = BitCount == 32 ? &TDIB::GetPixel32 : &TDIB::GetPixel24;
    PlotProc = p.Plot;
    BlendProc = p.Blend;
  } else {
    // Surfaces of fewer bits are not drawn on pixel by pixel.
    GetPixelProc = &TDIB::GetPixelNone;
    PlotProc = &TDIB::PlotNone;
    BlendProc = &TDIB::BlendNone;
  }
}

void TDIB::SetPatternOrigin(int32_t X, int32_t Y) {
  // Only the low eight bits are kept, so 256 becomes 0 and -1 becomes 255.
  PatternOriginX = static_cast<uint8_t>(X & 0xFF);
  PatternOriginY = static_cast<uint8_t>(Y & 0xFF);
}

// ---- origin and clip

void TDIB::SetClipRect(const TRect& R, uint32_t Flags) {
  // Cutting to the image keeps the clip within valid pixels, which PlotPixel relies on as its only
  // bounds test.
  ClipRect = vcl::Intersect(R, ImageRect());
  // The engine's clip box always follows, so vector drawing never leaves the clip.
  (void)Flags;
  SyncVectorClip();
}

// Can only shrink the clip; false means that nothing is left to draw.
bool TDIB::IntersectClipRect(const TRect& R, uint32_t Flags) {
  SetClipRect(vcl::Intersect(ClipRect, R), Flags);
  return !ClipRect.IsEmpty();
}

void TDIB::ResetClipRect() {
  ClipRect = ImageRect();
  SyncVectorClip();
}

// Narrows R in place, so the caller goes on with the visible part.
bool TDIB::ClipToRect(TRect& R) const {
  R = vcl::Intersect(R, ClipRect);
  return !R.IsEmpty();
}

bool TDIB::ClipOverlaps(const TRect& R) const { return !vcl::Intersect(R, ClipRect).IsEmpty(); }

// Coordinates count from the origin, so the clip shifts the other way to cover the same pixels:
// with DX 10, a clip from 0 to 100 becomes -10 to 90. The vector engine follows only when the flag
// asks for it.
void TDIB::MoveOrigin(int32_t DX, int32_t DY, uint32_t Flags) {
  OriginX += DX;
  OriginY += DY;
  RecomputeBits();
  ClipRect.Offset(-DX, -DY);
  if (Flags & CF_UpdateVector) ApplyOrigin();
}

// ---- palette

os::HPALETTE TDIB::GetPalette() { return Image->GetPalette(); }

void TDIB::SetPalette(os::HPALETTE Value) {
  if (GetEmpty() || BitCount > 8 || !Value) return;
  os::PALETTEENTRY entries[256];
  const uint32_t count = os::GetPaletteEntries(Value, 0, 256, entries);
  if (count == 0) return;
  os::RGBQUAD colors[256] = {};
  for (uint32_t i = 0; i < count; ++i) colors[i] = {entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
  // Decoding can replace Image, so from is read only afterwards.
  Decode();
  TDIBSharedImage* from = Image;
  // A new image is built instead of changing the table in place, so surfaces sharing the old one
  // keep their colours. It is filled before SetImage releases the old image, so from stays valid
  // during the copy.
  SetImageChanged(BuildImage([&](TDIBSharedImage& image) {
    image.NewImage(from->Width, from->Height, from->BitCount, from->PixelFormat, colors, static_cast<int32_t>(count),
                   from->MemoryImage);
    image.CopyPixelsFrom(from);
  }));
}

void TDIB::DefineProperties(vcl::TFiler* Filer) {
  Filer->DefineBinaryProperty(
      "DIB", [this](vcl::TStream* s) { ReadData(s); }, [this](vcl::TStream* s) { WriteData(s); }, !GetEmpty());
}

// ---- image strips

const vcl::TGraphicClassInfo TDIB::ClassInfo = {"TDIB", []() -> vcl::TGraphic* { return new TDIB; }};
const vcl::TGraphicClassInfo TDIBmp::ClassInfo = {"TDIBmp", []() -> vcl::TGraphic* { return new TDIBmp; }};

TDIBmp::TDIBmp(TDIBmp* Source, bool CopyPixels) : TDIB(Source, CopyPixels) {
  ILCount = Source->ILCount;
  DrawMode = Source->DrawMode;
}

void TDIBmp::Assign(vcl::TPersistent* Source) {
  if (auto* strip = dynamic_cast<TDIBmp*>(Source)) {
    // The strip settings go first because the inherited Assign announces the change, and a handler
    // such as GlyphChanged reads them at once.
    ILCount = strip->ILCount;
    DrawMode = strip->DrawMode;
  }
  TDIB::Assign(Source);
}

// A positive ILCount is the number of cells; a negative one is the cell width with its sign
// turned. With ILCount -16, a width of 70 gives 4 cells and the last 6 columns belong to none.
int32_t TDIBmp::CellCount() const {
  if (ILCount > 0) return ILCount;
  return ILCount == 0 ? 0 : Width / -ILCount;
}

namespace {

// round(x + 0.49999997), ties to even.
int32_t RoundUp(double X) { return static_cast<int32_t>(std::nearbyint(X + 0.49999997)); }

}  // namespace

TRect TDIBmp::CellRect(int32_t Index) const {
  if (ILCount <= 0) {
    const int32_t w = -ILCount;
    return {Index * w, 0, Index * w + w, Height};
  }
  // Each cell gets the same rounded-up width, so neighbours may overlap by a column: width 100
  // with 3 cells gives cells 34 wide starting at 0, 34 and 67.
  const double cell = static_cast<double>(Width) / ILCount;
  const int32_t left = RoundUp(cell * Index);
  return {left, 0, left + RoundUp(cell), Height};
}

void TDIBmp::DrawCell(TDIB* Target, int32_t X, int32_t Y, const TRect& Cell) {
  if (DrawMode != dmAlphaBlend || BitCount != 32) {
    CopyTo(Target, X, Y, Cell);
  } else if (Target->BitCount == 32) {
    AlphaDrawTo(Target, X, Y, Cell, 256);
  } else {
    TRect src = Cell;
    if (!TDIBAccess::ClipBlit(*this, Target, X, Y, src)) return;
    Target->BeginWrite();  // the system blend writes the image in place
    // Clipping works in coordinates relative to the origins, but the system blend counts from the
    // image corner, so both origins are added afterwards.
    src.Offset(OriginX, OriginY);
    SystemAlphaBlend(this, src, Target, X + Target->OriginX, Y + Target->OriginY, 255, true);
  }
}

TDIBmpList::TDIBmpList(vcl::TComponent* AOwner) : TComponent(AOwner), FGlyph(new TDIBmp) {
  FGlyph->OnChange = [this](vcl::TObject*) { GlyphChanged(); };
}

TDIBmpList::~TDIBmpList() { delete FGlyph; }

// Copies into the list's own glyph, which keeps its OnChange handler; Value remains the caller's.
void TDIBmpList::SetGlyph(TDIBmp* Value) { FGlyph->Assign(Value); }

void TDIBmpList::GlyphChanged() {
  const int32_t cells = FGlyph->CellCount();
  // A glyph 64 wide with ILCount -16 gives 16; one without cells counts as a single picture of
  // full width.
  DefaultWidth = cells > 0 ? FGlyph->CellRect(0).Width() : FGlyph->Width;
  DefaultHeight = FGlyph->Height;
}

void TDIBmpList::SetPPI(int32_t NewPPI, uint32_t Flags) { FGlyph->SetPPI(NewPPI, Flags); }

// ---- clipboard memory

TGlobalMemoryStream::TGlobalMemoryStream(os::HGLOBAL AHandle) : FHandle(AHandle) {
  void* memory = os::GlobalLock(AHandle);
  SetPointer(memory, memory ? static_cast<int64_t>(os::GlobalSize(AHandle)) : 0);
}

TGlobalMemoryStream::~TGlobalMemoryStream() {
  // Unlocks only what was locked and does not free the handle, which stays with its owner.
  if (FMemory) os::GlobalUnlock(FHandle);
}

}  // namespace graphics
