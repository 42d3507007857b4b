/*
 * Reads parameter names, ranges and saved states from a plug-in, and decodes or edits the state
 * bytes. The functions that take a plug-in pointer go through its contract calls, while the
 * decoding ones work on a byte vector alone and never touch the plug-in. A typical path saves a
 * state into a vector, changes a flag byte there and loads the vector back. Sizes are checked
 * before bytes are read, and nothing is kept between calls.
 */
#include "host/lib/PluginState.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "host/lib/Host.h"

namespace host {

namespace {

constexpr size_t NameBufferSize = 256;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

std::string StripHintCodes(std::string_view Hint) {
  // A lone trailing "^" stays, as a code needs two characters. For "^^12^Name" the first two go,
  // then "12^", leaving "Name"; without a closing "^" only the two go.
  while (Hint.size() > 1 && Hint[0] == '^') {
    const char code = Hint[1];
    Hint.remove_prefix(2);
    if (code == '^' || code == '_' || code == '`') {
      const size_t end = Hint.find('^');
      if (end != std::string_view::npos) Hint.remove_prefix(end + 1);
    }
  }
  return std::string(Hint);
}

std::vector<std::string> ParamNames(kp::TKestrelPlug* Plug) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < Plug->Info->NumParams; ++i) {
    char text[NameBufferSize] = {};
    Plug->NameQuery(kp::nsParamName, i, 0, text);
    // Ends the text even if the plug-in filled the whole buffer.
    text[NameBufferSize - 1] = 0;
    names.push_back(StripHintCodes(text));
  }
  return names;
}

int32_t FindParam(const std::vector<std::string>& Names, std::string_view Name) {
  // With duplicate names the lowest index wins.
  for (size_t i = 0; i < Names.size(); ++i)
    if (SameIgnoringCase(Names[i], Name)) return static_cast<int32_t>(i);
  return -1;
}

TParamRange ParamRange(kp::TKestrelPlug* Plug, int32_t Index) {
  // Neither store nor fetch: the plug-in maps the value and answers it. The engine may
  // take the answer for the moment; storing the stored value again sets it back.
  const int32_t low = Plug->ParamAccess(Index, 0, kp::pfNormalized);
  const int32_t high = Plug->ParamAccess(Index, kp::NormalizedMax, kp::pfNormalized);
  // The inner fetch runs first, so the value stored is the one the plug-in already held.
  Plug->ParamAccess(Index, Plug->ParamAccess(Index, 0, kp::pfFetch), kp::pfStore);
  return {std::min(low, high), std::max(low, high)};
}

std::vector<uint8_t> SaveState(kp::TKestrelPlug* Plug) {
  TMemoryStream stream;
  Plug->StreamState(&stream, 1);
  return stream.Data;
}

void LoadState(kp::TKestrelPlug* Plug, const std::vector<uint8_t>& State) {
  TMemoryStream stream;
  stream.Data = State;
  Plug->StreamState(&stream, 0);
}

namespace {

// Little-endian on any machine; the caller must ensure that four bytes exist at Offset.
int32_t Int32At(const std::vector<uint8_t>& Bytes, size_t Offset) {
  uint32_t v = 0;
  for (size_t b = 0; b < 4; ++b) v |= uint32_t{Bytes[Offset + b]} << (8 * b);
  return static_cast<int32_t>(v);
}

// The unversioned format's values, in order.
constexpr size_t OldFormatParams[] = {1, 2, 3, 6, 8, 9, 10, 13, 15, 16, 17};
constexpr int32_t CurrentVersion = 12, ShortVersion = 10;
// 92 - 4 = 88 bytes without the last parameter, and 4 * 11 = 44 for the old format.
constexpr size_t ShortSize = TSynthState::Size - 4, OldSize = 4 * std::size(OldFormatParams);

}  // namespace

bool StoredParams(const std::vector<uint8_t>& State, TStoredParams& Values) {
  // Set before any check, so a false return leaves 21 absent values.
  Values.assign(TSynthState::ParamCount, std::nullopt);
  if (State.size() < 4) return false;
  const int32_t version = Int32At(State, TSynthState::VersionOffset);
  // The old format has no version word: its first four bytes are already parameter 1's value, read
  // again below at offset 0.
  if (version < ShortVersion) {
    if (State.size() != OldSize) return false;
    for (size_t i = 0; i < std::size(OldFormatParams); ++i) Values[OldFormatParams[i]] = Int32At(State, 4 * i);
    return true;
  }
  const size_t count = version >= CurrentVersion ? TSynthState::ParamCount : TSynthState::ParamCount - 1;
  // The size must match exactly; longer data is rejected too.
  if (State.size() != (version >= CurrentVersion ? TSynthState::Size : ShortSize)) return false;
  for (size_t p = 0; p < count; ++p) Values[p] = Int32At(State, TSynthState::ParamsOffset + 4 * p);
  return true;
}

bool SetStateFlag(std::vector<uint8_t>& State, size_t Offset, bool On) {
  // Only offsets 88 to 91 pass, so the version and parameters cannot be overwritten.
  if (State.size() < TSynthState::Size || Offset < TSynthState::InvertOffset || Offset > TSynthState::AMOffset)
    return false;
  State[Offset] = On;
  return true;
}

std::string DescribeStateFlags(const std::vector<uint8_t>& State) {
  // Built by appending: GCC 12 warns falsely on sums that start with a literal.
  std::string text;
  if (State.size() < TSynthState::Size)
    return text.append("a state of ").append(std::to_string(State.size())).append(" bytes");
  int32_t version;
  std::memcpy(&version, State.data() + TSynthState::VersionOffset, sizeof version);
  text.append("version ").append(std::to_string(version)).append(", inverted:");
  bool any = false;
  for (size_t o = 0; o < 3; ++o)
    if (State[TSynthState::InvertOffset + o]) text.append(" ").append(std::to_string(o + 1)), any = true;
  if (!any) text += " none";
  text += State[TSynthState::AMOffset] ? ", AM on" : ", AM off";
  return text;
}

}  // namespace host
