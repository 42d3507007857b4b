#pragma once
// The CLIPBOARD selection: what this process offers (answered from its own copy while
// it owns the selection) and what another client offers (asked for and waited on).
// Text travels as UTF8_STRING, device-independent bitmaps as image/bmp, other formats
// under a name of their own that only processes of this system read.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "os/x11/X11Connection.h"

namespace os::x11 {

class TX11Clipboard {
 public:
  explicit TX11Clipboard(const TX11Connection& Connection);
  ~TX11Clipboard();
  TX11Clipboard(const TX11Clipboard&) = delete;
  TX11Clipboard& operator=(const TX11Clipboard&) = delete;

  // The hidden window that owns the selection and receives the answers.
  uint32_t Window() const;
  // Events read while waiting for an answer that are not the answer go here (the
  // receiver frees them with free()).
  void SetDeferred(std::function<void(TXEvent*)> Deferred);

  // Takes the selection with nothing offered yet.
  bool Empty();
  // Offers Data in Format besides what is offered already (the first write after another
  // client took the selection starts a new set).
  bool Write(uint32_t Format, const std::vector<uint8_t>& Data);
  // This process holds the selection (asked of the server).
  bool Owned();
  // What the owner offers in Format; false when there is no owner, it has no such
  // format or it does not answer within a second.
  bool Read(uint32_t Format, std::vector<uint8_t>& Data);

  // Answers requests for the selection and notes its loss; true when Event was one of those.
  bool Handle(const TXEvent& Event);

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

// The conversions between the system's clipboard formats and what travels over X.
// Windows text (CF_TEXT, zero-terminated) and UTF-16 text (CF_UNICODETEXT) become UTF-8
// without the terminator; a packed bitmap (CF_DIB) becomes a BMP file. Answers false
// when the data does not have the form its format says.
bool ClipboardToWire(uint32_t Format, const std::vector<uint8_t>& Data, std::vector<uint8_t>& Wire);
bool ClipboardFromWire(uint32_t Format, const std::vector<uint8_t>& Wire, std::vector<uint8_t>& Data);

}  // namespace os::x11
