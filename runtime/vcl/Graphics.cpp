/*
 * Keeps the reference count of shared images, the file, stream and property plumbing of graphics,
 * and the picture, which owns one graphic whose class is chosen at run time. Two lists map file
 * extensions and clipboard formats to graphic classes; registration appends to them and lookups
 * search from the back. To load, a picture finds the class, creates an instance and lets it read
 * the data, and only then replaces the graphic it holds, so an exception on the way leaves the old
 * one in place.
 */
#include "vcl/Graphics.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace vcl {

// With a count of 2 this only drops it to 1; from 1 the handle is freed and the object deletes
// itself, so the caller must not use its pointer afterwards.
void TSharedImage::Release() {
  if (--FRefCount > 0) return;
  FreeHandle();
  delete this;
}

void TGraphic::LoadFromFile(const String& FileName) {
  TFileStream stream(FileName, fmOpenRead);
  LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const String& FileName) {
  TFileStream stream(FileName, fmCreate);
  SaveToStream(&stream);
}

void TGraphic::Draw(TCanvas*, const TRect&) { AbstractError(); }

// Modified is set before the event, so a handler already sees it as true. The handler gets this
// graphic as the sender, whatever was passed in.
void TGraphic::Changed(TObject*) {
  Modified = true;
  if (OnChange) OnChange(this);
}

void TGraphic::DefineProperties(TFiler* Filer) {
  // The last argument says whether there is anything to write, so an empty graphic stores no Data
  // property.
  Filer->DefineBinaryProperty(
      "Data", [this](TStream* s) { ReadData(s); }, [this](TStream* s) { WriteData(s); }, !Empty());
}

void TGraphic::ReadData(TStream* Stream) { LoadFromStream(Stream); }

void TGraphic::WriteData(TStream* Stream) { SaveToStream(Stream); }

namespace {

struct TFileFormat {
  String Extension;  // upper case, without the dot
  String Description;
  TGraphicClass Class;
};

struct TClipboardFormat {
  uint32_t Format;
  TGraphicClass Class;
};

// Plain pointers, made on first use and freed when the last class leaves: modules
// unregister at library unload, which may come after static destruction.
std::vector<TFileFormat>* FileFormatList = nullptr;
std::vector<TClipboardFormat>* ClipboardFormatList = nullptr;

// The reference holds only until UnregisterGraphicClass deletes the lists; fetch it anew for each
// use.
std::vector<TFileFormat>& FileFormats() {
  if (!FileFormatList) FileFormatList = new std::vector<TFileFormat>;
  return *FileFormatList;
}

std::vector<TClipboardFormat>& ClipboardFormats() {
  if (!ClipboardFormatList) ClipboardFormatList = new std::vector<TClipboardFormat>;
  return *ClipboardFormatList;
}

String Upper(String Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  return Text;
}

// Gives ".bmp" and "bmp" the same key, "BMP". Only one leading dot is dropped, and an empty text
// stays empty.
String WithoutDot(const String& Extension) {
  return Upper(!Extension.empty() && Extension[0] == '.' ? Extension.substr(1) : Extension);
}

// The result points into the list, so it must not be kept across a registration or removal.
const TFileFormat* FindFileFormat(const String& Extension) {
  const String wanted = WithoutDot(Extension);
  // The latest registration wins, as a newer class replaces an older one.
  const auto& formats = FileFormats();
  const auto it =
      std::find_if(formats.rbegin(), formats.rend(), [&](const TFileFormat& f) { return f.Extension == wanted; });
  return it == formats.rend() ? nullptr : &*it;
}

}  // namespace

String ExtractFileExtUpper(const String& FileName) { return Upper(ExtractFileExt(FileName)); }

TPicture::~TPicture() = default;

void TPicture::SetGraphic(TGraphic* Value) {
  if (!Value) {
    FGraphic.reset();
    return;
  }
  const TGraphicClass cls = Value->ClassType();
  if (!cls) throw EInvalidGraphic("Unsupported graphic class");
  // The copy is finished before the old graphic goes, so Value may be the very graphic this
  // picture holds. The caller keeps Value.
  std::unique_ptr<TGraphic> copy(cls->Create());
  copy->Assign(Value);
  FGraphic = std::move(copy);
}

// The extension alone picks the class; an unknown one throws before the file is opened.
void TPicture::LoadFromFile(const String& FileName) {
  const String ext = ExtractFileExtUpper(FileName);
  const TFileFormat* format = FindFileFormat(ext);
  if (!format) throw EInvalidGraphic("Unknown picture file extension (" + ext + ")");
  std::unique_ptr<TGraphic> graphic(format->Class->Create());
  graphic->LoadFromFile(FileName);
  FGraphic = std::move(graphic);
}

void TPicture::LoadFromClipboardFormat(uint32_t Format, os::HGLOBAL Data, os::HPALETTE Palette) {
  const TGraphicClass cls = ClipboardFormatClass(Format);
  if (!cls) throw EInvalidGraphic("Unsupported clipboard format");
  std::unique_ptr<TGraphic> graphic(cls->Create());
  graphic->LoadFromClipboardFormat(Format, Data, Palette);
  FGraphic = std::move(graphic);
}

void TPicture::Assign(TPersistent* Source) {
  if (!Source) {
    FGraphic.reset();
  } else if (auto* picture = dynamic_cast<TPicture*>(Source)) {
    // A null graphic from the source clears this picture too, through SetGraphic.
    SetGraphic(picture->Graphic());
  } else if (auto* graphic = dynamic_cast<TGraphic*>(Source)) {
    SetGraphic(graphic);
  } else {
    TPersistent::Assign(Source);
  }
}

void TPicture::AssignTo(TPersistent* Dest) {
  if (FGraphic && dynamic_cast<TGraphic*>(Dest)) {
    Dest->Assign(FGraphic.get());
  } else {
    TPersistent::AssignTo(Dest);
  }
}

// Duplicates are kept: if "bmp" is registered for one class and then another, the second is found,
// and removing it brings the first back.
void TPicture::RegisterFileFormat(const String& Extension, const String& Description, TGraphicClass Class) {
  FileFormats().push_back({WithoutDot(Extension), Description, Class});
}

void TPicture::RegisterClipboardFormat(uint32_t Format, TGraphicClass Class) {
  ClipboardFormats().push_back({Format, Class});
}

void TPicture::UnregisterGraphicClass(TGraphicClass Class) {
  // Going through the accessors creates a list that does not exist yet, so both pointers can be
  // dereferenced below.
  std::erase_if(FileFormats(), [&](const TFileFormat& f) { return f.Class == Class; });
  std::erase_if(ClipboardFormats(), [&](const TClipboardFormat& f) { return f.Class == Class; });
  if (FileFormatList->empty() && ClipboardFormatList->empty()) {
    delete FileFormatList;
    delete ClipboardFormatList;
    // Back to null, so that a later registration starts new lists instead of using freed ones.
    FileFormatList = nullptr;
    ClipboardFormatList = nullptr;
  }
}

bool TPicture::SupportsClipboardFormat(uint32_t Format) { return ClipboardFormatClass(Format) != nullptr; }

TGraphicClass TPicture::FileFormatClass(const String& Extension) {
  const TFileFormat* format = FindFileFormat(Extension);
  return format ? format->Class : nullptr;
}

String TPicture::FileFormatDescription(const String& Extension) {
  const TFileFormat* format = FindFileFormat(Extension);
  return format ? format->Description : String();
}

TGraphicClass TPicture::ClipboardFormatClass(uint32_t Format) {
  const auto& formats = ClipboardFormats();
  const auto it =
      std::find_if(formats.rbegin(), formats.rend(), [&](const TClipboardFormat& f) { return f.Format == Format; });
  return it == formats.rend() ? nullptr : it->Class;
}

}  // namespace vcl
