#pragma once
// Files that come from outside (states, MIDI files, fonts, images, registry files): read
// only when they are regular files, opened without blocking so that a FIFO or a device
// never waits for a writer, and never more than a cap, since a file that grows or never
// ends is none of them.
#include <cstddef>
#include <string>

namespace os {

// A descriptor open for reading on a regular file, or −1 with Why set ("not a regular
// file", or the system's reason). Missing tells a file that does not exist.
int OpenOutsideFile(const std::string& Path, std::string& Why, bool* Missing = nullptr);

// The whole file, at most MaxBytes; false with Why set (and Bytes empty) otherwise.
bool ReadOutsideFile(const std::string& Path, size_t MaxBytes, std::string& Bytes, std::string& Why,
                     bool* Missing = nullptr);

// "16 MiB" for the messages of a cap.
std::string SizeText(size_t Bytes);

}  // namespace os
