#pragma once
// The synthesizer's editor: one control per parameter, the invert buttons, the AM check box
// and labels, laid out by its form resource. Every parameter control reports through one
// handler to the host and the plug-in; the plug-in moves the controls from the host side.
#include <cstdint>
#include <optional>

#include "controls/CommonQuickControls.h"
#include "controls/MyTransBtn.h"
#include "synth/EditorLink.h"
#include "synth/ParamTable.h"
#include "synth/TestPlug.h"
#include "windows/WPControl.h"

namespace editor {

using vcl::TRect;

constexpr int32_t ShapeCellCount = 7;
// The knobs that settle one after another while the intro runs, in that order.
constexpr int32_t IntroKnobCount = 11;
extern const char* const IntroKnobNames[IntroKnobCount];

struct TShapeCell {
  uint32_t Glyph;   // code point of the glyph font
  uint32_t Accent;  // ARGB
};
extern const TShapeCell ShapeCells[ShapeCellCount];

class TSynthEditorForm : public windows::TPluginSupportForm, public synth::IPlugEditor {
  VCL_DECLARE_CLASS

 public:
  explicit TSynthEditorForm(vcl::TComponent* AOwner);
  ~TSynthEditorForm() override;

  // Handlers the form resource names.
  void FormCreate(vcl::TObject* Sender);
  void FormDestroy(vcl::TObject* Sender);
  void CutoffWheelChange(vcl::TObject* Sender);
  void InvOsc2BtnClick(vcl::TObject* Sender);
  void AMBtnClick(vcl::TObject* Sender);
  void Osc1SelectMouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y);
  void VectorSlider4AdjustParams(vcl::TObject* Sender, controls::TParams_VectorSlider& Params);
  void Osc1SelectPaintCell(vcl::TObject* Sender, int32_t CellNum, float CellValue, const TRect& R);

  void Paint() override;

  // Called when the form is shown in a host window: the intro runs on the first showing.
  void StartIntro();
  bool IntroStep();
  float IntroProgress() const { return FIntro; }
  // Puts the intro at G (1 its start, 0 its end) without running it, for measuring its frames.
  void SetIntroProgress(float G) { FIntro = G; }

  // What the plug-in asks of its editor.
  os::HWND ShowIn(os::HWND Parent) override;
  void UpdateControl(int32_t Index, int32_t Value) override;
  void ShowFlags(const bool (&Invert)[synth::NumOscs], bool AM) override;
  std::optional<synth::TParamRange> ControlRange(int32_t Index) const override;

  synth::TTestPlug* Plug = nullptr;
  controls::TCustomSelector* ParamControl(int32_t Index) const;
  controls::TQuickLabel* ValueLabel(int32_t Index) const;

 private:
  template <class T>
  T* Child(const char* Name) const;
  int32_t S(float X) const;

  float FIntro = 0;
  controls::TCustomSelector* FParamControls[synth::NumParams]{};
  controls::TQuickLabel* FValueLabels[synth::NumParams]{};
  controls::TVectorWheel* FIntroKnobs[IntroKnobCount]{};
  controls::TVectorWheel* FRandPhaseWheel = nullptr;
  controls::TQuickLabel* FTitleLabel = nullptr;
  controls::TVectorGradient* FTopGradient = nullptr;
  controls::TQuickBtn* FInvertButtons[synth::NumOscs]{};
  controls::TVectorCheckBox* FAMBox = nullptr;
};

// Lends the plug-in the maker of its editor: a start of the modules.
void StartSynthEditor();

// The editor form made with the plug-in, or null while it has none.
inline TSynthEditorForm* FormOf(const synth::TTestPlug* Plug) { return dynamic_cast<TSynthEditorForm*>(Plug->Editor); }

}  // namespace editor
