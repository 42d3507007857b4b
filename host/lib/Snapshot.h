#pragma once
// The editor's picture as a host takes it: the editor shown in a host window, then painted
// into the host's buffer through the EditorSnapshot command.
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/KP_PlugClass.h"

namespace host {

// Rows top-down, three bytes per pixel in red, green, blue order.
struct TPicture {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Rgb;
};

// The host's buffer of an EditorSnapshot (bottom-up rows of blue, green, red, no padding)
// as a picture.
TPicture PictureFromSnapshot(const std::vector<uint8_t>& Buffer, int32_t Width, int32_t Height);

// Sends EditorSnapshot with a buffer of MaxWidth × MaxHeight; false with Error when the
// plug-in wrote nothing.
bool TakeSnapshot(kp::TKestrelPlug* Plug, int32_t MaxWidth, int32_t MaxHeight, TPicture& Picture, std::string& Error);

// Opens the editor in a host window of Width × Height (the editor fills it), runs it for SettleMs
// of the headless window system's stepped clock (its intro ends, whatever the load) with the
// window hidden, so that nothing is painted before the snapshot, takes the snapshot and hides
// the editor again. False with Error on another window system.
bool SnapshotEditor(kp::TKestrelPlug* Plug, int32_t Width, int32_t Height, int32_t SettleMs, TPicture& Picture,
                    std::string& Error);

}  // namespace host
