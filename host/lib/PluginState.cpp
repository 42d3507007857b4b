/*
 * Finds a plug-in's parameters by name, probes their ranges, and moves its whole state in and out
 * as bytes. ParamNames lists the names by index and FindParam turns a name back into that index
 * for ParamRange. The flag functions work on saved bytes alone, so a changed flag reaches the
 * plug-in only when LoadState is called afterwards.
 */
#include "host/lib/PluginState.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "host/lib/Host.h"

namespace host {

namespace {

constexpr size_t NameBufferSize = 256;

// Compares byte by byte; the casts are needed because tolower is undefined for most negative
// values.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

std::string StripHintCodes(std::string_view Hint) {
  while (Hint.size() > 1 && Hint[0] == '^') {
    const char code = Hint[1];
    Hint.remove_prefix(2);
    if (code == '^' || code == '_' || code == '`') {
      // Without a closing "^" the argument cannot be told from the name, so the rest of the text
      // is kept.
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
  // When names repeat, the lowest index wins.
  for (size_t i = 0; i < Names.size(); ++i)
    if (SameIgnoringCase(Names[i], Name)) return static_cast<int32_t>(i);
  return -1;
}

TParamRange ParamRange(kp::TKestrelPlug* Plug, int32_t Index) {
  // Neither store nor fetch: the plug-in maps the value and answers it. The engine may
  // take the answer for the moment; storing the stored value again sets it back.
  const int32_t low = Plug->ParamAccess(Index, 0, kp::pfNormalized);
  const int32_t high = Plug->ParamAccess(Index, kp::NormalizedMax, kp::pfNormalized);
  // The inner call fetches the stored value before the outer one stores it again.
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

bool SetStateFlag(std::vector<uint8_t>& State, size_t Offset, bool On) {
  // Only offsets 88 to 91 are accepted, so neither the version nor a parameter can be overwritten.
  // Longer states pass, and a refused call changes nothing.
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
