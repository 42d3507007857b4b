/*
 * Paints the synthesizer editor, ties its controls to parameters through their Tag, and animates
 * the opening. FormCreate fills the pointer tables the other methods index, leaving null where a
 * control is absent. Edits go from a control to the host and the plug-in; changes from the plug-in
 * come back through UpdateControl and ShowFlags. FIntro falls from 1 to 0 during the opening and
 * is shared by the step that moves the knobs and by the painting of the shape cells.
 */
#include "editor/SynthForm.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "editor/SynthRes.h"
#include "graphics/DIBmp.h"
#include "graphics/QuickFont.h"
#include "os/Utf.h"
#include "synth/TestPlug.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickTimers.h"

namespace editor {

using controls::TCustomSelector;
using controls::TPaintBoxSelector;
using controls::TQuickLabel;
using controls::TVectorSlider;
using controls::TVectorWheel;

// IntroStep gives entry i the progress FIntro − 0.05 × i, so the last entry comes to rest first,
// at 0.5, and the first entry at 0.
const char* const IntroKnobNames[IntroKnobCount] = {"VectorWheel4",  "VectorWheel3",  "VectorWheel2", "VectorWheel9",
                                                    "VectorWheel5",  "VectorWheel6",  "VectorWheel7", "VectorWheel12",
                                                    "VectorWheel11", "VectorWheel10", "VectorWheel13"};

// The index is the cell number and the selector's value. Osc1SelectMouseUp takes the last index
// for the custom wave, so that entry must stay last.
const TShapeCell ShapeCells[ShapeCellCount] = {
    {0xF063, 0xFFFFA830}, {0xF064, 0xFFFFA830}, {0xF065, 0xFFFFA830},
    {0xF410, 0xFFFFA830}, {0xF0D0, 0xFFFFA830}, {0xF0C2, 0xFFB1E758},  // noise
    {0xF44B, 0xFF30A8FF},                                              // custom wave
};

namespace {

constexpr const char* InvertButtonNames[synth::NumOscs] = {"InvOsc1Btn", "InvOsc2Btn", "InvOsc3Btn"};
// Invert buttons carry −3, −2, −1 for oscillators 1, 2, 3.
constexpr int32_t InvertTagBase = 3;

// In 0x00BBGGRR order, so it passes through Pixel before filling: 0x003E382D becomes 0xFF2D383E.
constexpr uint32_t BandColor = 0x003E382D;
constexpr int32_t LeftStrip = 3, BottomBand = 75;
constexpr uint32_t IntroCapColor = 0x006A6B6E, CapColor = 0x006A6762;
constexpr float StartAngle = 4.26359f, EndAngle = 5.161188f;
constexpr int32_t GearOutDarkening = 28;
// The intro's knobs settle 50 ms apart.
constexpr float IntroKnobDelay = 0.05f;

constexpr auto IntroStepOf = windows::AnimStepOf<TSynthEditorForm, &TSynthEditorForm::IntroStep>;

// 0x00BBGGRR to the opaque pixel 0xFFRRGGBB, and back (the pixel's alpha dropped).
uint32_t Pixel(uint32_t C) { return 0xFF000000u | (C & 0xFF) << 16 | (C & 0xFF00) | (C >> 16 & 0xFF); }
uint32_t VclColor(uint32_t P) { return (P & 0xFF) << 16 | (P & 0xFF00) | (P >> 16 & 0xFF); }

// Per channel B + (A − B) × K / 256, over all four bytes.
uint32_t Mix(uint32_t A, uint32_t B, int32_t K) {
  uint32_t r = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Signed, as a − b can be negative. With a 110, b 98 and K 128 the channel is 98 + 12 × 128 /
    // 256 = 104.
    const int32_t a = static_cast<int32_t>(A >> shift & 0xFF), b = static_cast<int32_t>(B >> shift & 0xFF);
    r |= static_cast<uint32_t>(std::clamp(b + (a - b) * K / 256, 0, 255)) << shift;
  }
  return r;
}

// Every colour channel less N, saturating at 0; the top byte stays.
uint32_t Darken(uint32_t C, int32_t N) {
  uint32_t r = C & 0xFF000000u;
  // The subtraction is signed so that a small channel stops at 0 instead of wrapping: 0x00201008
  // less 28 gives 0x00040000.
  for (int shift = 0; shift < 24; shift += 8)
    r |= static_cast<uint32_t>(std::max(static_cast<int32_t>(C >> shift & 0xFF) - N, 0)) << shift;
  return r;
}

int32_t RoundEven(double X) { return static_cast<int32_t>(std::nearbyint(X)); }

}  // namespace

const vcl::TClassInfo& TSynthEditorForm::StaticClass() {
  using C = TSynthEditorForm;
  // The strings are the handler names the form resource uses, so they must keep matching it when a
  // method is renamed.
  static const vcl::TClassInfo info = vcl::TClassBuilder<C>("TSynthEditorForm", &TPluginSupportForm::StaticClass())
                                          .Method("FormCreate", &C::FormCreate)
                                          .Method("FormDestroy", &C::FormDestroy)
                                          .Method("CutoffWheelChange", &C::CutoffWheelChange)
                                          .Method("InvOsc2BtnClick", &C::InvOsc2BtnClick)
                                          .Method("AMBtnClick", &C::AMBtnClick)
                                          .Method("Osc1SelectMouseUp", &C::Osc1SelectMouseUp)
                                          .Method("VectorSlider4AdjustParams", &C::VectorSlider4AdjustParams)
                                          .Method("Osc1SelectPaintCell", &C::Osc1SelectPaintCell)
                                          .Done();
  return info;
}

TSynthEditorForm::TSynthEditorForm(vcl::TComponent* AOwner) : TPluginSupportForm(AOwner) {}

// A step still scheduled holds this pointer and would run on a freed form.
TSynthEditorForm::~TSynthEditorForm() { windows::RemoveAllAnimations(this); }

template <class T>
T* TSynthEditorForm::Child(const char* Name) const {
  return dynamic_cast<T*>(FindComponent(Name));
}

int32_t TSynthEditorForm::S(float X) const { return Metrics()->Scaled(X); }

TCustomSelector* TSynthEditorForm::ParamControl(int32_t Index) const {
  return Index >= 0 && Index < synth::NumParams ? FParamControls[Index] : nullptr;
}

TQuickLabel* TSynthEditorForm::ValueLabel(int32_t Index) const {
  return Index >= 0 && Index < synth::NumParams ? FValueLabels[Index] : nullptr;
}

void TSynthEditorForm::FormCreate(vcl::TObject*) {
  for (int32_t i = 0; i < ControlCount(); ++i) {
    vcl::TControl* c = Controls(i);
    const intptr_t tag = c->Tag;
    // The invert buttons carry negative tags and drop out here. Tag 0 is a real parameter, so a
    // selector left at the default tag counts as parameter 0.
    if (tag < 0 || tag >= synth::NumParams) continue;
    if (auto* selector = dynamic_cast<TCustomSelector*>(c)) {
      FParamControls[tag] = selector;
    } else if (auto* label = dynamic_cast<TQuickLabel*>(c)) {
      FValueLabels[tag] = label;
    }
  }
  for (int32_t i = 0; i < IntroKnobCount; ++i) FIntroKnobs[i] = Child<TVectorWheel>(IntroKnobNames[i]);
  for (int32_t o = 0; o < synth::NumOscs; ++o) FInvertButtons[o] = Child<controls::TQuickBtn>(InvertButtonNames[o]);
  FRandPhaseWheel = Child<TVectorWheel>("RandPhaseWheel");
  FTitleLabel = Child<TQuickLabel>("TitleLabel");
  FTopGradient = Child<controls::TVectorGradient>("TopGradient");
  FAMBox = Child<controls::TVectorCheckBox>("AMBtn");

  controls::ApplyDisplayMetrics(this);
  if (FRandPhaseWheel)
    FRandPhaseWheel->SetGearOutColor(
        static_cast<graphics::TColor>(Darken(static_cast<uint32_t>(FRandPhaseWheel->GearColor()), GearOutDarkening)));
  // StartIntro runs only from 1, so at lower animation levels the form begins with the intro
  // already over.
  FIntro = windows::AnimationLevel > 1 ? 1.0f : 0.0f;
  if (FTopGradient) FTopGradient->SetTension(0);
}

void TSynthEditorForm::FormDestroy(vcl::TObject*) { windows::RemoveAllAnimations(this); }

void TSynthEditorForm::Paint() {
  graphics::TDIB* dib = QuickCanvas()->DIB;
  if (!dib) return;
  const int32_t w = ClientWidth(), h = ClientHeight();
  const int32_t strip = S(LeftStrip), band = h - S(BottomBand);
  const auto face = static_cast<uint32_t>(vcl::ColorToRGB(Color()));
  dib->FillRect(vcl::Rect(strip, 0, w, band), Pixel(face));
  dib->FillRect(vcl::Rect(0, 0, strip, band), Pixel(BandColor));
  dib->FillRect(vcl::Rect(0, band, w, h), Pixel(BandColor));
}

// ---- handlers

void TSynthEditorForm::CutoffWheelChange(vcl::TObject* Sender) {
  auto* control = dynamic_cast<TCustomSelector*>(Sender);
  // Plug is assigned after the form is built, so changes reported while it loads go no further.
  if (!control || !Plug) return;
  // The tag is passed on unchecked as the parameter index, so a control wired to this handler must
  // carry a valid one.
  const auto index = static_cast<int32_t>(control->Tag);
  Plug->Host->OnParamChanged(Plug->HostTag, index, control->Value());
  Plug->ParamAccess(index, control->Value(), kp::pfStore | kp::pfShowHint | kp::pfUpdateControl);
}

void TSynthEditorForm::InvOsc2BtnClick(vcl::TObject* Sender) {
  auto* button = dynamic_cast<controls::TQuickBtn*>(Sender);
  if (!button || !Plug) return;
  Plug->SetInvert(static_cast<int32_t>(button->Tag) + InvertTagBase, button->Down());
}

void TSynthEditorForm::AMBtnClick(vcl::TObject* Sender) {
  auto* box = dynamic_cast<controls::TVectorCheckBox*>(Sender);
  if (box && Plug) Plug->SetAM(box->Checked());
}

void TSynthEditorForm::Osc1SelectMouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState, int32_t,
                                         int32_t) {
  auto* selector = dynamic_cast<TCustomSelector*>(Sender);
  if (!selector || !Plug || Button != vcl::mbLeft) return;
  // Tested on release rather than on a change of value, so clicking the custom cell again repeats
  // the request while no wave is loaded. CustomWave is only tested here, so relaxed order is
  // enough.
  if (selector->Value() == ShapeCellCount - 1 && !Plug->CustomWave.load(std::memory_order_relaxed))
    Plug->HostDispatch(kp::hcCustomWaveRequest, 0, 0);
}

// Lower sliders cast longer shadows.
void TSynthEditorForm::VectorSlider4AdjustParams(vcl::TObject* Sender, controls::TParams_VectorSlider& Params) {
  auto* slider = dynamic_cast<TVectorSlider*>(Sender);
  if (!slider) return;
  const controls::TSliderLayout& layout = slider->Layout();
  // Thumb position in the form's coordinates, so both the slider's place and its setting count.
  const double y = static_cast<double>(slider->Top()) + layout.TravelStart + slider->DisplayPos() * layout.TravelLength;
  // The length is multiplied by 0.45 at the form's top and by 1 at 310 scaled pixels down;
  // halfway, at 155, by 0.725.
  Params.ShadowLength *= static_cast<float>(0.45 + 0.55 * y / (310.0 * Metrics()->Factor));
}

void TSynthEditorForm::Osc1SelectPaintCell(vcl::TObject* Sender, int32_t CellNum, float CellValue, const TRect& R) {
  auto* selector = dynamic_cast<TPaintBoxSelector*>(Sender);
  if (!selector || CellNum < 0 || CellNum >= ShapeCellCount) return;
  graphics::TDIB* dib = selector->Canvas()->DIB;
  if (!dib) return;
  graphics::TQuickFont* font = selector->QuickFont();
  uint32_t tc = Pixel(static_cast<uint32_t>(font->Color));

  const float g = FIntro;
  // Cells slide in from the left and the higher ones arrive first: at g = 1, cell 2 is shifted by
  // 0.9^4 = 0.6561 of its Left, and it rests once g is down to 0.1.
  const double o = g > 0 ? std::pow(std::max(g - 0.05 * CellNum, 0.0), 4) * R.Left : 0.0;
  graphics::TTextBox f{R.Left - o, static_cast<double>(R.Top), R.Right - o, static_cast<double>(R.Bottom)};

  const float l = CellValue;
  if (l != 0) {
    const uint32_t c = ShapeCells[CellNum].Accent;
    const uint32_t b = Pixel(static_cast<uint32_t>(vcl::ColorToRGB(selector->Color())));
    const double m = std::min(f.Right - f.Left, f.Bottom - f.Top);
    const auto r = static_cast<float>((0.85 + 0.15 * l) * (1 + m) * 0.5);
    // Pixel centres lie at whole coordinates, so a cell spanning 0 to 24 has its centre at 11.5,
    // not 12.
    const auto cx = static_cast<float>((f.Left + f.Right - 1) * 0.5);
    const auto cy = static_cast<float>((f.Top + f.Bottom - 1) * 0.5);
    const float ri = r - 1.3333334f * Metrics()->Factor;
    dib->AADisc(Mix(c, b, 24), cx, cy, 0, ri + 0.70710678f, 0.6f * l);
    dib->AADisc(b, cx, cy, ri, r, l * l);
    if (windows::AnimationLevel >= 3 && l > 0 && l < 1) {
      // q is 0 at both ends and 1 at l = 0.5 (l = 0.25 gives about 0.91), so the moving arc fades
      // in and out without a jump.
      const double s = 1 - std::sin(std::numbers::pi * l);
      const auto q = static_cast<float>(1 - s * s);
      // 17 is SF_Clockwise | SF_Tail. The start angle covers three quarters of a turn as l goes
      // from 0 to 1.
      dib->AASector(c, 17, cx, cy, ri, r, q, 4, static_cast<float>(1.5 * std::numbers::pi * l), 1.0f, 0.2f, 0);
    }
    tc = Mix(c, tc, RoundEven(l * 256.0));
  }
  graphics::DrawText(dib, font, os::Utf8Of(ShapeCells[CellNum].Glyph), 272, VclColor(tc), 26, f);
}

// ---- intro

void TSynthEditorForm::StartIntro() {
  // Exactly 1 means no step has run yet, so a second showing does not replay the intro.
  if (FIntro == 1.0f) windows::AddAnimation(true, IntroStepOf, this);
}

bool TSynthEditorForm::IntroStep() {
  // Ticks are in milliseconds, so the intro takes about a second whatever their length: a 20 ms
  // tick lowers g by 0.02.
  float g = FIntro - static_cast<float>(windows::AnimTickLength()) * 0.001f;
  const bool done = g <= 0;
  if (done) g = 0;
  FIntro = g;

  float a = g;
  for (TVectorWheel* knob : FIntroKnobs) {
    const float e = std::max(a, 0.0f);
    // Lowered before the null test, so a missing knob does not shift the timing of the rest. At g
    // = 0.3, entry 2 has e = 0.2.
    a -= IntroKnobDelay;
    if (!knob) continue;
    knob->SetCapColor(static_cast<graphics::TColor>(Mix(IntroCapColor, CapColor, RoundEven(e * 256.0))));
    // Squared, so the knob slows as it nears rest. At e = 0.5, u is −0.625 and the start angle
    // lies 1.5625 below its resting value.
    const float u = -2.5f * e * e;
    knob->SetStartAngle(StartAngle + 2.5f * u);
    knob->SetEndAngle(EndAngle + u);
  }
  const float v = g * g;
  if (FRandPhaseWheel) {
    FRandPhaseWheel->SetStartAngle(StartAngle - 2.2f * v);
    FRandPhaseWheel->SetEndAngle(EndAngle + 2.2f * v);
  }
  if (FTitleLabel) {
    FTitleLabel->SetTextOffset(static_cast<float>(S(4)) * v);
    controls::SetPaintAlpha(FTitleLabel, 256 - RoundEven(v * 160.0));
  }
  if (FTopGradient) FTopGradient->SetRadius(1 - 0.5f * v);
  // The shape cells read FIntro only when painted, so they need a repaint to move.
  Invalidate();
  if (done) windows::RemoveAnimation(IntroStepOf, this);
  return !done;
}

// ---- from the plug-in

os::HWND TSynthEditorForm::ShowIn(os::HWND Parent) {
  // Reading Handle creates the window when there is none, so the parent has to be set first. A
  // null Parent starts no intro.
  windows::SetHostWindow(this, Parent);
  const os::HWND handle = Handle();
  if (Parent != 0) StartIntro();
  return handle;
}

void TSynthEditorForm::UpdateControl(int32_t Index, int32_t Value) {
  TCustomSelector* control = ParamControl(Index);
  // A control found here also proves Index in range, which the direct read of FValueLabels below
  // depends on.
  if (!control) return;
  control->SetValueEx(Value, false);
  // The label follows the control, which holds a value from the host within its range.
  if (TQuickLabel* label = FValueLabels[Index]) label->SetCaption(std::to_string(control->Value() + 24));
}

void TSynthEditorForm::ShowFlags(const bool (&Invert)[synth::NumOscs], bool AM) {
  for (int32_t o = 0; o < synth::NumOscs; ++o)
    if (FInvertButtons[o]) FInvertButtons[o]->SetDown(Invert[o]);
  if (FAMBox) FAMBox->SetChecked(AM);
}

std::optional<synth::TParamRange> TSynthEditorForm::ControlRange(int32_t Index) const {
  const TCustomSelector* control = ParamControl(Index);
  if (!control) return std::nullopt;
  return synth::TParamRange{control->Min(), control->Max()};
}

namespace {

const bool Registered = (vcl::RegisterClasses({&TSynthEditorForm::StaticClass()}), true);

vcl::TComponent* MakeSynthEditor(synth::TTestPlug& Plug) {
  MakeSynthRes();  // the editor's controls name its menu
  // Made without an owner, so whoever receives the form has to free it.
  auto* form = vcl::Construct<TSynthEditorForm>(nullptr);
  form->Plug = &Plug;
  return form;
}

}  // namespace

void StartSynthEditor() { synth::EditorLink.Make = MakeSynthEditor; }

}  // namespace editor
