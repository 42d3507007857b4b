#pragma once
// Graphics: the shared-image and graphic base classes, the registry of graphic classes by
// file extension and clipboard format, and the picture that loads through it.
#include <cstdint>
#include <memory>

#include "os/Clipboard.h"
#include "os/Gdi.h"
#include "vcl/Classes.h"
#include "vcl/Streams.h"
#include "vcl/Types.h"

namespace vcl {

class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// A system object (bitmap, device context) could not be made.
class EOutOfResources : public Exception {
 public:
  using Exception::Exception;
};

class TCanvas;  // the drawing surface of the framework; comes with the controls
class TGraphic;

// A class reference: what the virtual constructor of a graphic class needs.
struct TGraphicClassInfo {
  const char* ClassName;
  TGraphic* (*Create)();
};
using TGraphicClass = const TGraphicClassInfo*;

// Reference-counted image data behind graphics; the last Release frees it.
class TSharedImage {
 public:
  TSharedImage() = default;
  TSharedImage(const TSharedImage&) = delete;
  TSharedImage& operator=(const TSharedImage&) = delete;

  void Reference() { ++FRefCount; }
  void Release();
  int32_t RefCount() const { return FRefCount; }

 protected:
  virtual ~TSharedImage() = default;
  virtual void FreeHandle() = 0;

 private:
  int32_t FRefCount = 0;
};

class TGraphic : public TPersistent {
 public:
  TGraphic() = default;

  virtual bool GetEmpty() = 0;
  virtual int32_t GetHeight() = 0;
  virtual int32_t GetWidth() = 0;
  virtual os::HPALETTE GetPalette() { return 0; }
  virtual void SetHeight(int32_t Value) = 0;
  virtual void SetPalette(os::HPALETTE) {}
  virtual void SetWidth(int32_t Value) = 0;

  virtual void LoadFromFile(const String& FileName);
  virtual void SaveToFile(const String& FileName);
  virtual void LoadFromStream(TStream* Stream) = 0;
  virtual void SaveToStream(TStream* Stream) = 0;
  virtual void LoadFromClipboardFormat(uint32_t Format, os::HGLOBAL Data, os::HPALETTE Palette) = 0;
  virtual void SaveToClipboardFormat(uint32_t& Format, os::HGLOBAL& Data, os::HPALETTE& Palette) = 0;

  // The class reference of this object's class (null for classes without one).
  virtual TGraphicClass ClassType() const { return nullptr; }

  bool Empty() { return GetEmpty(); }
  int32_t Width() { return GetWidth(); }
  int32_t Height() { return GetHeight(); }

  TNotifyEvent OnChange;
  bool Modified = false;

 protected:
  // Draws the whole graphic stretched into Rect of Canvas; the canvas comes with the
  // controls, until then it is abstract.
  virtual void Draw(TCanvas* Canvas, const TRect& Rect);
  virtual void Changed(TObject* Sender);
  void DefineProperties(TFiler* Filer) override;
  virtual void ReadData(TStream* Stream);
  virtual void WriteData(TStream* Stream);
};

// A graphic of any registered class, chosen by file extension or clipboard format.
class TPicture : public TPersistent {
 public:
  TPicture() = default;
  ~TPicture() override;

  TGraphic* Graphic() const { return FGraphic.get(); }
  void SetGraphic(TGraphic* Value);  // takes a copy through Assign
  void LoadFromFile(const String& FileName);
  void LoadFromClipboardFormat(uint32_t Format, os::HGLOBAL Data, os::HPALETTE Palette);
  void Assign(TPersistent* Source) override;

  // Extensions without the dot, compared without regard to case.
  static void RegisterFileFormat(const String& Extension, const String& Description, TGraphicClass Class);
  static void RegisterClipboardFormat(uint32_t Format, TGraphicClass Class);
  static void UnregisterGraphicClass(TGraphicClass Class);
  static bool SupportsClipboardFormat(uint32_t Format);
  static TGraphicClass FileFormatClass(const String& Extension);
  static String FileFormatDescription(const String& Extension);
  static TGraphicClass ClipboardFormatClass(uint32_t Format);

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  std::unique_ptr<TGraphic> FGraphic;
};

// Upper-cased extension of FileName with its dot ("" when there is none).
String ExtractFileExtUpper(const String& FileName);

}  // namespace vcl
