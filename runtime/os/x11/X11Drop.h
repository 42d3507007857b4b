#pragma once
// Files dropped from other programs: the receiving side of the XDND protocol (version 5)
// for windows that take files, reading what is dropped as a text/uri-list.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "os/Backend.h"
#include "os/x11/X11Connection.h"

namespace os::x11 {

class TX11DropTarget {
 public:
  explicit TX11DropTarget(const TX11Connection& Connection);
  ~TX11DropTarget();
  TX11DropTarget(const TX11DropTarget&) = delete;
  TX11DropTarget& operator=(const TX11DropTarget&) = delete;

  // Window (a top-level one of ours) tells drag sources that it takes drops, or no longer.
  void SetAware(uint32_t Window, bool Aware);
  // Window is gone: a drag over it ends.
  void Forget(uint32_t Window);
  // Answers the protocol's messages and reads the dropped list; true when Event was one
  // of those. A drop read whole becomes a FileDrop event in Out.
  bool Handle(const TXEvent& Event, std::vector<TBackendEvent>& Out);

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

// The local file names of a text/uri-list: file: URIs without a host, with localhost or
// with Host, percent escapes decoded. Lines end with CRLF (or LF; the last one may end
// with nothing); comments (#), other schemes, other hosts, bad escapes and names holding a
// zero byte are left out. Names are bytes as the file system has them (UTF-8 or not).
std::vector<std::string> ParseUriList(std::string_view Data, std::string_view Host);

}  // namespace os::x11
