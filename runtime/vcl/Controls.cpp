/*
 * Holds what the controls share: tables that pair enumerators and cursor numbers with their names,
 * and functions that turn system key state into shift sets. It also registers the four base
 * control classes during static initialization.
 */
#include "vcl/Controls.h"

#include "os/Input.h"
#include "vcl/TypInfo.h"

namespace vcl {

// Names follow the enumerator order in the header, where taRightJustify is 1 and taCenter is 2.
// The extern declaration there gives these constants external linkage, which a namespace-level
// const would otherwise lack.
const TEnumInfo AlignmentInfo{"TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}};
const TEnumInfo MouseButtonInfo{"TMouseButton", {"mbLeft", "mbRight", "mbMiddle", "mbExtra1", "mbExtra2"}};
const TEnumInfo TextLayoutInfo{"TTextLayout", {"tlTop", "tlCenter", "tlBottom"}};

TShiftState MouseShiftState(WPARAM KeyFlags) {
  TShiftState s;
  if (KeyFlags & os::MK_SHIFT) s.Include(ssShift);
  if (KeyFlags & os::MK_CONTROL) s.Include(ssCtrl);
  if (KeyFlags & os::MK_LBUTTON) s.Include(ssLeft);
  if (KeyFlags & os::MK_RBUTTON) s.Include(ssRight);
  if (KeyFlags & os::MK_MBUTTON) s.Include(ssMiddle);
  // The mouse key flags have no bit for Alt, so it is read from the keyboard. A negative result
  // means the key is down.
  if (os::GetKeyState(static_cast<int32_t>(os::VK_MENU)) < 0) s.Include(ssAlt);
  // Mouse messages the system made from a pen or a touch contact say so.
  const LPARAM extra = os::GetMessageExtraInfo();
  // Touch is tested first because the second test accepts both pen and touch; in the other order a
  // finger would be reported as a pen.
  if (os::IsTouchExtraInfo(extra))
    s.Include(ssTouch);
  else if (os::IsPenOrTouchExtraInfo(extra))
    s.Include(ssPen);
  return s;
}

// Reports Shift, Ctrl and Alt only; unlike MouseShiftState, it adds no mouse button, pen or touch
// flags.
TShiftState KeyboardShiftState() {
  TShiftState s;
  if (os::GetKeyState(static_cast<int32_t>(os::VK_SHIFT)) < 0) s.Include(ssShift);
  if (os::GetKeyState(static_cast<int32_t>(os::VK_CONTROL)) < 0) s.Include(ssCtrl);
  if (os::GetKeyState(static_cast<int32_t>(os::VK_MENU)) < 0) s.Include(ssAlt);
  return s;
}

const TIdentMap& CursorIdents() {
  // Covers each standard cursor from crDefault (0) down to crSizeAll (-22). Cursors a toolkit adds
  // have no name here.
  static const TIdentMap map{{
      {crDefault, "crDefault"},
      {crNone, "crNone"},
      {crArrow, "crArrow"},
      {crCross, "crCross"},
      {crIBeam, "crIBeam"},
      {crSize, "crSize"},
      {crSizeNESW, "crSizeNESW"},
      {crSizeNS, "crSizeNS"},
      {crSizeNWSE, "crSizeNWSE"},
      {crSizeWE, "crSizeWE"},
      {crUpArrow, "crUpArrow"},
      {crHourGlass, "crHourGlass"},
      {crDrag, "crDrag"},
      {crNoDrop, "crNoDrop"},
      {crHSplit, "crHSplit"},
      {crVSplit, "crVSplit"},
      {crMultiDrag, "crMultiDrag"},
      {crSQLWait, "crSQLWait"},
      {crNo, "crNo"},
      {crAppStart, "crAppStart"},
      {crHelp, "crHelp"},
      {crHandPoint, "crHandPoint"},
      {crSizeAll, "crSizeAll"},
  }};
  return map;
}

namespace {
// The comma expression runs RegisterClasses for its effect and then yields true, which gives the
// constant a value to hold.
const bool Registered = (RegisterClasses({&TControl::StaticClass(), &TWinControl::StaticClass(),
                                          &TGraphicControl::StaticClass(), &TCustomControl::StaticClass()}),
                         true);
}  // namespace

}  // namespace vcl
