#pragma once
// The font library's binary interface, shared by the library and the program that
// loads it. Objects are handed out as a pointer to a table of entries (the object
// first in every call); the calling convention is stdcall on 32-bit x86.
//
// Layout flags (TLayoutRequest::Flags):
//   bits 0-1   0x3        horizontal alignment: 0 left, 1 right, 2 centre
//   bit 2      0x4        "&" marks an accelerator: hidden, the next character underlined, "&&" is "&"
//   bits 3-4   0x18       vertical placement: 0 top, 0x08 bottom, 0x10 centre of the ink box,
//                         0x18 centre of the line box
//   bit 5      0x20       vertical centre on the capital height (takes precedence over bits 3-4)
//   bit 6      0x40       end ellipsis: a line wider than the box ends in "..."
//   bit 7      0x80       start ellipsis: the line's start is replaced by "..."
//   bit 8      0x100      path ellipsis: the middle is replaced by "..."
//   bit 11     0x800      word wrap at spaces (a word wider than the box is broken)
//   bit 13     0x2000     fill width: the extra spacing grows, up to MaxXSpacing per gap, so the
//                         line fills the box
//   bit 15     0x8000     pixel snap: each line starts on a whole pixel and baseline
//   bit 18     0x40000    clip drawing to the layout box
//   bit 19     0x80000    measure only: nothing is drawn even with a target
//   bits 20-21 0x300000   report the box: 1 the line box (advances and line heights), 2 the ink box
//                         (covered pixels), 3 their union
//   bit 25     0x2000000  keep inside: a line wider than the box starts at its left edge
// Other bits are ignored. Line breaks: "\n", "\r\n" and "\r" start a new line.
//
// Alpha is 0..256 (256 opaque). Above 256 it is a gain on the coverage that is capped at
// full cover: 272 draws solid pixels as 256 does and makes edge pixels 1/16 stronger.
#include <cstddef>
#include <cstdint>

#include "os/Sync.h"

#if defined(__i386__)
#define QF_CALL __attribute__((stdcall))
#else
#define QF_CALL
#endif

namespace fontlib {

// The 36-byte parameter block of a font.
struct TFontParams {
  uint32_t Reserved = 0;
  float Height = 16;       // pixels, 1..1000
  float Aspect = 1;        // horizontal scale
  float Weight = 0;        // emboldening in pixels; negative lightens
  float WeightAspect = 0;  // vertical emboldening as a share of Weight
  float Italic = 0;        // slant; 1 shears by 0.3 of the height
  float Sharpness = 1;     // coverage contrast; above 1 sharper, below softer
  uint16_t Filter = 1;     // TQFFilter
  uint16_t Hinting = 1;    // TQFHinting
  uint32_t FontFlags = 0;  // ffGlyphFont marks a glyph font
};
static_assert(sizeof(TFontParams) == 36);

// FontFlags: glyph fonts (no shaping features, the glyphs' own metrics).
constexpr uint32_t ffGlyphFont = 0x20;
constexpr uint32_t ffSymbolFont = 0x100;

enum : uint16_t {
  qffNone,
  qffDefault,
  qffSharper,
  qffSmoother,
  qffGreyscale,
  qffBlur,
  qffLightShadow,
  qffStrongShadow,
  qffGlow,
  qffOutGlow,
  qffCount
};
enum : uint16_t { qfhNone, qfhDefault, qfhLight, qfhInternal, qfhLCD, qfhCount };

constexpr uint32_t lfAlignMask = 0x3, lfRight = 0x1, lfCenter = 0x2;
constexpr uint32_t lfPrefix = 0x4;
constexpr uint32_t lfVMask = 0x18, lfBottom = 0x08, lfVCenterInk = 0x10, lfVCenter = 0x18;
constexpr uint32_t lfVCenterUpper = 0x20;
constexpr uint32_t lfEndEllipsis = 0x40, lfStartEllipsis = 0x80, lfPathEllipsis = 0x100;
constexpr uint32_t lfWordWrap = 0x800;
constexpr uint32_t lfFillWidth = 0x2000;
constexpr uint32_t lfSnap = 0x8000;
constexpr uint32_t lfClipBox = 0x40000;
constexpr uint32_t lfMeasureOnly = 0x80000;
constexpr uint32_t lfReportMask = 0x300000, lfReportLine = 0x100000, lfReportInk = 0x200000;
constexpr uint32_t lfKeepInside = 0x2000000;

// One measuring or drawing call. Offsets are those of the 32-bit build.
struct TLayoutRequest {
  uint32_t Reserved = 0;           // 0
  uint8_t* Target = nullptr;       // 4: first pixel of the target area; null when measuring
  int32_t Stride = 0;              // 8: bytes per row
  int32_t Width = 0;               // 12
  int32_t Height = 0;              // 16
  double Left = 0;                 // 20: layout box relative to the target area
  double Top = 0;                  // 28
  double Right = 0;                // 36: on return the right edge of the laid-out text
  double Bottom = 0;               // 44: on return the bottom edge
  const char16_t* Text = nullptr;  // 52: zero-terminated
  int32_t Alpha = 256;             // 56
  uint32_t Color = 0;              // 60: pixel word 0xAARRGGBB (not premultiplied)
  uint32_t Flags = 0;              // 64
  double XSpacing = 0;             // 68
  double YSpacing = 1;             // 76
  double MaxXSpacing = 8;          // 84
};
#if defined(__i386__)
static_assert(offsetof(TLayoutRequest, Target) == 4 && offsetof(TLayoutRequest, Stride) == 8);
static_assert(offsetof(TLayoutRequest, Width) == 12 && offsetof(TLayoutRequest, Height) == 16);
static_assert(offsetof(TLayoutRequest, Left) == 20 && offsetof(TLayoutRequest, Top) == 28);
static_assert(offsetof(TLayoutRequest, Right) == 36 && offsetof(TLayoutRequest, Bottom) == 44);
static_assert(offsetof(TLayoutRequest, Text) == 52 && offsetof(TLayoutRequest, Alpha) == 56);
static_assert(offsetof(TLayoutRequest, Color) == 60 && offsetof(TLayoutRequest, Flags) == 64);
static_assert(offsetof(TLayoutRequest, XSpacing) == 68 && offsetof(TLayoutRequest, YSpacing) == 76);
static_assert(offsetof(TLayoutRequest, MaxXSpacing) == 84 && sizeof(TLayoutRequest) == 92);
#endif

// GetMetrics fills seven floats, in pixels.
enum { fmAscent, fmDescent, fmCapHeight, fmLineHeight, fmXHeight, fmAverageWidth, fmMaxAdvance, fmCount };

struct TFontObject;
struct TFontObjectEntries {
  void(QF_CALL* Release)(TFontObject* Self);
  void(QF_CALL* AddRef)(TFontObject* Self);         // not used by the program
  int32_t(QF_CALL* FaceLoaded)(TFontObject* Self);  // not used by the program: 0 on the fallback face
  void(QF_CALL* Layout)(TFontObject* Self, TLayoutRequest* Request);
  void(QF_CALL* GetMetrics)(TFontObject* Self, float* Values);
};
struct TFontObject {
  const TFontObjectEntries* Entries;
};

// A job of the shared worker bank: the program fills it, the bank runs Proc once per
// entry (on as many workers as the job has) and sets Event when all have finished.
struct TBankJob;
struct TBankJobEntry {
  int32_t Index;  // first index + entry number
  TBankJob* Job;
  void* Free;  // the work procedure's own
};
using TBankJobProc = void(QF_CALL*)(TBankJobEntry* Entry);
struct TBankJob {
  int32_t WorkerCount;
  int32_t State;  // 2 idle, 1 running
  TBankJobProc Proc;
  void* Context;
  os::HANDLE Event;          // an auto-reset event of the OS layer
  TBankJobEntry Entries[1];  // WorkerCount of them
};
constexpr int32_t bjIdle = 2, bjRunning = 1;
inline size_t BankJobSize(int32_t Workers) {
  return offsetof(TBankJob, Entries) + sizeof(TBankJobEntry) * static_cast<size_t>(Workers < 1 ? 1 : Workers);
}

struct TThreadBank;
struct TThreadBankEntries {
  void(QF_CALL* Release)(TThreadBank* Self);
  int32_t(QF_CALL* WorkerCount)(TThreadBank* Self);
  void(QF_CALL* StartJob)(TThreadBank* Self, TBankJob* Job);
  void(QF_CALL* WaitJob)(TThreadBank* Self, TBankJob* Job);
};
struct TThreadBank {
  const TThreadBankEntries* Entries;
};

// The exports, by name.
using TAcquireFont = TFontObject*(QF_CALL*)(const char* FileName, const TFontParams* Params);
using TCleanUp = void(QF_CALL*)();
using TGetStats = int32_t(QF_CALL*)();  // number of cached font objects
using TAcquireThreadBank = TThreadBank*(QF_CALL*)(int32_t Shared);

// The shared animation timer: steps run once per display frame on the thread that first
// acquired it, in the order they were added. A step added while the list runs first runs
// in the next frame; one removed while it runs is not called again.
using TAnimStep = bool(QF_CALL*)(void* Object);
struct TAnimTimer;
struct TAnimTimerEntries {
  // Frames since the previous run of the steps, at least 1.
  int32_t(QF_CALL* ElapsedTicks)(TAnimTimer* Self);
  // The frame period in milliseconds.
  int32_t(QF_CALL* TickLength)(TAnimTimer* Self);
  void(QF_CALL* SetFramePeriod)(TAnimTimer* Self, int32_t Milliseconds);
  void(QF_CALL* Release)(TAnimTimer* Self);
  // Counts frames afresh from now (a window became visible after a pause).
  void(QF_CALL* Wake)(TAnimTimer* Self);
  // 0 failed, 1 added, 2 already registered.
  int32_t(QF_CALL* Add)(TAnimTimer* Self, TAnimStep Step, void* Object);
  bool(QF_CALL* Remove)(TAnimTimer* Self, TAnimStep Step, void* Object);
  bool(QF_CALL* RemoveAll)(TAnimTimer* Self, void* Object);
};
struct TAnimTimer {
  const TAnimTimerEntries* Entries;
};
constexpr int32_t atFailed = 0, atAdded = 1, atAlreadyAdded = 2;
using TAcquireAnimTimer = TAnimTimer*(QF_CALL*)();
// The message the timer's window takes a frame by (the application range).
constexpr uint32_t AnimFrameMessage = 0x8FFB;

}  // namespace fontlib
