/*
 * Wraps the system clipboard in nested opens, so that a compound step such as Assign can hold it
 * across several calls. The first block set in a session empties the clipboard and later ones join
 * it, which FEmptied tracks from one outermost Open to the next.
 */
#include "vcl/Clipbrd.h"

#include <memory>

#include "os/Gdi.h"
#include "vcl/Graphics.h"

namespace vcl {

void TClipboard::Open() {
  if (FOpenRefCount == 0) {
    if (!os::OpenClipboard(0)) throw EClipboardException("Cannot open clipboard");
    FEmptied = false;
  }
  ++FOpenRefCount;
}

void TClipboard::Close() {
  if (FOpenRefCount == 0) return;
  if (--FOpenRefCount == 0) os::CloseClipboard();
}

void TClipboard::Clear() {
  Open();
  os::EmptyClipboard();
  FEmptied = true;
  Close();
}

bool TClipboard::HasFormat(uint32_t Format) { return os::IsClipboardFormatAvailable(Format) != 0; }

os::HGLOBAL TClipboard::GetAsHandle(uint32_t Format) {
  Open();
  const auto data = static_cast<os::HGLOBAL>(os::GetClipboardData(Format));
  Close();
  return data;
}

void TClipboard::SetAsHandle(uint32_t Format, os::HGLOBAL Value) {
  Open();
  if (!FEmptied) {
    os::EmptyClipboard();
    FEmptied = true;
  }
  os::SetClipboardData(Format, Value);
  Close();
}

void TClipboard::Assign(TPersistent* Source) {
  auto* graphic = dynamic_cast<TGraphic*>(Source);
  if (!graphic) {
    TPersistent::Assign(Source);
    return;
  }
  uint32_t format = 0;
  os::HGLOBAL data = 0;
  os::HPALETTE palette = 0;
  graphic->SaveToClipboardFormat(format, data, palette);
  // This outer Open keeps the Close inside SetAsHandle from ending the session, so the palette
  // lands beside the block just set.
  Open();
  SetAsHandle(format, data);
  if (palette) os::SetClipboardData(os::CF_PALETTE, palette);
  Close();
}

TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}

}  // namespace vcl
