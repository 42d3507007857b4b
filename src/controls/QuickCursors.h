#pragma once
// The toolkit's cursor set: cursors 200..213 and replacements of the standard cursors,
// drawn from the glyphs of the cursor font and held in the framework's Screen->Cursors so
// that a control's Cursor property shows them. Each glyph's origin is its hot spot.
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/DIBmp.h"
#include "graphics/QuickFont.h"
#include "os/Geometry.h"
#include "vcl/Controls.h"

namespace controls {

using vcl::TCursor;

// The hot sides of knobs: negative and positive on horizontal knobs, positive and negative
// on vertical ones.
constexpr TCursor crHotSideLeft = 200, crHotSideRight = 201, crHotSideUp = 202, crHotSideDown = 203;

inline constexpr const char* CursorFontName = "LmfCursors.lmffont";

struct TCursorGlyph {
  TCursor Cursor;
  char Glyph;
};
// Every cursor the set replaces but crDefault, whose glyph follows the input device.
inline constexpr TCursorGlyph CursorGlyphs[] = {
    {crHotSideLeft, 'C'},
    {crHotSideRight, 'D'},
    {crHotSideUp, 'E'},
    {crHotSideDown, 'F'},
    // 204 has no glyph.
    {205, 'V'},
    {206, 'm'},
    {207, 'W'},
    {208, 'Q'},
    {209, 'R'},
    {210, 'P'},
    {211, 't'},
    {212, 'u'},
    {213, 'v'},
    {vcl::crArrow, 'Z'},
    {vcl::crSizeAll, 'M'},
    {vcl::crHandPoint, 'U'},
    {vcl::crHelp, 'R'},
    {vcl::crNo, 'l'},
    {vcl::crMultiDrag, 's'},
    {vcl::crVSplit, 'J'},
    {vcl::crHSplit, 'I'},
    {vcl::crNoDrop, 'q'},
    {vcl::crDrag, 'n'},
    {vcl::crUpArrow, 'P'},
    {vcl::crSizeWE, 'G'},
    {vcl::crSizeNWSE, 'O'},
    {vcl::crSizeNS, 'H'},
    {vcl::crSizeNESW, 'N'},
    {vcl::crCross, 'A'},
};
char DefaultCursorGlyph(int32_t InputDeviceType);

// The glyph height for the CursorsPPI setting and the system cursor size: the cursor is
// CursorsPPI × 32 / 96 square from 96 on, else the system's; the glyph half its smaller
// side, 16..64.
int32_t CursorGlyphHeight(int32_t ACursorsPPI, int32_t SystemWidth, int32_t SystemHeight);

// Font becomes the cursor font at that glyph height.
void UseCursorFont(graphics::TQuickFont& Font, int32_t GlyphHeight);

// One cursor's picture: a square 32-bit surface whose side is a multiple of 16, and the
// hot spot, one pixel below the glyph's origin.
struct TCursorImage {
  std::unique_ptr<graphics::TDIB> Bitmap;
  os::POINT HotSpot{};
};
// Font is the cursor font at the glyph height. With Shadow, a soft shadow lies below and
// to the right; then a black outline, then the white glyph. No bitmap when the glyph
// draws nothing.
TCursorImage DrawCursorGlyph(graphics::TQuickFont& Font, char Glyph, bool Shadow);

// What the set holds now (empty when the cursor font is missing).
struct TBuiltCursor {
  TCursor Cursor;
  char Glyph;
  os::HCURSOR Handle;
};
const std::vector<TBuiltCursor>& BuiltCursors();

// Builds the set anew from the current settings (InputDeviceType, CursorsPPI, the system
// cursor size and shadow) and puts it into Screen->Cursors; the previous set is released.
void RebuildCursors();
// Gives the replaced cursors back to the system's.
void ReleaseCursors();

// Module start (builds the set and follows changes of the input device) and end.
void StartQuickCursors();
void EndQuickCursors();

}  // namespace controls
