#pragma once
// The framework's view of the clipboard: formats, handles, and graphics assigned to it.
#include <cstdint>

#include "os/Clipboard.h"
#include "vcl/Classes.h"

namespace vcl {

class EClipboardException : public Exception {
 public:
  using Exception::Exception;
};

class TClipboard : public TPersistent {
 public:
  // Opens nest; the system clipboard is opened once and closed with the last Close.
  void Open();
  void Close();
  void Clear();
  bool HasFormat(uint32_t Format);
  // The block held for Format (the clipboard keeps it), or 0.
  os::HGLOBAL GetAsHandle(uint32_t Format);
  // Replaces everything with one block, which the clipboard takes.
  void SetAsHandle(uint32_t Format, os::HGLOBAL Value);
  // A graphic puts itself on the clipboard in its own format.
  void Assign(TPersistent* Source) override;

 private:
  int32_t FOpenRefCount = 0;
  bool FEmptied = false;
};

// The process-wide clipboard object, made on first use.
TClipboard* Clipboard();

}  // namespace vcl
