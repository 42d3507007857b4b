/*
 * Draws in software on bitmaps and window pixel buffers held in memory, and keeps the device
 * contexts, bitmaps, palettes and solid brushes behind integer handles. A drawing call takes the
 * global Lock, looks up its DC, adds the DC's offset to reach surface coordinates and lets Clipped
 * run the work once per clip rectangle. Pixels of differing formats meet as 0xAARRGGBB words:
 * ReadPixels decodes a run, WritePixels encodes it, and alpha blending goes through pixman in
 * between. Lock is not recursive, so calls into the font and region code are made before it is
 * taken or after it is released.
 */
#include "os/Gdi.h"

#include <pixman.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "os/GdiObjects.h"
#include "os/Pixman.h"
#include "os/Region.h"

namespace os {

namespace {

// Pixels laid out as a device-independent bitmap describes them.
struct TSurface {
  // Start of the first stored row, which is the bottom row of the picture unless TopDown is set.
  // The surface does not own this memory; a TObjectEntry or the caller does.
  uint8_t* Bits = nullptr;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Stride = 0;
  int32_t BitCount = 0;
  bool TopDown = false;
  bool HasAlpha = false;  // 32 bits without bit fields: the fourth byte is alpha
  // Red, green and blue, in that order. They are consulted for 16-bit pixels and for 32-bit pixels
  // with bit fields; the other formats have fixed positions.
  uint32_t Masks[3] = {};
  RGBQUAD Colors[256] = {};
  // Number of valid entries in Colors. A pixel index at or above it reads as black.
  uint32_t ColorCount = 0;
  // Drawing into the surface stays inside these (a rectangle of a clip region).
  int32_t MinX = 0, MinY = 0, MaxX = INT32_MAX, MaxY = INT32_MAX;

  // These four intersect the limits with the surface itself. When the two do not meet, the low
  // side can reach or pass the high side, so a caller has to test for an empty range before using
  // it.
  int32_t Left() const { return std::max(MinX, 0); }
  int32_t Top() const { return std::max(MinY, 0); }
  int32_t Right() const { return std::min(MaxX, Width); }
  int32_t Bottom() const { return std::min(MaxY, Height); }

  // Row Y counted from the top.
  uint8_t* Row(int32_t Y) const {
    // A bottom-up bitmap stores its last row first: with Height 4, row 0 is stored row 3. The
    // product is taken in ptrdiff_t because a large bitmap can exceed 32 bits.
    const int32_t stored = TopDown ? Y : Height - 1 - Y;
    return Bits + static_cast<ptrdiff_t>(stored) * Stride;
  }
};

// Bounds both sides so that 32-bit arithmetic in DescribeFormat holds: 131068 pixels of 32 bits
// plus 31 is about 4.2 million, far from overflowing the stride calculation.
constexpr uint32_t kMaxDimension = 0x7FFF * 4;

// Fills everything of S but Bits from Info; false for formats that are not supported.
bool DescribeFormat(const BITMAPINFO* Info, TSurface& S) {
  if (!Info) return false;
  const BITMAPINFOHEADER& h = Info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0) return false;
  // Widened before the sign is flipped, since the negation of INT32_MIN does not fit in 32 bits. A
  // negative height marks a top-down bitmap.
  const int64_t height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
  if (static_cast<uint64_t>(h.biWidth) > kMaxDimension || static_cast<uint64_t>(height) > kMaxDimension) return false;
  switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: return false;
  }
  const bool fields = h.biCompression == BI_BITFIELDS;
  // Bit fields are accepted for 16 and 32 bits alone, and compressed pixel data is refused because
  // ReadPixels addresses each pixel directly.
  if (h.biCompression != BI_RGB && !(fields && (h.biBitCount == 16 || h.biBitCount == 32))) return false;
  S.Width = h.biWidth;
  S.Height = static_cast<int32_t>(height);
  S.TopDown = h.biHeight < 0;
  S.BitCount = h.biBitCount;
  // Rows are padded to a multiple of four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32
  // gives 3 words, so 12 bytes.
  S.Stride = ((S.Width * S.BitCount + 31) / 32) * 4;
  const auto* tail = reinterpret_cast<const uint8_t*>(Info) + h.biSize;
  if (fields) {
    std::memcpy(S.Masks, tail, sizeof S.Masks);
    // An empty mask would make FieldToByte and ByteToField shift by 32, and FieldToByte divide by
    // zero.
    if (!S.Masks[0] || !S.Masks[1] || !S.Masks[2]) return false;
  } else if (S.BitCount == 16) {
    // Without bit fields, 16-bit pixels hold five bits per colour and leave the top bit unused.
    S.Masks[0] = 0x7C00, S.Masks[1] = 0x03E0, S.Masks[2] = 0x001F;
  } else {
    S.Masks[0] = 0xFF0000, S.Masks[1] = 0xFF00, S.Masks[2] = 0xFF;
  }
  S.HasAlpha = S.BitCount == 32 && !fields;
  if (S.BitCount <= 8) {
    const uint32_t full = 1u << S.BitCount;
    // Zero means a full table. A larger count is cut to what the depth can index, which also keeps
    // the copy below inside the 256 entries of Colors.
    S.ColorCount = h.biClrUsed == 0 ? full : std::min<uint32_t>(h.biClrUsed, full);
    std::memcpy(S.Colors, tail, S.ColorCount * sizeof(RGBQUAD));
  }
  return true;
}

// Scales a masked field to 0..255, rounding to nearest. With mask 0x7C00 and pixel 0x4000 the
// shift is 10, top is 31 and value is 16, so the result is (4080 + 15) / 31 = 132. Mask must not
// be zero.
uint8_t FieldToByte(uint32_t Pixel, uint32_t Mask) {
  const int shift = std::countr_zero(Mask);
  const uint32_t top = Mask >> shift;
  const uint32_t value = (Pixel & Mask) >> shift;
  return static_cast<uint8_t>((value * 255 + top / 2) / top);
}

// The inverse of FieldToByte: byte 132 under mask 0x7C00 gives (4092 + 127) / 255 = 16, shifted
// back to 0x4000, so a five-bit value survives the round trip.
uint32_t ByteToField(uint8_t Byte, uint32_t Mask) {
  const int shift = std::countr_zero(Mask);
  const uint32_t top = Mask >> shift;
  return ((Byte * top + 127) / 255) << shift;
}

// Copies bytes instead of casting the pointer, so P needs no alignment. Starting from zero leaves
// the upper half clear after a two-byte read on a little-endian machine.
uint32_t ReadWord(const uint8_t* P, int32_t Bytes) {
  uint32_t w = 0;
  std::memcpy(&w, P, static_cast<size_t>(Bytes));
  return w;
}

// Pixels X .. X + Count - 1 of row Y as 0xAARRGGBB; alpha is 0 unless the format has it.
void ReadPixels(const TSurface& S, int32_t X, int32_t Y, int32_t Count, uint32_t* Out) {
  const uint8_t* row = S.Row(Y);
  for (int32_t i = 0; i < Count; ++i) {
    const int32_t x = X + i;
    uint32_t p;
    if (S.BitCount <= 8) {
      const int32_t bit = x * S.BitCount;
      // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 3 starts at bit 12:
      // byte 1, shift 8 - 4 - 4 = 0, the low half.
      const uint32_t index = (row[bit / 8] >> (8 - S.BitCount - bit % 8)) & ((1u << S.BitCount) - 1);
      const RGBQUAD c = index < S.ColorCount ? S.Colors[index] : RGBQUAD{};
      p = static_cast<uint32_t>(c.rgbRed) << 16 | static_cast<uint32_t>(c.rgbGreen) << 8 | c.rgbBlue;
    } else if (S.BitCount == 24) {
      const uint8_t* q = row + x * 3;
      p = static_cast<uint32_t>(q[2]) << 16 | static_cast<uint32_t>(q[1]) << 8 | q[0];
    } else if (S.HasAlpha) {
      // The stored word already has the common layout, so it passes through with its alpha.
      p = ReadWord(row + x * 4, 4);
    } else {
      const uint32_t w = ReadWord(row + x * (S.BitCount / 8), S.BitCount / 8);
      p = static_cast<uint32_t>(FieldToByte(w, S.Masks[0])) << 16 |
          static_cast<uint32_t>(FieldToByte(w, S.Masks[1])) << 8 | FieldToByte(w, S.Masks[2]);
    }
    Out[i] = p;
  }
}

// Finds the table entry with the smallest squared distance in red, green and blue. The comparison
// is strict, so the first of several equal colours wins, and an empty table gives index 0. The
// whole table can be searched for each pixel written, which makes paletted targets the slow case.
uint8_t NearestColor(const TSurface& S, uint32_t P) {
  const int r = static_cast<int>(P >> 16 & 0xFF), g = static_cast<int>(P >> 8 & 0xFF), b = static_cast<int>(P & 0xFF);
  uint32_t best = 0;
  // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry is accepted
  // whatever its colour.
  int bestDistance = 1 << 30;
  for (uint32_t i = 0; i < S.ColorCount; ++i) {
    const int dr = S.Colors[i].rgbRed - r, dg = S.Colors[i].rgbGreen - g, db = S.Colors[i].rgbBlue - b;
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) bestDistance = d, best = i;
  }
  return static_cast<uint8_t>(best);
}

// Stores Count words from In at pixel X of row Y. Nothing is checked here: the caller must have
// clipped the run to the surface. The alpha byte is kept where HasAlpha is set and dropped for the
// other formats.
void WritePixels(const TSurface& S, int32_t X, int32_t Y, int32_t Count, const uint32_t* In) {
  uint8_t* row = S.Row(Y);
  for (int32_t i = 0; i < Count; ++i) {
    const int32_t x = X + i;
    const uint32_t p = In[i];
    if (S.BitCount <= 8) {
      const int32_t bit = x * S.BitCount;
      const int shift = 8 - S.BitCount - bit % 8;
      // Covers just this pixel's bits, so its neighbours in the same byte keep their values. At 1
      // bit, x = 10 lies in byte 1 with shift 5 and mask 0x20.
      const auto mask = static_cast<uint8_t>(((1u << S.BitCount) - 1) << shift);
      uint8_t& byte = row[bit / 8];
      byte = static_cast<uint8_t>((byte & ~mask) | ((NearestColor(S, p) << shift) & mask));
    } else if (S.BitCount == 24) {
      uint8_t* q = row + x * 3;
      // Blue comes first in memory, matching the order ReadPixels expects.
      q[0] = static_cast<uint8_t>(p), q[1] = static_cast<uint8_t>(p >> 8), q[2] = static_cast<uint8_t>(p >> 16);
    } else if (S.HasAlpha) {
      std::memcpy(row + x * 4, &p, 4);
    } else {
      const uint32_t w = ByteToField(static_cast<uint8_t>(p >> 16), S.Masks[0]) |
                         ByteToField(static_cast<uint8_t>(p >> 8), S.Masks[1]) |
                         ByteToField(static_cast<uint8_t>(p), S.Masks[2]);
      std::memcpy(row + x * (S.BitCount / 8), &w, static_cast<size_t>(S.BitCount / 8));
    }
  }
}

// True when pixels can be copied as raw bytes. Depths below 16 are excluded because equal indices
// may stand for different colours in two tables, and HasAlpha is compared because two 32-bit
// surfaces can share masks yet differ in how they treat the fourth byte.
bool SameLayout(const TSurface& A, const TSurface& B) {
  return A.BitCount == B.BitCount && A.BitCount >= 16 && A.HasAlpha == B.HasAlpha &&
         std::equal(std::begin(A.Masks), std::end(A.Masks), std::begin(B.Masks));
}

struct TClip {
  int32_t DestX, DestY, SrcX, SrcY, Width, Height;
};

// Cuts a copy of Width × Height pixels so that it stays inside both surfaces (and inside the
// destination's limits).
bool ClipCopy(const TSurface& Dest, const TSurface& Source, TClip& C) {
  // Trims one axis. Destination and source advance by the same skip, so the pixels stay paired: d
  // = -5, s = 0, n = 10 with limits 0..8 and a source of 20 gives skip 5, then d = 0, s = 5, n =
  // 5. A length that ends at zero or below means nothing is left.
  auto cut = [](int32_t& d, int32_t& s, int32_t& n, int32_t dLow, int32_t dHigh, int32_t sLimit) {
    const int32_t skip = std::max({0, dLow - d, -s});
    d += skip, s += skip, n -= skip;
    n = std::min({n, dHigh - d, sLimit - s});
  };
  cut(C.DestX, C.SrcX, C.Width, Dest.Left(), Dest.Right(), Source.Width);
  cut(C.DestY, C.SrcY, C.Height, Dest.Top(), Dest.Bottom(), Source.Height);
  return C.Width > 0 && C.Height > 0;
}

// Expects C as ClipCopy left it after returning true; the sizes and positions are used without
// further checks.
void CopyPixels(const TSurface& Dest, const TSurface& Source, TClip C) {
  std::vector<uint32_t> row(static_cast<size_t>(C.Width));
  // Two DCs may reach the same pixels, so the start of the memory is compared and not the surface
  // objects.
  const bool same = Dest.Bits == Source.Bits;
  std::vector<uint32_t> all;
  if (same) {  // overlapping rectangles of one bitmap: read everything first
    all.resize(static_cast<size_t>(C.Width) * static_cast<size_t>(C.Height));
    for (int32_t y = 0; y < C.Height; ++y)
      ReadPixels(Source, C.SrcX, C.SrcY + y, C.Width,
                 all.data() + static_cast<size_t>(y) * static_cast<size_t>(C.Width));
  }
  for (int32_t y = 0; y < C.Height; ++y) {
    if (same) {
      WritePixels(Dest, C.DestX, C.DestY + y, C.Width,
                  all.data() + static_cast<size_t>(y) * static_cast<size_t>(C.Width));
    } else if (SameLayout(Dest, Source)) {
      // Equal layouts need no decoding; each row is one block of bytes. Rows are still addressed
      // through Row, so a top-down and a bottom-up bitmap can be mixed.
      const int32_t bytes = Dest.BitCount / 8;
      std::memcpy(Dest.Row(C.DestY + y) + C.DestX * bytes, Source.Row(C.SrcY + y) + C.SrcX * bytes,
                  static_cast<size_t>(C.Width * bytes));
    } else {
      ReadPixels(Source, C.SrcX, C.SrcY + y, C.Width, row.data());
      WritePixels(Dest, C.DestX, C.DestY + y, C.Width, row.data());
    }
  }
}

// ---- objects and handles

enum class TKind { Bitmap, Palette, DC, Brush };

// What SaveDC keeps.
struct TDCState {
  // These origins feed TObjectEntry::Offset. Clip is already in surface coordinates, so changing
  // an origin later does not move it. An unset Clip means no limit, while an empty region lets
  // nothing through.
  POINT WindowOrg{0, 0};
  POINT ViewportOrg{0, 0};
  std::optional<TRegion> Clip;  // surface coordinates
};

// One record serves all kinds of object, and Kind tells which group of fields has meaning. Find
// compares Kind, so a handle of the wrong kind is treated like an unknown one.
struct TObjectEntry {
  TKind Kind;
  // Bitmap
  TSurface Surface;
  // Owns the memory Surface.Bits points into; erasing the entry frees it.
  std::unique_ptr<uint8_t[]> Pixels;
  // The DC that holds this bitmap, or 0. While it is set, DeleteObject refuses the bitmap and
  // SelectObject refuses to put it into another DC. The stock bitmap is never marked, since many
  // DCs share it.
  HDC SelectedIn = 0;
  // Palette
  std::vector<PALETTEENTRY> Entries;
  // DC
  HBITMAP Bitmap = 0;
  HPALETTE Palette = 0;
  TDCState State;
  // A stack for SaveDC, where the state of level n is at index n - 1.
  std::vector<TDCState> Saved;
  // A DC on a window's pixels: where its logical origin lies and what of them it may touch.
  std::shared_ptr<TPixelBuffer> Buffer;
  // Describes the pixels of Buffer, whose shared pointer keeps them alive for as long as the DC
  // exists.
  TSurface BufferSurface;
  HWND Window = 0;
  POINT Base{0, 0};
  // Unset for memory DCs. It is kept apart from State.Clip so that removing or replacing the clip
  // cannot open up more of the window's pixels.
  std::optional<TRegion> Visible;
  // Brush
  uint32_t Color = 0;  // pixel word

  // Logical to surface coordinates.
  POINT Offset() const {
    // With Base 100, viewport origin 10 and window origin 30 the offset is 80, so logical 50 lands
    // on surface 130.
    return {Base.x + State.ViewportOrg.x - State.WindowOrg.x, Base.y + State.ViewportOrg.y - State.WindowOrg.y};
  }
  // The area drawing may touch, surface coordinates; none means the whole surface.
  std::optional<TRegion> Effective() const {
    // Works on a copy, leaving both Visible and the clip as they are.
    if (!Visible) return State.Clip;
    TRegion r = *Visible;
    if (State.Clip) r.Intersect(*State.Clip);
    return r;
  }
};

// Guards the table and the contents of its entries. Pointers from Find or SurfaceOf may be used
// only while it is held, because another thread could erase the entry afterwards.
std::mutex Lock;
std::unordered_map<uint32_t, std::unique_ptr<TObjectEntry>>& Objects() {
  // Allocated once and never destroyed, so handles can still be looked up while other static
  // objects are being torn down at exit.
  static auto* objects = new std::unordered_map<uint32_t, std::unique_ptr<TObjectEntry>>;
  return *objects;
}
// Starts well above 32, so a real handle is not mistaken for the small COLOR_x + 1 values FillRect
// accepts as brushes.
std::atomic<uint32_t> NextHandle{0x10000};

// The caller must hold Lock. Returns null for a handle that is unknown or names another kind of
// object.
TObjectEntry* Find(uint32_t Handle, TKind Kind) {
  const auto it = Objects().find(Handle);
  return it != Objects().end() && it->second->Kind == Kind ? it->second.get() : nullptr;
}

// The caller must hold Lock. The table takes over the entry.
uint32_t Insert(std::unique_ptr<TObjectEntry> Entry) {
  const uint32_t handle = NewGdiHandle();
  Objects().emplace(handle, std::move(Entry));
  return handle;
}

// The one-pixel monochrome bitmap every new memory device context starts with.
HBITMAP StockBitmap() {
  // Built on the first call, and its Insert changes the table, so callers must already hold Lock.
  static const HBITMAP stock = [] {
    auto entry = std::make_unique<TObjectEntry>();
    entry->Kind = TKind::Bitmap;
    entry->Pixels = std::make_unique<uint8_t[]>(4);
    entry->Surface.Bits = entry->Pixels.get();
    entry->Surface.Width = entry->Surface.Height = 1;
    entry->Surface.Stride = 4;
    entry->Surface.BitCount = 1;
    entry->Surface.ColorCount = 2;
    // Index 0 stays black from the zeroed table, index 1 becomes white.
    entry->Surface.Colors[1] = {255, 255, 255, 0};
    return Insert(std::move(entry));
  }();
  return stock;
}

// A window's buffer takes precedence over a selected bitmap. Null means the DC or its bitmap is
// not in the table.
const TSurface* SurfaceOf(HDC DC) {
  const TObjectEntry* dc = Find(DC, TKind::DC);
  if (dc && dc->Buffer) return &dc->BufferSurface;
  const TObjectEntry* bitmap = dc ? Find(dc->Bitmap, TKind::Bitmap) : nullptr;
  return bitmap ? &bitmap->Surface : nullptr;
}

// Runs Draw once per rectangle of the DC's clip, on a copy of its surface limited to that
// rectangle (once on the whole surface when nothing clips); answers the largest result.
template <class F>
int32_t Clipped(const TObjectEntry& DC, const TSurface& Surface, const RECT& Target, F&& Draw) {
  const std::optional<TRegion> area = DC.Effective();
  if (!area) return Draw(Surface);
  TRegion cut = *area;
  // Rectangles the target does not touch drop out here, sparing Draw the calls. Draw still has to
  // respect its view's limits, because a view may reach past the edge of the surface.
  cut.Intersect(Target);
  int32_t result = 0;
  for (const RECT& r : cut.Rects()) {
    TSurface view = Surface;
    view.MinX = r.left, view.MinY = r.top, view.MaxX = r.right, view.MaxY = r.bottom;
    // The largest result and not the sum: pieces that answer 10 and 4 give 10. If the clip misses
    // the target, Draw never runs and the result is 0.
    result = std::max(result, Draw(view));
  }
  return result;
}

// Half the integer range leaves room to shift the sides, and even the width, 1073741823 +
// 1073741824 = 2147483647, still fits in 32 bits.
constexpr RECT kEverywhere{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};

// The system colours a brush of COLOR_x + 1 paints with, as pixel words.
uint32_t SystemColor(uint32_t Index) {
  switch (Index) {
    case 0: return 0xFFC8C8C8;  // scroll bar
    case 1: return 0xFF000000;  // background
    case 4:
    case 5: return 0xFFFFFFFF;  // menu, window
    case 6:
    case 7:
    case 8: return 0xFF000000;   // frame, menu text, window text
    case 15: return 0xFFF0F0F0;  // button face
    case 16: return 0xFFA0A0A0;  // button shadow
    case 20: return 0xFFFFFFFF;  // button highlight
    // Indices not listed share the button face colour. A negative index given to GetSysColor
    // arrives as a large unsigned value and ends here too.
    default: return 0xFFF0F0F0;
  }
}

// The entries themselves are not const, so casting it away is allowed. It serves SetDIBColorTable,
// which changes the surface's colours in place.
TSurface* MutableSurfaceOf(HDC DC) { return const_cast<TSurface*>(SurfaceOf(DC)); }

}  // namespace

// Needs no reference DC, so the argument is ignored. The new DC has zero origins and no clip, and
// draws on the shared stock bitmap until another one is selected.
HDC CreateCompatibleDC(HDC) {
  std::lock_guard guard(Lock);
  auto entry = std::make_unique<TObjectEntry>();
  entry->Kind = TKind::DC;
  entry->Bitmap = StockBitmap();
  return Insert(std::move(entry));
}

int32_t DeleteDC(HDC DC) {
  // Comes before the lock: IsDC and BlendCoverage take the same mutex, so a call back into them
  // with Lock held would hang.
  TextForgetDC(DC);
  std::lock_guard guard(Lock);
  TObjectEntry* dc = Find(DC, TKind::DC);
  if (!dc) return 0;
  // Releases the bitmap without deleting it, so that it can be deleted or selected into another DC
  // afterwards.
  if (TObjectEntry* bitmap = Find(dc->Bitmap, TKind::Bitmap)) bitmap->SelectedIn = 0;
  Objects().erase(DC);
  return 1;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* Info, uint32_t Usage, void** Bits, uintptr_t, uint32_t) {
  // Cleared first, so each failing return below leaves the caller with a null pointer.
  if (Bits) *Bits = nullptr;
  auto entry = std::make_unique<TObjectEntry>();
  entry->Kind = TKind::Bitmap;
  if (Usage != DIB_RGB_COLORS || !DescribeFormat(Info, entry->Surface)) return 0;
  const size_t size = static_cast<size_t>(entry->Surface.Stride) * static_cast<size_t>(entry->Surface.Height);
  // The trailing parentheses zero the pixels, and nothrow turns a lack of memory into a null
  // pointer, reported as handle 0.
  entry->Pixels.reset(new (std::nothrow) uint8_t[size]());
  if (!entry->Pixels) return 0;
  entry->Surface.Bits = entry->Pixels.get();
  // The caller shares the memory that drawing goes to, and the pointer stays valid until the
  // bitmap is deleted. For a positive biHeight it addresses the bottom row.
  if (Bits) *Bits = entry->Pixels.get();
  std::lock_guard guard(Lock);
  return Insert(std::move(entry));
}

HGDIOBJ SelectObject(HDC DC, HGDIOBJ Object) {
  // Fonts are kept elsewhere and are offered the object first. IsDC takes and releases Lock by
  // itself, so this has to precede the guard.
  if (HGDIOBJ previous = 0; IsDC(DC) && TextSelectFont(DC, Object, previous)) return previous;
  std::lock_guard guard(Lock);
  TObjectEntry* dc = Find(DC, TKind::DC);
  TObjectEntry* bitmap = Find(Object, TKind::Bitmap);
  if (!dc || !bitmap) return 0;
  // A bitmap can be in one DC at a time; selecting it again into the DC that already holds it is
  // allowed.
  if (bitmap->SelectedIn && bitmap->SelectedIn != DC && Object != StockBitmap()) return 0;
  const HBITMAP old = dc->Bitmap;
  // The old bitmap is released before the new one is marked. If both are the same, the mark is
  // cleared and then set again; the reverse order would leave a selected bitmap looking free.
  if (TObjectEntry* previous = Find(old, TKind::Bitmap)) previous->SelectedIn = 0;
  dc->Bitmap = Object;
  if (Object != StockBitmap()) bitmap->SelectedIn = DC;
  return old;
}

int32_t DeleteObject(HGDIOBJ Object) {
  // Regions and fonts are not in this table, so their own stores are asked first, without holding
  // Lock.
  if (RegionDelete(Object) || TextDeleteFont(Object)) return 1;
  std::lock_guard guard(Lock);
  // Reports success but keeps the bitmap, because new memory DCs still start with it.
  if (Object == StockBitmap()) return 1;
  const auto it = Objects().find(Object);
  // Device contexts are removed by DeleteDC or ReleaseSurfaceDC, which also tell the text code to
  // forget them.
  if (it == Objects().end() || it->second->Kind == TKind::DC) return 0;
  if (it->second->Kind == TKind::Bitmap && it->second->SelectedIn) return 0;
  Objects().erase(it);
  return 1;
}

// Drawing is finished when each call returns, so there is nothing queued to wait for.
int32_t GdiFlush() { return 1; }

uint32_t SetDIBColorTable(HDC DC, uint32_t Start, uint32_t Count, const RGBQUAD* Colors) {
  std::lock_guard guard(Lock);
  TSurface* s = MutableSurfaceOf(DC);
  if (!s || s->BitCount > 8 || Start >= s->ColorCount) return 0;
  // Cut to the existing table: with 16 colours, Start 10 and Count 20 change 6 entries. Pixels
  // store indices, so those already drawn take on the new colours.
  const uint32_t n = std::min(Count, s->ColorCount - Start);
  std::copy_n(Colors, n, s->Colors + Start);
  return n;
}

uint32_t GetDIBColorTable(HDC DC, uint32_t Start, uint32_t Count, RGBQUAD* Colors) {
  std::lock_guard guard(Lock);
  const TSurface* s = SurfaceOf(DC);
  if (!s || s->BitCount > 8 || Start >= s->ColorCount) return 0;
  const uint32_t n = std::min(Count, s->ColorCount - Start);
  std::copy_n(s->Colors + Start, n, Colors);
  return n;
}

HPALETTE CreatePalette(const LOGPALETTE* Palette) {
  if (!Palette || Palette->palVersion != 0x300 || Palette->palNumEntries == 0) return 0;
  auto entry = std::make_unique<TObjectEntry>();
  entry->Kind = TKind::Palette;
  // The entries are copied, so the caller may discard the LOGPALETTE afterwards.
  entry->Entries.assign(Palette->palPalEntry, Palette->palPalEntry + Palette->palNumEntries);
  std::lock_guard guard(Lock);
  return Insert(std::move(entry));
}

uint32_t GetPaletteEntries(HPALETTE Palette, uint32_t Start, uint32_t Count, PALETTEENTRY* Entries) {
  std::lock_guard guard(Lock);
  const TObjectEntry* p = Find(Palette, TKind::Palette);
  if (!p) return 0;
  const auto size = static_cast<uint32_t>(p->Entries.size());
  // A null buffer asks for the number of entries, whatever Start and Count are.
  if (!Entries) return size;
  if (Start >= size) return 0;
  const uint32_t n = std::min(Count, size - Start);
  std::copy_n(p->Entries.begin() + Start, n, Entries);
  return n;
}

HPALETTE SelectPalette(HDC DC, HPALETTE Palette, int32_t) {
  std::lock_guard guard(Lock);
  TObjectEntry* dc = Find(DC, TKind::DC);
  // A zero palette is accepted and clears the choice, while an unknown handle changes nothing.
  if (!dc || (Palette && !Find(Palette, TKind::Palette))) return 0;
  const HPALETTE old = dc->Palette;
  dc->Palette = Palette;
  return old;
}

uint32_t RealizePalette(HDC) { return 0; }

int32_t SetDIBitsToDevice(HDC DC, int32_t XDest, int32_t YDest, uint32_t Width, uint32_t Height, int32_t XSrc,
                          int32_t YSrc, uint32_t StartScan, uint32_t Lines, const void* Bits, const BITMAPINFO* Info,
                          uint32_t Usage) {
  TSurface source;
  if (!Bits || Usage != DIB_RGB_COLORS || !DescribeFormat(Info, source)) return 0;
  // Keeps the signed casts below within range and bounds the row buffer.
  if (Width > kMaxDimension || Height > kMaxDimension) return 0;
  std::lock_guard guard(Lock);
  const TObjectEntry* dc = Find(DC, TKind::DC);
  const TSurface* surface = SurfaceOf(DC);
  if (!dc || !surface) return 0;
  const POINT offset = dc->Offset();
  XDest += offset.x, YDest += offset.y;
  const auto* bits = static_cast<const uint8_t*>(Bits);
  const RECT target{XDest, YDest, XDest + static_cast<int32_t>(Width), YDest + static_cast<int32_t>(Height)};
  return Clipped(*dc, *surface, target, [&](const TSurface& dest) {
    std::vector<uint32_t> row(Width);
    int32_t copied = 0;
    // Walks the target rows from the top. For a bottom-up source the top row has the highest scan:
    // with Height 10 and YSrc 0, r = 0 is scan 9. Bits holds just Lines scans beginning at
    // StartScan, so rows outside that band are skipped, which lets a caller deliver a picture in
    // several calls.
    for (int32_t r = 0; r < static_cast<int32_t>(Height); ++r) {
      // Scan lines count from the bitmap's origin corner; so does YSrc.
      const int64_t scan = source.TopDown ? int64_t{YSrc} + r : int64_t{YSrc} + static_cast<int64_t>(Height) - 1 - r;
      const int32_t y = YDest + r;
      if (scan < StartScan || scan >= int64_t{StartScan} + Lines || scan >= source.Height || y < dest.Top() ||
          y >= dest.Bottom())
        continue;
      TClip c{XDest, 0, XSrc, 0, static_cast<int32_t>(Width), 1};
      TSurface line = source;  // one scan line, seen as a one-row bitmap
      // The scan number counts in storage order, so it gives the address directly: with StartScan
      // 4, scan 6 lies two strides in.
      line.Bits = const_cast<uint8_t*>(bits) + (scan - StartScan) * source.Stride;
      line.Height = 1;
      // The target row is narrowed to a one-row surface in the same way. MinX and MaxX are
      // inherited, so horizontal clipping still applies, while the vertical limits restart at 0..1
      // because y was tested above.
      TSurface row1 = dest;
      row1.Bits = dest.Row(y);
      row1.Height = 1;
      row1.TopDown = true;
      row1.MinY = 0, row1.MaxY = 1;
      if (!ClipCopy(row1, line, c)) continue;
      ReadPixels(line, c.SrcX, 0, c.Width, row.data());
      WritePixels(row1, c.DestX, 0, c.Width, row.data());
      ++copied;
    }
    return copied;
  });
}

int32_t BitBlt(HDC Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, HDC Source, int32_t XSrc, int32_t YSrc,
               uint32_t Rop) {
  // Plain copying is the one raster operation supported; others fail without drawing.
  if (Rop != SRCCOPY) return 0;
  std::lock_guard guard(Lock);
  const TObjectEntry* dc = Find(Dest, TKind::DC);
  const TObjectEntry* sdc = Find(Source, TKind::DC);
  const TSurface* surface = SurfaceOf(Dest);
  const TSurface* source = SurfaceOf(Source);
  if (!dc || !sdc || !surface || !source) return 0;
  // Each DC contributes its own origins. The source DC's clip plays no part; its surface size
  // alone limits what is read.
  const POINT d = dc->Offset(), s = sdc->Offset();
  X += d.x, Y += d.y, XSrc += s.x, YSrc += s.y;
  Clipped(*dc, *surface, {X, Y, X + Width, Y + Height}, [&](const TSurface& dest) {
    // Made anew for each clip rectangle, because ClipCopy changes it.
    TClip c{X, Y, XSrc, YSrc, Width, Height};
    if (ClipCopy(dest, *source, c)) CopyPixels(dest, *source, c);
    return 1;
  });
  return 1;
}

namespace {

// Blends the part of a scaled source rectangle that falls inside Dest's limits. Source and target
// pixels are copied into word buffers, composited there by pixman and the target written back,
// which makes the formats of both surfaces irrelevant to pixman. Returns 0 when pixman cannot
// create an image, otherwise 1, also when nothing is visible.
int32_t BlendInto(const TSurface& Dest, const TSurface& Source, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                  int32_t XSrc, int32_t YSrc, int32_t WidthSrc, int32_t HeightSrc, BLENDFUNCTION Blend, bool PerPixel) {
  const TSurface* dest = &Dest;
  const TSurface* source = &Source;
  const bool perPixel = PerPixel;
  const int32_t x0 = std::max(X, dest->Left()), y0 = std::max(Y, dest->Top());
  const int32_t x1 = std::min(X + Width, dest->Right()), y1 = std::min(Y + Height, dest->Bottom());
  if (x0 >= x1 || y0 >= y1) return 1;

  // The source rectangle is read in full, since scaling may sample any of it. The caller must have
  // checked that it lies inside the source.
  std::vector<uint32_t> src(static_cast<size_t>(WidthSrc) * static_cast<size_t>(HeightSrc));
  for (int32_t y = 0; y < HeightSrc; ++y)
    ReadPixels(*source, XSrc, YSrc + y, WidthSrc, src.data() + static_cast<size_t>(y) * static_cast<size_t>(WidthSrc));
  const int32_t w = x1 - x0, h = y1 - y0;
  std::vector<uint32_t> dst(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int32_t y = 0; y < h; ++y)
    ReadPixels(*dest, x0, y0 + y, w, dst.data() + static_cast<size_t>(y) * static_cast<size_t>(w));

  // The x8 format makes pixman treat the source as opaque. With per-pixel alpha, the colours are
  // taken as already multiplied by their alpha, which is pixman's convention.
  const TPixmanImage s(pixman_image_create_bits(perPixel ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, WidthSrc, HeightSrc,
                                                src.data(), WidthSrc * 4));
  const TPixmanImage d(pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, dst.data(), w * 4));
  // Spreads 0..255 over pixman's 16-bit range: 255 * 257 = 65535 and 128 * 257 = 32896.
  const uint16_t alpha = static_cast<uint16_t>(Blend.SourceConstantAlpha * 257);
  const pixman_color_t maskColor{alpha, alpha, alpha, alpha};
  const TPixmanImage m(pixman_image_create_solid_fill(&maskColor));
  // pixman could not have its memory: the blend fails, as the system's does.
  if (!s || !d || !m) return 0;
  pixman_transform_t t;
  // pixman maps from target to source, so a source 20 wide drawn 40 wide needs the factor 0.5.
  pixman_transform_init_scale(&t, pixman_double_to_fixed(static_cast<double>(WidthSrc) / Width),
                              pixman_double_to_fixed(static_cast<double>(HeightSrc) / Height));
  pixman_image_set_transform(s.get(), &t);
  pixman_image_set_filter(s.get(), PIXMAN_FILTER_NEAREST, nullptr, 0);
  // Rounding of the fixed-point scale can put a sample just past the edge. Padding repeats the
  // edge pixel there, where the default would yield transparent ones.
  pixman_image_set_repeat(s.get(), PIXMAN_REPEAT_PAD);
  // Starting at x0 - X and y0 - Y keeps the clipped pieces aligned: with X = 10 and x0 = 25,
  // sampling begins 15 target pixels into the scaled picture.
  pixman_image_composite32(PIXMAN_OP_OVER, s.get(), m.get(), d.get(), x0 - X, y0 - Y, 0, 0, 0, 0, w, h);
  for (int32_t y = 0; y < h; ++y)
    WritePixels(*dest, x0, y0 + y, w, dst.data() + static_cast<size_t>(y) * static_cast<size_t>(w));
  return 1;
}

}  // namespace

int32_t AlphaBlend(HDC Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, HDC Source, int32_t XSrc,
                   int32_t YSrc, int32_t WidthSrc, int32_t HeightSrc, BLENDFUNCTION Blend) {
  // Sizes must be positive, so mirrored blends are refused; this also keeps the scale factors in
  // BlendInto free of a division by zero.
  if (Blend.BlendOp != AC_SRC_OVER || Width <= 0 || Height <= 0 || WidthSrc <= 0 || HeightSrc <= 0) return 0;
  std::lock_guard guard(Lock);
  const TObjectEntry* dc = Find(Dest, TKind::DC);
  const TObjectEntry* sdc = Find(Source, TKind::DC);
  const TSurface* surface = SurfaceOf(Dest);
  const TSurface* source = SurfaceOf(Source);
  if (!dc || !sdc || !surface || !source) return 0;
  const bool perPixel = (Blend.AlphaFormat & AC_SRC_ALPHA) != 0;
  // Shallower formats read back with alpha 0 and carry nothing to blend by.
  if (perPixel && source->BitCount != 32) return 0;
  const POINT d = dc->Offset(), s = sdc->Offset();
  X += d.x, Y += d.y, XSrc += s.x, YSrc += s.y;
  // The source rectangle must lie inside the source bitmap.
  if (XSrc < 0 || YSrc < 0 || XSrc + WidthSrc > source->Width || YSrc + HeightSrc > source->Height) return 0;
  return Clipped(*dc, *surface, {X, Y, X + Width, Y + Height}, [&](const TSurface& dest) {
    return BlendInto(dest, *source, X, Y, Width, Height, XSrc, YSrc, WidthSrc, HeightSrc, Blend, perPixel);
  });
}

// Does not take Lock, so Insert can call it with the lock held. Relaxed order is enough because
// only the uniqueness of the number matters.
uint32_t NewGdiHandle() { return NextHandle.fetch_add(1, std::memory_order_relaxed); }

// Makes a DC that draws straight into a window's pixel buffer. Origin becomes the DC's Base and
// Visible its outer limit, both in buffer coordinates. The DC shares ownership of the buffer.
HDC CreateSurfaceDC(std::shared_ptr<TPixelBuffer> Pixels, HWND Window, POINT Origin, const TRegion& Visible) {
  if (!Pixels || !Pixels->Pixels) return 0;
  auto entry = std::make_unique<TObjectEntry>();
  entry->Kind = TKind::DC;
  entry->Bitmap = 0;
  TSurface& s = entry->BufferSurface;
  s.Bits = reinterpret_cast<uint8_t*>(Pixels->Pixels);
  s.Width = Pixels->Width;
  s.Height = Pixels->Height;
  s.Stride = Pixels->Width * 4;
  s.BitCount = 32;
  s.TopDown = true;
  s.HasAlpha = true;
  s.Masks[0] = 0xFF0000, s.Masks[1] = 0xFF00, s.Masks[2] = 0xFF;
  // Moved only after the size and address have been read through it above.
  entry->Buffer = std::move(Pixels);
  entry->Window = Window;
  entry->Base = Origin;
  entry->Visible = Visible;
  std::lock_guard guard(Lock);
  return Insert(std::move(entry));
}

// Ends a DC made by CreateSurfaceDC and reports its window and the area open to drawing at that
// moment, in buffer coordinates. A memory DC is refused with false and stays in the table, with
// the outputs untouched.
bool ReleaseSurfaceDC(HDC DC, HWND& Window, TRegion& Visible) {
  TextForgetDC(DC);
  std::lock_guard guard(Lock);
  TObjectEntry* dc = Find(DC, TKind::DC);
  if (!dc || !dc->Buffer) return false;
  Window = dc->Window;
  Visible = dc->Effective().value_or(TRegion(RECT{0, 0, dc->Buffer->Width, dc->Buffer->Height}));
  Objects().erase(DC);
  return true;
}

HWND SurfaceWindow(HDC DC) {
  std::lock_guard guard(Lock);
  const TObjectEntry* dc = Find(DC, TKind::DC);
  return dc && dc->Buffer ? dc->Window : 0;
}

// Copies out a whole 32-bit surface, top row first however it is stored. The DC's origins and clip
// are ignored, and other depths give false.
bool MemoryPixels(HDC DC, std::vector<uint32_t>& Pixels, int32_t& Width, int32_t& Height) {
  std::lock_guard guard(Lock);
  const TSurface* s = SurfaceOf(DC);
  if (!s || s->BitCount != 32) return false;
  Width = s->Width, Height = s->Height;
  Pixels.resize(static_cast<size_t>(Width) * static_cast<size_t>(Height));
  for (int32_t y = 0; y < Height; ++y)
    ReadPixels(*s, 0, y, Width, Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(Width));
  return true;
}

bool IsDC(HDC DC) {
  std::lock_guard guard(Lock);
  return Find(DC, TKind::DC) != nullptr;
}

// Paints Color through a mask of one coverage byte per pixel, Width bytes to a row without
// padding. Color is laid out as 0xRRGGBB, not as a COLORREF, and its top byte is ignored. Returns
// true even if clipping leaves nothing to draw.
bool BlendCoverage(HDC DC, int32_t X, int32_t Y, int32_t Width, int32_t Height, const uint8_t* Mask, uint32_t Color) {
  if (Width <= 0 || Height <= 0) return true;
  std::lock_guard guard(Lock);
  const TObjectEntry* dc = Find(DC, TKind::DC);
  const TSurface* surface = SurfaceOf(DC);
  if (!dc || !surface) return false;
  const POINT o = dc->Offset();
  X += o.x, Y += o.y;
  Clipped(*dc, *surface, {X, Y, X + Width, Y + Height}, [&](const TSurface& dest) {
    const int32_t x0 = std::max(X, dest.Left()), x1 = std::min(X + Width, dest.Right());
    const int32_t y0 = std::max(Y, dest.Top()), y1 = std::min(Y + Height, dest.Bottom());
    if (x0 >= x1) return 1;
    std::vector<uint32_t> row(static_cast<size_t>(x1 - x0));
    for (int32_t y = y0; y < y1; ++y) {
      // Skips the rows and columns of the mask that were clipped away; the row length stays Width,
      // not the clipped width.
      const uint8_t* m = Mask + static_cast<ptrdiff_t>(y - Y) * Width + (x0 - X);
      ReadPixels(dest, x0, y, x1 - x0, row.data());
      for (int32_t i = 0; i < x1 - x0; ++i) {
        const uint32_t a = m[i];
        if (!a) continue;
        // Premultiplied "over" of an opaque colour at coverage a.
        uint32_t out = 0;
        // Handles the four bytes alike, with alpha counted as 255 in the source. For src 255, dst
        // 0 and a = 128 a byte becomes (32640 + 127) / 255 = 128.
        for (int shift = 0; shift < 32; shift += 8) {
          const uint32_t src = shift == 24 ? 255 : Color >> shift & 0xFF;
          const uint32_t dst = row[static_cast<size_t>(i)] >> shift & 0xFF;
          out |= ((src * a + dst * (255 - a) + 127) / 255) << shift;
        }
        row[static_cast<size_t>(i)] = out;
      }
      WritePixels(dest, x0, y, x1 - x0, row.data());
    }
    return 1;
  });
  return true;
}

// ---- clipping and origins

namespace {

// No region at all counts as a single rectangle, the whole surface.
int32_t Complexity(const std::optional<TRegion>& R) {
  if (!R) return SIMPLEREGION;
  const size_t n = R->Count();
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The current clip of a DC as a region to combine with (the whole plane when none is set).
TRegion CurrentClip(const TObjectEntry& DC) { return DC.State.Clip.value_or(TRegion(kEverywhere)); }

// Applies With, given in surface coordinates, to the DC's clip. An unknown mode returns before the
// clip is stored, leaving it unchanged. The answer describes the effective area, so it also
// reflects what Visible cuts away.
int32_t Combine(TObjectEntry& DC, const TRegion& With, int32_t Mode) {
  TRegion clip = CurrentClip(DC);
  switch (Mode) {
    case RGN_AND: clip.Intersect(With); break;
    case RGN_OR: clip.Union(With); break;
    case RGN_DIFF: clip.Subtract(With); break;
    case RGN_COPY: clip = With; break;
    case RGN_XOR: {
      // Exclusive or is the union less the intersection. The intersection has to be saved first,
      // because the union overwrites clip.
      TRegion both = clip;
      both.Intersect(With);
      clip.Union(With);
      clip.Subtract(both);
      break;
    }
    default: return RGN_ERROR;
  }
  DC.State.Clip = std::move(clip);
  return Complexity(DC.Effective());
}

// Turns a logical rectangle into surface coordinates, putting the sides in order first: Left 30
// and Right 10 with offset 5 give 15..35.
RECT Logical(const TObjectEntry& DC, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  const POINT o = DC.Offset();
  return {std::min(Left, Right) + o.x, std::min(Top, Bottom) + o.y, std::max(Left, Right) + o.x,
          std::max(Top, Bottom) + o.y};
}

}  // namespace

int32_t ExtSelectClipRgn(HDC DC, HRGN Region, int32_t Mode) {
  std::optional<TRegion> region;
  if (Region) {
    // Copied before Lock is taken; the DC later works on this copy, so the caller's region can
    // change or go away.
    region = RegionCopy(Region);
    if (!region) return RGN_ERROR;
  }
  std::lock_guard guard(Lock);
  TObjectEntry* dc = Find(DC, TKind::DC);
  if (!dc) return RGN_ERROR;
  // No region means no clip, which makes sense for RGN_COPY alone. A window DC still stays within
  // Visible.
  if (!region) {
    if (Mode != RGN_COPY) return RGN_ERROR;
    dc->State.Clip.reset();
    return Complexity(dc->Effective());
  }
  // Clip regions are in device units: the window origins do not move them.
  region->Translate(dc->Base.x, dc->Base.y);
  return Combine(*dc, *region, Mode);
}

int32_t SelectClipRgn(HDC DC, HRGN Region) { return ExtSelectClipRgn(DC, Region, RGN_COPY); }

int32_t IntersectClipRect(HDC DC, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  std::lock_guard guard(Lock);
  TObjectEntry* dc = Find(DC, TKind::DC);
  if (!dc) return RGN_ERROR;
  return Combine(*dc, TRegion(Logical(*dc, Left, Top, Right, Bottom)), RGN_AND);
}

int32_t ExcludeClipRect(HDC DC, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  std::lock_guard guard(Lock);
  TObjectEntry* dc = Find(DC, TKind::DC);
  if (!dc) return RGN_ERROR;
  return Combine(*dc, TRegion(Logical(*dc, Left, Top, Right, Bottom)), RGN_DIFF);
}

int32_t OffsetClipRgn(HDC DC, int32_t Dx, int32_t Dy) {
  std::lock_guard guard(Lock);
  TObjectEntry* dc = Find(DC, TKind::DC);
  if (!dc) return RGN_ERROR;
  // The distances are added as they are, since an offset is unaffected by origins. Without a clip
  // there is nothing to move.
  if (dc->State.Clip) dc->State.Clip->Translate(Dx, Dy);
  return Complexity(dc->Effective());
}

int32_t GetClipBox(HDC DC, RECT* Rect) {
  std::lock_guard guard(Lock);
  const TObjectEntry* dc = Find(DC, TKind::DC);
  const TSurface* s = SurfaceOf(DC);
  if (!dc || !s || !Rect) return RGN_ERROR;
  // Starts from the surface bounds, so an unclipped DC reports its full size.
  TRegion area(RECT{0, 0, s->Width, s->Height});
  if (const std::optional<TRegion> e = dc->Effective()) area.Intersect(*e);
  const POINT o = dc->Offset();
  *Rect = area.Box();
  // Converts back to logical coordinates; an empty box is not shifted.
  if (!area.Empty()) OffsetRect(Rect, -o.x, -o.y);
  const size_t n = area.Count();
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int32_t GetClipRgn(HDC DC, HRGN Region) {
  std::optional<TRegion> clip;
  {
    std::lock_guard guard(Lock);
    const TObjectEntry* dc = Find(DC, TKind::DC);
    if (!dc) return -1;
    if (!dc->State.Clip) return 0;
    clip = dc->State.Clip;
    // Undoes the shift made by ExtSelectClipRgn, so a region that was selected reads back in the
    // caller's coordinates. The copy lets Lock go before the region code is called.
    clip->Translate(-dc->Base.x, -dc->Base.y);
  }
  return RegionAssign(Region, *clip) ? 1 : -1;
}

BOOL PtVisible(HDC DC, int32_t X, int32_t Y) {
  std::lock_guard guard(Lock);
  const TObjectEntry* dc = Find(DC, TKind::DC);
  const TSurface* s = SurfaceOf(DC);
  if (!dc || !s) return 0;
  const POINT o = dc->Offset();
  const int32_t x = X + o.x, y = Y + o.y;
  // The right and bottom edges are exclusive: on a surface 10 wide, x = 9 is the last visible
  // column.
  if (x < 0 || y < 0 || x >= s->Width || y >= s->Height) return 0;
  const std::optional<TRegion> e = dc->Effective();
  return !e || e->Contains(x, y);
}

BOOL RectVisible(HDC DC, const RECT* Rect) {
  if (!Rect) return 0;
  std::lock_guard guard(Lock);
  const TObjectEntry* dc = Find(DC, TKind::DC);
  const TSurface* s = SurfaceOf(DC);
  if (!dc || !s) return 0;
  TRegion area(Logical(*dc, Rect->left, Rect->top, Rect->right, Rect->bottom));
  area.Intersect(RECT{0, 0, s->Width, s->Height});
  if (const std::optional<TRegion> e = dc->Effective()) area.Intersect(*e);
  // One shared pixel is enough for the rectangle to count as visible.
  return !area.Empty();
}

namespace {

// Serves both origins through a pointer to member. With Relative set, X and Y are added to the
// present origin instead of replacing it.
BOOL SetOrigin(HDC DC, POINT TDCState::*Which, int32_t X, int32_t Y, bool Relative, POINT* Previous) {
  std::lock_guard guard(Lock);
  TObjectEntry* dc = Find(DC, TKind::DC);
  if (!dc) return 0;
  POINT& p = dc->State.*Which;
  // Written before p changes, as p refers to the live state.
  if (Previous) *Previous = p;
  p = Relative ? POINT{p.x + X, p.y + Y} : POINT{X, Y};
  return 1;
}

BOOL GetOrigin(HDC DC, POINT TDCState::*Which, POINT* Origin) {
  std::lock_guard guard(Lock);
  const TObjectEntry* dc = Find(DC, TKind::DC);
  if (!dc || !Origin) return 0;
  *Origin = dc->State.*Which;
  return 1;
}

}  // namespace

BOOL SetWindowOrgEx(HDC DC, int32_t X, int32_t Y, POINT* Previous) {
  return SetOrigin(DC, &TDCState::WindowOrg, X, Y, false, Previous);
}
BOOL GetWindowOrgEx(HDC DC, POINT* Origin) { return GetOrigin(DC, &TDCState::WindowOrg, Origin); }
BOOL OffsetWindowOrgEx(HDC DC, int32_t Dx, int32_t Dy, POINT* Previous) {
  return SetOrigin(DC, &TDCState::WindowOrg, Dx, Dy, true, Previous);
}
BOOL SetViewportOrgEx(HDC DC, int32_t X, int32_t Y, POINT* Previous) {
  return SetOrigin(DC, &TDCState::ViewportOrg, X, Y, false, Previous);
}
BOOL GetViewportOrgEx(HDC DC, POINT* Origin) { return GetOrigin(DC, &TDCState::ViewportOrg, Origin); }
BOOL OffsetViewportOrgEx(HDC DC, int32_t Dx, int32_t Dy, POINT* Previous) {
  return SetOrigin(DC, &TDCState::ViewportOrg, Dx, Dy, true, Previous);
}

int32_t SaveDC(HDC DC) {
  std::lock_guard guard(Lock);
  TObjectEntry* dc = Find(DC, TKind::DC);
  if (!dc) return 0;
  // Saves the origins and the clip. The selected bitmap and palette are not part of State, so
  // RestoreDC leaves them alone.
  dc->Saved.push_back(dc->State);
  return static_cast<int32_t>(dc->Saved.size());
}

BOOL RestoreDC(HDC DC, int32_t Level) {
  std::lock_guard guard(Lock);
  TObjectEntry* dc = Find(DC, TKind::DC);
  if (!dc) return 0;
  const auto depth = static_cast<int32_t>(dc->Saved.size());
  // A negative level counts back from the newest: with depth 3, -1 means level 3 and -3 means
  // level 1. Level 0 fails the range test below.
  const int32_t target = Level < 0 ? depth + Level + 1 : Level;  // the level to go back to
  if (target < 1 || target > depth) return 0;
  dc->State = dc->Saved[static_cast<size_t>(target - 1)];
  // Drops the restored level together with those saved after it, so each can be restored once.
  dc->Saved.resize(static_cast<size_t>(target - 1));
  return 1;
}

// ---- brushes

COLORREF GetSysColor(int32_t Index) {
  const uint32_t p = SystemColor(static_cast<uint32_t>(Index));
  // Pixel words have red in bits 16..23, a COLORREF has it in the lowest byte, so red and blue
  // change places and alpha is dropped.
  return (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
}

HBRUSH CreateSolidBrush(COLORREF Color) {
  auto entry = std::make_unique<TObjectEntry>();
  entry->Kind = TKind::Brush;
  // The opposite swap, with alpha set to opaque: COLORREF 0x0000FF, pure red, becomes 0xFFFF0000.
  entry->Color = 0xFF000000u | (Color & 0xFF) << 16 | (Color & 0xFF00) | (Color >> 16 & 0xFF);
  std::lock_guard guard(Lock);
  return Insert(std::move(entry));
}

int32_t FillRect(HDC DC, const RECT* Rect, HBRUSH Brush) {
  if (!Rect) return 0;
  std::lock_guard guard(Lock);
  const TObjectEntry* dc = Find(DC, TKind::DC);
  const TSurface* surface = SurfaceOf(DC);
  uint32_t color;
  // Values 1 to 32 are not handles but a system colour index plus one; zero falls through to the
  // lookup.
  if (Brush > 0 && Brush <= 32) {
    color = SystemColor(Brush - 1);
  } else if (const TObjectEntry* brush = Find(Brush, TKind::Brush)) {
    color = brush->Color;
  } else {
    return 0;
  }
  if (!dc || !surface) return 0;
  // Logical orders the sides, so a rectangle given with its corners swapped is filled as well.
  const RECT target = Logical(*dc, Rect->left, Rect->top, Rect->right, Rect->bottom);
  Clipped(*dc, *surface, target, [&](const TSurface& dest) {
    const int32_t x0 = std::max<int32_t>(target.left, dest.Left()), x1 = std::min<int32_t>(target.right, dest.Right());
    const int32_t y0 = std::max<int32_t>(target.top, dest.Top()), y1 = std::min<int32_t>(target.bottom, dest.Bottom());
    if (x0 >= x1) return 1;
    // The fill has one colour, so a single row is built and written for each line.
    const std::vector<uint32_t> row(static_cast<size_t>(x1 - x0), color);
    for (int32_t y = y0; y < y1; ++y) WritePixels(dest, x0, y, x1 - x0, row.data());
    return 1;
  });
  return 1;
}

}  // namespace os
