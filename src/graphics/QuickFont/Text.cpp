// Text measuring and drawing on a surface through the font library.
#include <algorithm>
#include <cmath>

#include "graphics/QuickFont.h"
#include "os/Sync.h"
#include "graphics/QuickFont/Internal.h"

namespace graphics {

using quickfont::RoundEven;

namespace {

// A VCL colour (0xAABBGGRR) as a pixel word (0xAARRGGBB).
uint32_t PixelWord(uint32_t Color) { return (Color & 0xFF00FF00u) | ((Color & 0xFFu) << 16) | ((Color >> 16) & 0xFFu); }

}  // namespace

// Decodes UTF-8 strictly. A byte that does not begin a valid sequence becomes one U+FFFD and
// decoding resumes at the very next byte, so one damaged character never swallows the good text
// after it.
std::u16string ToUtf16(const String& Text) {
  std::u16string result;
  result.reserve(Text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(Text.data());
  const auto* end = p + Text.size();
  while (p < end) {
    char32_t c = *p;
    // The high bits of the lead byte give the number of continuation bytes. A stray continuation
    // byte such as 0x80 fits no pattern and gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    // Rejecting a sequence cut off by the end of the text here keeps the reads of p[i] below
    // inside the buffer.
    if (extra < 0 || end - p <= extra) {
      result.push_back(u'\uFFFD');
      ++p;
      continue;
    }
    c &= extra == 0 ? 0x7F : (0x3F >> extra);
    bool valid = true;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (p[i] & 0x3F);
    }
    // The smallest code point each length may carry. The bytes C0 80 decode to 0, which is below
    // 0x80, so this overlong form is refused, as are encoded surrogates.
    const char32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (!valid || c < least[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
      result.push_back(u'\uFFFD');
      ++p;
      continue;
    }
    p += extra + 1;
    // Code points past the 16-bit range become a surrogate pair: U+1F600 leaves 0xF600, which
    // splits into D83D and DE00.
    if (c >= 0x10000) {
      result.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      result.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      result.push_back(static_cast<char16_t>(c));
    }
  }
  return result;
}

// Box is the layout area on entry and, when a measuring flag is set, the measured box on return.
// Measuring goes on even with an Alpha below 1, since only the drawing depends on it.
void DrawText(TDIB* Surface, TQuickFont* Font, const String& Text, int32_t Alpha, uint32_t Color, uint32_t Flags,
              TTextBox& Box) {
  const bool measuring = (Flags & QTF_MeasureMask) != 0;
  if (!Surface || !Font || (Alpha < 1 && !measuring)) return;
  fontlib::TFontObject* object = Font->Object();
  if (!object) return;
  const TRect savedClip = Surface->ClipRect;
  if (Flags & QTF_ClipToBox) {
    const TRect box{RoundEven(Box.Left), RoundEven(Box.Top), RoundEven(Box.Right), RoundEven(Box.Bottom)};
    // A false result ends the call, so the caller's clip must be put back here as well, and a
    // measuring caller gets an empty box rather than its own input.
    if (!Surface->IntersectClipRect(box)) {
      Surface->ClipRect = savedClip;
      if (measuring) Box = TTextBox{};
      return;
    }
  }
  const TRect target = Surface->ClipRect;
  const std::u16string text = ToUtf16(Text);
  TLayoutRequest request;
  // The library writes 32-bit pixels only.
  const bool draws =
      Alpha >= 1 && !(Flags & QTF_MeasureOnly) && !target.IsEmpty() && Surface->Bits && Surface->BitCount == 32;
  if (draws) {
    Surface->BeginWrite();
    request.Target = Surface->PixelPtr(target.Left, target.Top);
  }
  request.Stride = Surface->WidthBytes;
  request.Width = target.Width();
  request.Height = target.Height();
  // The layout works relative to the top left corner of the clip: a box at 30 under a clip
  // starting at 10 is passed as 20. YOffset moves only the top edge.
  request.Left = Box.Left - target.Left;
  request.Top = Box.Top - target.Top + Font->YOffset;
  request.Right = Box.Right - target.Left;
  request.Bottom = Box.Bottom - target.Top;
  // The request borrows this pointer, so the converted text has to live until Layout returns.
  request.Text = text.c_str();
  request.Alpha = Alpha;
  request.Color = PixelWord(Color);
  request.Flags = Flags;
  request.XSpacing = Font->XSpacing;
  request.YSpacing = Font->YSpacing;
  request.MaxXSpacing = Font->MaxXSpacing;
  object->Entries->Layout(object, &request);
  if (measuring) {
    // The ink box lies where the pixels are; the line box is taken back out of the shift.
    const double shift = (Flags & QTF_MeasureMask) == QTF_MeasureFromTop ? 0 : Font->YOffset;
    Box.Left = request.Left + target.Left;
    Box.Top = request.Top + target.Top - shift;
    Box.Right = request.Right + target.Left;
    Box.Bottom = request.Bottom + target.Top - shift;
  }
  Surface->ClipRect = savedClip;
}

// Integer form of DrawText. Rect is rounded and written back only when measuring; otherwise it
// stays as the caller passed it.
void DrawTextRect(TDIB* Surface, TQuickFont* Font, const String& Text, int32_t Alpha, uint32_t Color, uint32_t Flags,
                  TRect& Rect) {
  TTextBox box{static_cast<double>(Rect.Left), static_cast<double>(Rect.Top), static_cast<double>(Rect.Right),
               static_cast<double>(Rect.Bottom)};
  DrawText(Surface, Font, Text, Alpha, Color, Flags, box);
  if (Flags & QTF_MeasureMask)
    Rect = TRect{RoundEven(box.Left), RoundEven(box.Top), RoundEven(box.Right), RoundEven(box.Bottom)};
}

// Without a shared thread bank no record is made, which is why the destructor checks the record
// and the bank separately. Workers of 0 or less takes the bank's own worker count, but at least 1.
TQuickBankJob::TQuickBankJob(fontlib::TBankJobProc Proc, void* Context, int32_t Workers, int32_t FirstIndex) {
  const TFontLibrary& library = FontLibrary();
  if (!library.AcquireSharedThreadBank) return;
  FBank = library.AcquireSharedThreadBank(1);
  if (!FBank) return;
  const int32_t count = Workers > 0 ? Workers : std::max(1, FBank->Entries->WorkerCount(FBank));
  FRecord = static_cast<fontlib::TBankJob*>(::operator new(fontlib::BankJobSize(count)));
  FRecord->WorkerCount = count;
  FRecord->State = fontlib::bjIdle;
  FRecord->Proc = Proc;
  FRecord->Context = Context;
  FRecord->Event = os::CreateEvent(nullptr, 0, 0, nullptr);
  // Each entry carries its own index and a pointer back to the record: FirstIndex 5 with 4 workers
  // gives 5, 6, 7 and 8.
  for (int32_t i = 0; i < count; ++i) (FRecord->Entries + i)[0] = {FirstIndex + i, FRecord, nullptr};
}

TQuickBankJob::~TQuickBankJob() {
  if (FRecord) {
    os::CloseHandle(FRecord->Event);
    ::operator delete(FRecord);
  }
  if (FBank) FBank->Entries->Release(FBank);
}

// Starts the job and waits for it in the same call, so the caller gets control back only after
// WaitJob returns.
void TQuickBankJob::Run() {
  if (!Valid()) return;
  FBank->Entries->StartJob(FBank, FRecord);
  FBank->Entries->WaitJob(FBank, FRecord);
}

}  // namespace graphics
