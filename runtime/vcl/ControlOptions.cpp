/*
 * Describes the option objects a control carries (margins, padding, size limits and touch
 * settings) to the type information system and copies them between instances. Each StaticClass
 * builds its description once, on the first call, with defaults that repeat the initial values in
 * the class. Margin and padding changes pass through one comparison and fire OnChange, while size
 * limits and touch settings are plain fields that change without notice. Tablet options can also
 * be inherited, which is resolved by climbing the parents at each query.
 */
#include "vcl/Controls.h"

#include "vcl/TypInfo.h"

namespace vcl {

namespace {

// Names stand in enumerator order, and position alone links the two: igPan is 1, so it is the
// second name. A new enumerator needs its name at the same place; the two tables below follow the
// same rule.
const TEnumInfo GestureInfo{"TInteractiveGesture", {"igZoom", "igPan", "igRotate", "igTwoFingerTap", "igPressAndTap"}};
const TEnumInfo GestureOptionInfo{"TInteractiveGestureOption",
                                  {"igoPanSingleFingerHorizontal", "igoPanSingleFingerVertical", "igoPanInertia",
                                   "igoPanGutter", "igoParentPassthrough"}};
const TEnumInfo TabletOptionInfo{
    "TTabletOption",
    {"toPressAndHold", "toPenTapFeedback", "toPenBarrel", "toTouchUIForceOn", "toTouchUIForceOff", "toTouchSwitch",
     "toFlicks", "toSmoothScrolling", "toFlickFallbackKeys"}};

}  // namespace

// --- margins

const TClassInfo& TMargins::StaticClass() {
  // Values are written through the setters, so setting a property by name fires OnChange just as a
  // direct call does. The 3 must stay equal to the default of the TMargins constructor.
  static const TClassInfo info = TClassBuilder<TMargins>("TMargins", &TPersistent::StaticClass())
                                     .Int("Left", &TMargins::Left, &TMargins::SetLeft, 3)
                                     .Int("Top", &TMargins::Top, &TMargins::SetTop, 3)
                                     .Int("Right", &TMargins::Right, &TMargins::SetRight, 3)
                                     .Int("Bottom", &TMargins::Bottom, &TMargins::SetBottom, 3)
                                     .Done();
  return info;
}

const TClassInfo& TPadding::StaticClass() {
  // The four properties are declared again only to change the default to 0, which is what the
  // TPadding constructor passes to TMargins.
  static const TClassInfo info = TClassBuilder<TPadding>("TPadding", &TMargins::StaticClass())
                                     .Int("Left", &TPadding::Left, &TPadding::SetLeft, 0)
                                     .Int("Top", &TPadding::Top, &TPadding::SetTop, 0)
                                     .Int("Right", &TPadding::Right, &TPadding::SetRight, 0)
                                     .Int("Bottom", &TPadding::Bottom, &TPadding::SetBottom, 0)
                                     .Done();
  return info;
}

// Field is a reference to one of the four members, so all single-side setters share this code.
// Storing an equal value fires nothing.
void TMargins::Set(int32_t& Field, int32_t Value) {
  if (Field == Value) return;
  Field = Value;
  if (OnChange) OnChange(this);
}

// Changes all sides with a single notification. Going from 3, 3, 3, 3 to 5, 5, 3, 3 fires OnChange
// once, where SetLeft(5) and SetTop(5) would fire it twice.
void TMargins::SetBounds(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom) {
  if (FLeft == ALeft && FTop == ATop && FRight == ARight && FBottom == ABottom) return;
  FLeft = ALeft, FTop = ATop, FRight = ARight, FBottom = ABottom;
  if (OnChange) OnChange(this);
}

void TMargins::Assign(TPersistent* Source) {
  // The cast also accepts a TPadding, so margins and padding can be assigned to each other. A null
  // or unrelated source goes to the base class.
  auto* other = dynamic_cast<TMargins*>(Source);
  if (!other) return TPersistent::Assign(Source);
  SetBounds(other->FLeft, other->FTop, other->FRight, other->FBottom);
}

// --- size constraints

const TClassInfo& TSizeConstraints::StaticClass() {
  using C = TSizeConstraints;
  static const TClassInfo info = TClassBuilder<C>("TSizeConstraints", &TPersistent::StaticClass())
                                     .Int("MaxHeight", &C::MaxHeight, &C::MaxHeight, 0)
                                     .Int("MaxWidth", &C::MaxWidth, &C::MaxWidth, 0)
                                     .Int("MinHeight", &C::MinHeight, &C::MinHeight, 0)
                                     .Int("MinWidth", &C::MinWidth, &C::MinWidth, 0)
                                     .Done();
  return info;
}

void TSizeConstraints::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TSizeConstraints*>(Source);
  if (!other) return TPersistent::Assign(Source);
  // Only the numbers are copied; the control is not resized to meet the new limits here.
  MinWidth = other->MinWidth, MinHeight = other->MinHeight, MaxWidth = other->MaxWidth, MaxHeight = other->MaxHeight;
}

// --- touch manager

const TClassInfo& TTouchManager::StaticClass() {
  // The TabletOptions default repeats the member's initializer in the class, and the two must
  // agree. The Stored predicate is false while ParentTabletOptions is on, since the control's own
  // set is then not the one in effect.
  static const TClassInfo info =
      TClassBuilder<TTouchManager>("TTouchManager", &TPersistent::StaticClass())
          .SetOf("InteractiveGestures", &TTouchManager::InteractiveGestures, &TTouchManager::InteractiveGestures,
                 GestureInfo, TInteractiveGestures{})
          .SetOf("InteractiveGestureOptions", &TTouchManager::InteractiveGestureOptions,
                 &TTouchManager::InteractiveGestureOptions, GestureOptionInfo, TInteractiveGestureOptions{})
          .Bool("ParentTabletOptions", &TTouchManager::ParentTabletOptions, &TTouchManager::ParentTabletOptions, true)
          .SetOf("TabletOptions", &TTouchManager::TabletOptions, &TTouchManager::TabletOptions, TabletOptionInfo,
                 TTabletOptions{toPressAndHold, toPenTapFeedback, toPenBarrel, toTouchUIForceOn, toTouchUIForceOff})
          .Stored([](const TTouchManager& T) { return !T.ParentTabletOptions; })
          .Done();
  return info;
}

// Recurses upwards until a manager has ParentTabletOptions off or its control has no parent, and
// returns that manager's own set. For a button on a panel on a parentless form, with button and
// panel both inheriting, the form's TabletOptions apply.
TTabletOptions TTouchManager::EffectiveTabletOptions() const {
  if (ParentTabletOptions && FControl && FControl->Parent())
    return FControl->Parent()->Touch()->EffectiveTabletOptions();
  return TabletOptions;
}

void TTouchManager::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TTouchManager*>(Source);
  if (!other) return TPersistent::Assign(Source);
  // FControl is left out on purpose: the manager stays with its own control, so inheritance keeps
  // starting from that control's parent.
  InteractiveGestures = other->InteractiveGestures;
  InteractiveGestureOptions = other->InteractiveGestureOptions;
  TabletOptions = other->TabletOptions;
  ParentTabletOptions = other->ParentTabletOptions;
}

}  // namespace vcl
