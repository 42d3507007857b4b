#pragma once
// An xcb reply or error is one block from malloc that the caller frees: held here.

#include <cstdlib>
#include <memory>

namespace os::x11 {

struct TReplyFree {
  void operator()(void* Reply) const { std::free(Reply); }
};
template <class T>
using TReply = std::unique_ptr<T, TReplyFree>;

}  // namespace os::x11
