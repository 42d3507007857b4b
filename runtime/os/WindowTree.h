#pragma once
// What the window functions share of the window tree beyond the window system's own
// interface: the desktop's handle, the class table, and the tree's edits.

#include <map>
#include <memory>
#include <string>

#include "os/WindowSystem.h"

namespace os::ws {

inline constexpr HWND kDesktop = 0xA0000001u;
inline constexpr int32_t kMaxSize = 0x7FFF;

// Registered classes by their name in lower case (Key).
std::map<std::string, std::shared_ptr<TClass>>& Classes();
std::string Key(const char* Name);

bool IsMessageOnly(const TWindow& W);
bool IsTopLevelList(const TWindow& W);
// Native windows of top-level and embedded windows: made, dropped, remade after a move in the tree.
void MakeNative(TWindow& W);
void DropNative(TWindow& W);
void RemakeNatives(TWindow& W);
bool IsDescendant(HWND Ancestor, HWND Window);
bool Enabled(const TWindow& W);  // with all its parents
// Puts W after After in its siblings' z-order (HWND_TOP, HWND_BOTTOM, HWND_TOPMOST as the system has them).
void Restack(TWindow& W, HWND After);
// Forgets a window's record (under the lock).
void Erase(HWND Window);
HWND NewWindowHandle();

}  // namespace os::ws
