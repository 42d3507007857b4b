#include "host/lib/Snapshot.h"

#include "host/lib/GuiLoop.h"
#include "os/Headless.h"

namespace host {

namespace {
// Large enough for the editor at every display scaling.
constexpr int32_t MaxSnapshotSide = 2048;
}  // namespace

TPicture PictureFromSnapshot(const std::vector<uint8_t>& Buffer, int32_t Width, int32_t Height) {
  TPicture picture;
  picture.Width = Width;
  picture.Height = Height;
  const size_t row = 3 * static_cast<size_t>(Width);
  picture.Rgb.resize(row * static_cast<size_t>(Height));
  for (int32_t y = 0; y < Height; ++y) {
    // Rows are packed at the written width, not the buffer's maximum, and flipped: with Height 3,
    // y = 0 reads row 2.
    const uint8_t* from = Buffer.data() + static_cast<size_t>(Height - 1 - y) * row;
    uint8_t* to = picture.Rgb.data() + static_cast<size_t>(y) * row;
    for (size_t x = 0; x < row; x += 3) {
      to[x] = from[x + 2];
      to[x + 1] = from[x + 1];
      to[x + 2] = from[x];
    }
  }
  return picture;
}

bool TakeSnapshot(kp::TKestrelPlug* Plug, int32_t MaxWidth, int32_t MaxHeight, TPicture& Picture, std::string& Error) {
  if (MaxWidth <= 0 || MaxHeight <= 0) {
    Error = "a snapshot needs a buffer of at least one pixel";
    return false;
  }
  std::vector<uint8_t> buffer(3 * static_cast<size_t>(MaxWidth) * static_cast<size_t>(MaxHeight));
  // The written sizes start at 0, so a command that paints nothing shows up as a failure below.
  kp::SnapshotRecord record{buffer.data(), MaxWidth, MaxHeight, 0, 0, 0};
  Plug->HostCommand(kp::pcEditorSnapshot, 0, reinterpret_cast<intptr_t>(&record));
  // A size beyond the maximum would make the copy read past the buffer.
  if (record.WidthWritten <= 0 || record.HeightWritten <= 0 || record.WidthWritten > MaxWidth ||
      record.HeightWritten > MaxHeight) {
    Error = "the plug-in painted no snapshot of its editor (" + std::to_string(record.WidthWritten) + " x " +
            std::to_string(record.HeightWritten) + " written)";
    return false;
  }
  Picture = PictureFromSnapshot(buffer, record.WidthWritten, record.HeightWritten);
  return true;
}

bool SnapshotEditor(kp::TKestrelPlug* Plug, int32_t Width, int32_t Height, int32_t SettleMs, TPicture& Picture,
                    std::string& Error) {
  // The editor's animations advance a frame period per frame that runs: on the clock of the
  // running system a loaded machine runs fewer of them in the same time. On the stepped clock
  // every frame runs, however long it takes. (It stays stepped: back on the running clock,
  // time would go backwards by what was stepped ahead.)
  if (!os::headless::UseSteppedClock(true)) {
    Error = "a snapshot is taken on the headless window system (TERNION_DISPLAY=headless)";
    return false;
  }
  THostWindow window("Ternion", Width, Height, false);
  if (!window.Handle()) {
    Error = "cannot make a host window for the editor";
    return false;
  }
  window.SetClientSize(Width, Height);
  // The window stays hidden while the intro runs: its frames are not painted (nothing in a
  // hidden window is), only stepped, and the snapshot paints the editor as it ends.
  window.SetVisible(false);
  TShownEditor editor(Plug, window.Handle());
  // A poll loop's turns, its waits on the stepped clock: a millisecond at a time until the
  // descriptor says work waits or the plug-in's timeout has passed. (Timer-queue timers, such
  // as the animation timer's, are not in the timeout: they post to the descriptor.) Once the
  // editor has asked for nothing for QuietMs, no frame is coming: its intro is over.
  constexpr int32_t QuietMs = 100;
  for (int32_t passed = 0, quiet = 0; passed < SettleMs && quiet < QuietMs;) {
    Plug->HostIdle();
    const kp::EventLoopInfo loop = QueryEventLoop(Plug);
    int32_t waited = 0;
    bool work = false;
    do {
      os::headless::Step(1);
      ++passed, ++waited, ++quiet;
      work = WaitForWork(loop, 0) || (loop.TimeoutMs >= 0 && waited >= loop.TimeoutMs);
    } while (passed < SettleMs && quiet < QuietMs && !work);
    if (work) quiet = 0;
  }
  Plug->HostIdle();
  // A buffer of the editor's size: one for the largest editor would be megabytes to clear.
  const os::SIZE size = editor.Size();
  return TakeSnapshot(Plug, size.cx > 0 ? size.cx : MaxSnapshotSide, size.cy > 0 ? size.cy : MaxSnapshotSide, Picture,
                      Error);
}

}  // namespace host
