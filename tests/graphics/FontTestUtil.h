#pragma once
// The font tests run on the staged folder: its registry names the shared DLL folder (for
// Artwork/Fonts) and the installed fonts. The suite switches the registry to it and
// restarts the font module, and puts both back afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "graphics/QuickFont.h"
#include "os/Module.h"
#include "os/Registry.h"
#include "platform/HostPaths.h"

namespace font_testing {

inline std::string StageFolder() { return vcl::ExtractFilePath(os::GetExecutablePath()); }

inline void RestartFonts() {
  platform::RecomputeHostPaths();
  graphics::EndQuickFonts();
  graphics::StartQuickFonts();
}

inline void UseStagedRegistry(const std::string& Extra = "") {
  std::vector<os::TRegistrySource> sources{{StageFolder() + "registry.reg", os::rhBoth}};
  if (!Extra.empty()) sources.push_back({Extra, os::rhBoth});
  os::SetRegistrySources(sources);
  RestartFonts();
}

// No registry file at all: what a process sees with none beside its libraries.
inline void UseNoRegistry() {
  os::SetRegistrySources({});
  RestartFonts();
}

inline void UseDefaultRegistry() {
  os::ReloadRegistry();
  RestartFonts();
}

class TStagedFonts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseStagedRegistry(); }
  static void TearDownTestSuite() { UseDefaultRegistry(); }
};

// Bounds of the pixels that differ from Background; empty when none.
inline vcl::TRect ChangedBounds(graphics::TDIB& Surface, uint32_t Background) {
  vcl::TRect bounds{Surface.Width, Surface.Height, 0, 0};
  for (int32_t y = 0; y < Surface.Height; ++y)
    for (int32_t x = 0; x < Surface.Width; ++x)
      if (Surface.GetPixel(x, y) != Background) {
        bounds.Left = std::min(bounds.Left, x), bounds.Top = std::min(bounds.Top, y);
        bounds.Right = std::max(bounds.Right, x + 1), bounds.Bottom = std::max(bounds.Bottom, y + 1);
      }
  return bounds.IsEmpty() ? vcl::TRect{} : bounds;
}

}  // namespace font_testing
