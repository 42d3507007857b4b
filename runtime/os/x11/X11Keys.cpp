/*
 * Turns what the X server reports about a key into virtual keys and scan codes, through constant
 * tables and with no state kept between calls. A key symbol is tried against contiguous ranges
 * first and then by binary search in SymKeys. A key code leads either to the key's place on a US
 * typing block or to a set-1 make code; both paths allow for the offset of 8 between evdev and X
 * numbering. Input that matches nothing yields a zero code, so callers have to treat 0 as no key.
 */
#include "os/x11/X11Keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include "os/Input.h"

#include <algorithm>
#include <string>

namespace os::x11 {

namespace {

// Keys the system names but its headers need not.
constexpr UINT VK_SELECT = 0x29;
constexpr UINT VK_EXECUTE = 0x2B;
constexpr UINT VK_OEM_102 = 0xE2;

// VirtualKey has the type of the VK_ constants but is narrowed to a byte when returned, so a new
// entry must fit in 8 bits.
struct TSymKey {
  uint32_t Keysym;
  UINT VirtualKey;
};

// Sorted by key symbol; letters, digits and the function keys are ranges (below).
constexpr TSymKey SymKeys[] = {
    {XKB_KEY_space, VK_SPACE},
    {XKB_KEY_apostrophe, VK_OEM_7},
    {XKB_KEY_asterisk, VK_MULTIPLY},
    {XKB_KEY_plus, VK_OEM_PLUS},
    {XKB_KEY_comma, VK_OEM_COMMA},
    {XKB_KEY_minus, VK_OEM_MINUS},
    {XKB_KEY_period, VK_OEM_PERIOD},
    {XKB_KEY_slash, VK_OEM_2},
    {XKB_KEY_semicolon, VK_OEM_1},
    {XKB_KEY_less, VK_OEM_102},
    {XKB_KEY_equal, VK_OEM_PLUS},
    {XKB_KEY_bracketleft, VK_OEM_4},
    {XKB_KEY_backslash, VK_OEM_5},
    {XKB_KEY_bracketright, VK_OEM_6},
    {XKB_KEY_grave, VK_OEM_3},
    {XKB_KEY_ISO_Level3_Shift, VK_MENU},
    {XKB_KEY_ISO_Left_Tab, VK_TAB},
    {XKB_KEY_BackSpace, VK_BACK},
    {XKB_KEY_Tab, VK_TAB},
    {XKB_KEY_Clear, VK_CLEAR},
    {XKB_KEY_Return, VK_RETURN},
    {XKB_KEY_Pause, VK_PAUSE},
    {XKB_KEY_Scroll_Lock, VK_SCROLL},
    {XKB_KEY_Sys_Req, VK_SNAPSHOT},
    {XKB_KEY_Escape, VK_ESCAPE},
    {XKB_KEY_Home, VK_HOME},
    {XKB_KEY_Left, VK_LEFT},
    {XKB_KEY_Up, VK_UP},
    {XKB_KEY_Right, VK_RIGHT},
    {XKB_KEY_Down, VK_DOWN},
    {XKB_KEY_Prior, VK_PRIOR},
    {XKB_KEY_Next, VK_NEXT},
    {XKB_KEY_End, VK_END},
    {XKB_KEY_Select, VK_SELECT},
    {XKB_KEY_Print, VK_SNAPSHOT},
    {XKB_KEY_Execute, VK_EXECUTE},
    {XKB_KEY_Insert, VK_INSERT},
    {XKB_KEY_Menu, VK_APPS},
    {XKB_KEY_Help, VK_HELP},
    {XKB_KEY_Break, VK_PAUSE},
    {XKB_KEY_Mode_switch, VK_MENU},
    {XKB_KEY_Num_Lock, VK_NUMLOCK},
    {XKB_KEY_KP_Space, VK_SPACE},
    {XKB_KEY_KP_Tab, VK_TAB},
    {XKB_KEY_KP_Enter, VK_RETURN},
    {XKB_KEY_KP_Home, VK_HOME},
    {XKB_KEY_KP_Left, VK_LEFT},
    {XKB_KEY_KP_Up, VK_UP},
    {XKB_KEY_KP_Right, VK_RIGHT},
    {XKB_KEY_KP_Down, VK_DOWN},
    {XKB_KEY_KP_Prior, VK_PRIOR},
    {XKB_KEY_KP_Next, VK_NEXT},
    {XKB_KEY_KP_End, VK_END},
    {XKB_KEY_KP_Begin, VK_CLEAR},
    {XKB_KEY_KP_Insert, VK_INSERT},
    {XKB_KEY_KP_Delete, VK_DELETE},
    {XKB_KEY_KP_Multiply, VK_MULTIPLY},
    {XKB_KEY_KP_Add, VK_ADD},
    {XKB_KEY_KP_Separator, VK_SEPARATOR},
    {XKB_KEY_KP_Subtract, VK_SUBTRACT},
    {XKB_KEY_KP_Decimal, VK_DECIMAL},
    {XKB_KEY_KP_Divide, VK_DIVIDE},
    {XKB_KEY_KP_Equal, VK_OEM_PLUS},
    {XKB_KEY_Shift_L, VK_SHIFT},
    {XKB_KEY_Shift_R, VK_SHIFT},
    {XKB_KEY_Control_L, VK_CONTROL},
    {XKB_KEY_Control_R, VK_CONTROL},
    {XKB_KEY_Caps_Lock, VK_CAPITAL},
    {XKB_KEY_Meta_L, VK_MENU},
    {XKB_KEY_Meta_R, VK_MENU},
    {XKB_KEY_Alt_L, VK_MENU},
    {XKB_KEY_Alt_R, VK_MENU},
    {XKB_KEY_Super_L, VK_LWIN},
    {XKB_KEY_Super_R, VK_RWIN},
    {XKB_KEY_Delete, VK_DELETE},
};

// The >= rejects equal neighbours as well as misplaced ones: with a symbol listed twice, the
// search would only ever reach the first entry.
constexpr bool SortedByKeysym() {
  for (size_t i = 1; i < std::size(SymKeys); ++i)
    if (SymKeys[i - 1].Keysym >= SymKeys[i].Keysym) return false;
  return true;
}
static_assert(SortedByKeysym(), "SymKeys must stay sorted for the binary search");

// The lookup widens Keycode to 32 bits before comparing, so an argument of 256 or more matches no
// entry.
struct TCodeScan {
  uint8_t Keycode;  // evdev code + 8
  uint8_t Code;
};

// Extended keys by X key code; every other code below 89 + 8 is its own make code.
constexpr TCodeScan ExtendedScans[] = {
    {96 + 8, 0x1C},  {97 + 8, 0x1D},  {98 + 8, 0x35},  {99 + 8, 0x37},  {100 + 8, 0x38}, {102 + 8, 0x47},
    {103 + 8, 0x48}, {104 + 8, 0x49}, {105 + 8, 0x4B}, {106 + 8, 0x4D}, {107 + 8, 0x4F}, {108 + 8, 0x50},
    {109 + 8, 0x51}, {110 + 8, 0x52}, {111 + 8, 0x53}, {125 + 8, 0x5B}, {126 + 8, 0x5C}, {127 + 8, 0x5D},
};

// The typing block by evdev code: rows of letters and digits, then the punctuation.
struct TRow {
  // Keys must follow one another in evdev code without a gap. In the row starting at 16, code 18
  // is index 2, 'E'. The characters are returned as virtual keys, hence the upper case.
  uint8_t First;  // evdev code of the first key
  const char* Keys;
};
constexpr TRow Rows[] = {{2, "1234567890"}, {16, "QWERTYUIOP"}, {30, "ASDFGHJKL"}, {44, "ZXCVBNM"}};

struct TPlace {
  uint8_t Code;  // evdev
  UINT VirtualKey;
};
constexpr TPlace Punctuation[] = {
    {12, VK_OEM_MINUS}, {13, VK_OEM_PLUS}, {26, VK_OEM_4},     {27, VK_OEM_6},      {39, VK_OEM_1}, {40, VK_OEM_7},
    {41, VK_OEM_3},     {43, VK_OEM_5},    {51, VK_OEM_COMMA}, {52, VK_OEM_PERIOD}, {53, VK_OEM_2}, {86, VK_OEM_102},
};

}  // namespace

// Key code 24 is evdev 16 and gives 'Q'; key code 19 is evdev 11, index 9 of the digit row, and
// gives '0'. Key code 36 is evdev 28, which is in neither table, and gives 0.
uint8_t VirtualKeyOfPosition(uint32_t Keycode) {
  // Below 8 the unsigned subtraction would wrap round to a huge code.
  if (Keycode < 8) return 0;
  const uint32_t code = Keycode - 8;
  for (const TRow& row : Rows) {
    const auto length = static_cast<uint32_t>(std::char_traits<char>::length(row.Keys));
    if (code >= row.First && code < row.First + length) return static_cast<uint8_t>(row.Keys[code - row.First]);
  }
  for (const TPlace& place : Punctuation)
    if (place.Code == code) return static_cast<uint8_t>(place.VirtualKey);
  return 0;
}

uint8_t VirtualKeyOfKeysym(uint32_t Keysym) {
  // Both cases give the same virtual key, so the caller's Shift or Caps Lock state makes no
  // difference for letters.
  if (Keysym >= XKB_KEY_a && Keysym <= XKB_KEY_z) return static_cast<uint8_t>('A' + (Keysym - XKB_KEY_a));
  if (Keysym >= XKB_KEY_A && Keysym <= XKB_KEY_Z) return static_cast<uint8_t>('A' + (Keysym - XKB_KEY_A));
  if (Keysym >= XKB_KEY_0 && Keysym <= XKB_KEY_9) return static_cast<uint8_t>('0' + (Keysym - XKB_KEY_0));
  // Keypad digits keep virtual keys of their own: KP_3 gives VK_NUMPAD0 + 3, while the 3 of the
  // digit row gives '3'.
  if (Keysym >= XKB_KEY_KP_0 && Keysym <= XKB_KEY_KP_9)
    return static_cast<uint8_t>(VK_NUMPAD0 + (Keysym - XKB_KEY_KP_0));
  if (Keysym >= XKB_KEY_F1 && Keysym <= XKB_KEY_F24) return static_cast<uint8_t>(VK_F1 + (Keysym - XKB_KEY_F1));
  const auto* end = std::end(SymKeys);
  // Finds the first entry not below Keysym. That may be a larger symbol or the end of the table,
  // so the equality test below is needed before its virtual key is used.
  const auto* at = std::lower_bound(std::begin(SymKeys), end, Keysym,
                                    [](const TSymKey& entry, uint32_t sym) { return entry.Keysym < sym; });
  return at != end && at->Keysym == Keysym ? static_cast<uint8_t>(at->VirtualKey) : 0;
}

// The range covers the keypad's navigation keys, operators and digits. KP_Equal lies above KP_9
// and is left out.
bool KeysymFollowsState(uint32_t Keysym) { return Keysym >= XKB_KEY_KP_Space && Keysym <= XKB_KEY_KP_9; }

// The exceptions come first because the rule after them would not cover them: key code 104 (evdev
// 96) gives 0x1C extended, whereas key code 36 (evdev 28) gives 0x1C without the prefix.
TScanCode ScanCodeOfKeycode(uint32_t Keycode) {
  for (const TCodeScan& entry : ExtendedScans)
    if (entry.Keycode == Keycode) return {entry.Code, true};
  // Accepts evdev codes 1 to 88. Key code 8 would be make code 0, which already means none.
  if (Keycode > 8 && Keycode < 89 + 8) return {static_cast<uint8_t>(Keycode - 8), false};
  return {0, false};
}

}  // namespace os::x11
