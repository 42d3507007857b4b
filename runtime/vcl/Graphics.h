#pragma once
// Graphics: the shared-image and graphic base classes, the registry of graphic classes by
// file extension and clipboard format, and the picture that loads through it.
#include <cstdint>
#include <memory>
#include <vector>

#include "os/Clipboard.h"
#include "os/Gdi.h"
#include "vcl/Classes.h"
#include "vcl/Streams.h"
#include "vcl/TypInfo.h"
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

class TCanvas;
class TGraphic;

// Colours: 0x00BBGGRR, or a system colour (top byte 0xFF, low byte the index), or one of
// the two special values.
using TColor = int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

// A system colour as the fixed RGB value this system gives it; others unchanged.
TColor ColorToRGB(TColor Color);
// Colour identifiers, for form resources.
const TIdentMap& ColorIdents();

// Fonts, brushes and pens raise OnChange when a property changes.
class TGraphicsObject : public TPersistent {
  VCL_DECLARE_CLASS

 public:
  TNotifyEvent OnChange;

 protected:
  void Changed();
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };

// Height is in pixels (negative: the character height without internal leading); Size in
// points follows from it at PixelsPerInch.
class TFont : public TGraphicsObject {
  VCL_DECLARE_CLASS

 public:
  TFont();
  void Assign(TPersistent* Source) override;

  const String& Name() const { return FName; }
  void SetName(const String& Value);
  int32_t Height() const { return FHeight; }
  void SetHeight(int32_t Value);
  int32_t Size() const;
  void SetSize(int32_t Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch Value);
  uint8_t Charset() const { return FCharset; }
  void SetCharset(uint8_t Value);
  int32_t Orientation() const { return FOrientation; }
  void SetOrientation(int32_t Value);
  // The resolution Size converts at; not a font property (Assign leaves it).
  int32_t PixelsPerInch = 96;

 private:
  String FName = "Tahoma";
  int32_t FHeight = -11;
  TColor FColor = clWindowText;
  TFontStyles FStyle;
  TFontPitch FPitch = fpDefault;
  uint8_t FCharset = 1;
  int32_t FOrientation = 0;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBrush : public TGraphicsObject {
  VCL_DECLARE_CLASS

 public:
  void Assign(TPersistent* Source) override;
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle Value);

 private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

class TPen : public TGraphicsObject {
  VCL_DECLARE_CLASS

 public:
  void Assign(TPersistent* Source) override;
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  int32_t Width() const { return FWidth; }
  void SetWidth(int32_t Value);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle Value);

 private:
  TColor FColor = clBlack;
  int32_t FWidth = 1;
  TPenStyle FStyle = psSolid;
};

// Drawing on a device context with a font, a brush and a pen. Shapes are drawn with
// solid fills of the system's FillRect; a dashed or clear pen draws nothing.
class TCanvas : public TPersistent {
 public:
  TCanvas();
  ~TCanvas() override;

  // The device context, made by CreateHandle when first asked for.
  os::HDC Handle();
  void SetHandle(os::HDC Value);
  bool HandleAllocated() const { return FHandle != 0; }
  TFont* Font() { return &FFont; }
  TBrush* Brush() { return &FBrush; }
  TPen* Pen() { return &FPen; }
  TPoint PenPos;

  void FillRect(const TRect& R);
  // A one-pixel frame in the brush colour.
  void FrameRect(const TRect& R);
  // Filled with the brush, outlined with the pen (right and bottom exclusive).
  void Rectangle(const TRect& R);
  void MoveTo(int32_t X, int32_t Y);
  // From PenPos to (X, Y), the end point left out.
  void LineTo(int32_t X, int32_t Y);
  void Draw(int32_t X, int32_t Y, TGraphic* Graphic);
  void StretchDraw(const TRect& R, TGraphic* Graphic);
  // Copies from another canvas's bitmap.
  void CopyRect(const TRect& Dest, TCanvas* Source, const TRect& SourceRect);
  TRect ClipRect();
  // Text in Font, its cell's top-left at (X, Y), on the brush colour unless the brush is
  // clear; PenPos moves to the end of the text.
  void TextOut(int32_t X, int32_t Y, const String& Text);
  // The same, clipped to Rect, which is filled with the brush first unless it is clear.
  void TextRect(const TRect& Rect, int32_t X, int32_t Y, const String& Text);
  TSize TextExtent(const String& Text);
  int32_t TextWidth(const String& Text);
  int32_t TextHeight(const String& Text);

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  virtual void CreateHandle() {}
  void Changing();
  void Changed();
  void Fill(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, TColor Color);

 private:
  class TFontSelection;
  os::HDC FHandle = 0;
  uint32_t FFontHandle = 0;  // made for FFontMade, a logical font
  std::vector<char> FFontMade;
  TFont FFont;
  TBrush FBrush;
  TPen FPen;
};

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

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
  friend class TCanvas;
  // Draws the whole graphic stretched into Rect of Canvas.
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

// A 32-bit top-down DIB section with a memory canvas; rows are 0xAARRGGBB words.
class TBitmap : public TGraphic {
 public:
  TBitmap();
  TBitmap(int32_t AWidth, int32_t AHeight);
  ~TBitmap() override;

  bool GetEmpty() override { return FWidth == 0 || FHeight == 0; }
  int32_t GetWidth() override { return FWidth; }
  int32_t GetHeight() override { return FHeight; }
  void SetWidth(int32_t Value) override { SetSize(Value, FHeight); }
  void SetHeight(int32_t Value) override { SetSize(FWidth, Value); }
  // Keeps the pixels that still fit; new ones are zero.
  void SetSize(int32_t AWidth, int32_t AHeight);
  TPixelFormat PixelFormat() const { return pf32bit; }
  os::HBITMAP Handle() const { return FHandle; }
  // The row's first pixel; null outside.
  uint32_t* ScanLine(int32_t Row) const;
  TCanvas* Canvas();
  void Assign(TPersistent* Source) override;

  // Uncompressed 24- and 32-bit bitmap files; EInvalidGraphic for anything else.
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  void LoadFromClipboardFormat(uint32_t Format, os::HGLOBAL Data, os::HPALETTE Palette) override;
  void SaveToClipboardFormat(uint32_t& Format, os::HGLOBAL& Data, os::HPALETTE& Palette) override;

 protected:
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

 private:
  class TBitmapCanvas;
  void FreeImage();
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  os::HBITMAP FHandle = 0;
  uint32_t* FBits = nullptr;
  std::unique_ptr<TBitmapCanvas> FCanvas;
};

// Upper-cased extension of FileName with its dot ("" when there is none).
String ExtractFileExtUpper(const String& FileName);

// Binds a canvas to a device context for a scope, then gives it back the one it had.
class TCanvasHandleScope {
 public:
  TCanvasHandleScope(TCanvas* Canvas, os::HDC DC)
      : FCanvas(Canvas), FBefore(Canvas->HandleAllocated() ? Canvas->Handle() : 0) {
    Canvas->SetHandle(DC);
  }
  ~TCanvasHandleScope() { FCanvas->SetHandle(FBefore); }
  TCanvasHandleScope(const TCanvasHandleScope&) = delete;
  TCanvasHandleScope& operator=(const TCanvasHandleScope&) = delete;

 private:
  TCanvas* FCanvas;
  os::HDC FBefore;
};

}  // namespace vcl
