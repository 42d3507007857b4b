#pragma once
// Fonts and text output on device contexts: logical fonts matched to the faces the system
// has, text measured and drawn anti-aliased into the DC's pixels (origin and clip honoured).
// Text is UTF-8; invalid bytes are drawn as U+FFFD.
#include <cstdint>

#include "os/Gdi.h"
#include "os/Geometry.h"
#include "os/Window.h"

namespace os {

using HFONT = uint32_t;

constexpr int32_t LF_FACESIZE = 32;

constexpr COLORREF RGB(BYTE Red, BYTE Green, BYTE Blue) {
  return static_cast<COLORREF>(Red) | static_cast<COLORREF>(Green) << 8 | static_cast<COLORREF>(Blue) << 16;
}

struct LOGFONTA {
  LONG lfHeight;  // < 0: character height in pixels; > 0: cell height; 0: the default
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;  // 0 (normal) or 1 .. 1000
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTA) == 60);

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;

// Stock objects.
constexpr int32_t SYSTEM_FONT = 13;
constexpr int32_t DEFAULT_GUI_FONT = 17;

// Background modes.
constexpr int32_t TRANSPARENT = 1;
constexpr int32_t OPAQUE = 2;

// Text alignment (SetTextAlign).
constexpr UINT TA_TOP = 0;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT GDI_ERROR = 0xFFFFFFFFu;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

// ExtTextOutA options.
constexpr UINT ETO_OPAQUE = 0x2;
constexpr UINT ETO_CLIPPED = 0x4;

// DrawTextA formats.
constexpr UINT DT_TOP = 0x0;
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_NOCLIP = 0x100;
constexpr UINT DT_CALCRECT = 0x400;
constexpr UINT DT_NOPREFIX = 0x800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
constexpr UINT DT_HIDEPREFIX = 0x100000;

// A font for Font; 0 when no face at all can be had.
HFONT CreateFontIndirectA(const LOGFONTA* Font);
HFONT CreateFontA(int32_t Height, int32_t Width, int32_t Escapement, int32_t Orientation, int32_t Weight, DWORD Italic,
                  DWORD Underline, DWORD StrikeOut, DWORD CharSet, DWORD OutPrecision, DWORD ClipPrecision,
                  DWORD Quality, DWORD PitchAndFamily, const char* FaceName);
// Shared objects: selecting them is fine, deleting them does nothing.
HGDIOBJ GetStockObject(int32_t Object);
// The logical font behind a font handle; answers the bytes written (0 for another handle).
int32_t GetObjectA(HGDIOBJ Object, int32_t Size, void* Out);

COLORREF SetTextColor(HDC DC, COLORREF Color);
COLORREF GetTextColor(HDC DC);
COLORREF SetBkColor(HDC DC, COLORREF Color);
COLORREF GetBkColor(HDC DC);
int32_t SetBkMode(HDC DC, int32_t Mode);
int32_t GetBkMode(HDC DC);
UINT SetTextAlign(HDC DC, UINT Align);
UINT GetTextAlign(HDC DC);

BOOL GetTextMetricsA(HDC DC, TEXTMETRICA* Metrics);
// Count bytes of Text: width of the advances, height of the font's cell.
BOOL GetTextExtentPoint32A(HDC DC, const char* Text, int32_t Count, SIZE* Size);
BOOL TextOutA(HDC DC, int32_t X, int32_t Y, const char* Text, int32_t Count);
// Dx, when given, holds the advance of each character (code point) in turn.
BOOL ExtTextOutA(HDC DC, int32_t X, int32_t Y, UINT Options, const RECT* Rect, const char* Text, UINT Count,
                 const int32_t* Dx);
// Count < 0: Text ends at its zero byte. Answers the height of the text (0 on failure);
// with DT_CALCRECT, Rect is set to the text's extent and nothing is drawn.
int32_t DrawTextA(HDC DC, const char* Text, int32_t Count, RECT* Rect, UINT Format);

}  // namespace os
