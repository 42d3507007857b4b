/*
 * Parses .reg text into a tree of keys per hive and answers lookups in it. The parser cuts the
 * text into lines and dispatches each on its first character: a section header picks the current
 * key, and the value lines below it write there. Value changes go through a per-key index, and
 * removals are only marked until a flush compacts the lists, which has to happen before a key is
 * deleted and at the end of the run. Tree nodes are keyed by lower-case name but keep the spelling
 * first read.
 */
#include "os/RegFile.h"

#include <algorithm>
#include <unordered_map>

#include "os/Utf.h"

namespace os {

namespace {

// Folds ASCII letters only, so names differing in the case of other letters stay distinct; bytes
// of multi-byte UTF-8 characters pass unchanged.
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), LowerChar);
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerChar(x) == LowerChar(y); });
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The digit's value, or -1 for anything else, so callers must test the sign before using it.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerChar(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Registry paths split at '\', without empty components.
// "<before><limit><after>", built by appending: GCC 12's optimiser sees an overlapping copy
// that cannot happen in `"text" + std::string&&`, and warnings are errors.
std::string LimitText(std::string_view before, size_t limit, std::string_view after) {
  std::string text(before);
  text += std::to_string(limit);
  text += after;
  return text;
}

// Empty components vanish: "\A\\B" gives A and B, and an empty path gives no parts, which Find
// takes as the hive itself.
std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  while (!path.empty()) {
    const size_t cut = path.find('\\');
    const std::string_view part = path.substr(0, cut);
    if (!part.empty()) parts.emplace_back(part);
    if (cut == std::string_view::npos) break;
    path.remove_prefix(cut + 1);
  }
  return parts;
}

struct THiveName {
  const char* Name;
  unsigned Hive;
};
constexpr THiveName HiveNames[] = {{"HKEY_CURRENT_USER", rhCurrentUser}, {"HKEY_LOCAL_MACHINE", rhLocalMachine}};

// A cursor over one line.
struct TScan {
  std::string_view Rest;

  bool AtEnd() const { return Rest.empty(); }
  void SkipBlanks() {
    while (!Rest.empty() && IsBlank(Rest.front())) Rest.remove_prefix(1);
  }
  bool Take(char c) {
    if (Rest.empty() || Rest.front() != c) return false;
    Rest.remove_prefix(1);
    return true;
  }
  // Consumes nothing on a mismatch, so Data can try one prefix after another on the same scan.
  bool TakeWord(std::string_view word) {
    if (Rest.size() < word.size() || !SameText(Rest.substr(0, word.size()), word)) return false;
    Rest.remove_prefix(word.size());
    return true;
  }
  // Only blanks or a comment left.
  bool Finished() {
    SkipBlanks();
    return Rest.empty() || Rest.front() == ';';
  }
  // A quoted text with the escapes \\ \" \n \r \t; the opening quote is next.
  bool Quoted(std::string& out) {
    // Appends to out, and fails on an unknown escape or a missing closing quote; out may then hold
    // part of the text, so callers drop it.
    if (!Take('"')) return false;
    while (!Rest.empty()) {
      const char c = Rest.front();
      Rest.remove_prefix(1);
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (Rest.empty()) return false;
      const char e = Rest.front();
      Rest.remove_prefix(1);
      switch (e) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: return false;
      }
    }
    return false;
  }
  // 1 to MaxDigits hex digits.
  bool Hex(uint32_t& value, int maxDigits) {
    int digits = 0;
    value = 0;
    while (!Rest.empty() && HexDigit(Rest.front()) >= 0 && digits < maxDigits) {
      value = (value << 4) | static_cast<uint32_t>(HexDigit(Rest.front()));
      Rest.remove_prefix(1);
      ++digits;
    }
    // A further hex digit after the last one allowed is a failure, not the start of a new number:
    // with maxDigits 2, "1F" gives 31 but "123" fails.
    return digits > 0 && (Rest.empty() || HexDigit(Rest.front()) < 0);
  }
};

class TParser {
 public:
  // The lines are views into text, which must outlive the parser. Line ends may be LF or CR LF;
  // empty lines are kept so that an index into FLines still matches the line number in the file.
  TParser(TRegistryData& data, unsigned hives, std::string_view text) : FData(data), FHives(hives) {
    for (size_t start = 0; start <= text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      FLines.push_back(line);
      start = end + 1;
    }
  }

  std::optional<TRegFileProblem> Run() {
    // Bytes also advances FNext over continuation lines, so they are not parsed again here as
    // lines of their own.
    for (; FNext < FLines.size(); ++FNext) Line(TrimBlanks(FLines[FNext]));
    Flush();
    return FProblem;
  }

 private:
  void Problem(std::string what) {
    // Only the first problem is kept, while parsing goes on. FNext counts from 0, hence the +1;
    // for continued hex data it is the line where reading stopped.
    if (!FProblem) FProblem = TRegFileProblem{static_cast<int>(FNext) + 1, std::move(what)};
  }

  void Line(std::string_view line) {
    if (line.empty() || line.front() == ';') return;
    if (line == "Windows Registry Editor Version 5.00" || line == "REGEDIT4") {
      if (FSeenSection) return Problem("header after the first section");
      // Decides whether hex-typed texts are UTF-16LE or plain bytes; without a header the version
      // 5 reading applies.
      FUnicode = line != "REGEDIT4";
      return;
    }
    if (line.front() == '[') return Section(line);
    if (line.front() == '"' || line.front() == '@') return Value(line);
    Problem("malformed line");
  }

  void Section(std::string_view line) {
    FSeenSection = true;
    // Cleared before any check, so that each early return below leaves the values that follow
    // without a key, instead of adding them to the previous section's.
    FKey = nullptr;
    // Also catches a lone "[", whose length minus 2 would wrap around in the next step.
    if (line.back() != ']') return Problem("malformed section header");
    std::string_view path = line.substr(1, line.size() - 2);
    const bool remove = !path.empty() && path.front() == '-';
    if (remove) path.remove_prefix(1);
    // Empty components must be refused here because SplitPath would silently drop them. The check
    // also guarantees at least one part for parts.front() below.
    if (path.empty() || path.front() == '\\' || path.back() == '\\' || path.find("\\\\") != std::string_view::npos)
      return Problem("malformed section header");
    std::vector<std::string> parts = SplitPath(path);
    // The hive name is one of the parts, so the limit is one more than the depth below the hive.
    if (parts.size() > MaxKeyDepth + 1) return Problem(LimitText("key deeper than ", MaxKeyDepth, " levels"));
    const THiveName* hive = nullptr;
    for (const THiveName& h : HiveNames)
      if (SameText(parts.front(), h.Name)) hive = &h;
    if (!hive) return Problem("unknown hive " + parts.front());
    if (!(FHives & hive->Hive)) return Problem(std::string(hive->Name) + " is not read from this file");
    parts.erase(parts.begin());
    if (remove) {
      if (parts.empty()) return Problem("a hive cannot be removed");
      Flush();  // the keys indexed may go
      return FData.RemoveKey(hive->Hive, parts);
    }
    FKey = &FData.AddKey(hive->Hive, parts);
  }

  void Value(std::string_view line) {
    if (!FSeenSection) return Problem("value outside a section");
    TScan scan{line};
    std::string name;
    // After '@' the name stays empty, which is how the default value is stored.
    if (!scan.Take('@') && !scan.Quoted(name)) return Problem("malformed value name");
    scan.SkipBlanks();
    if (!scan.Take('=')) return Problem("malformed value");
    scan.SkipBlanks();
    TRegValue value;
    value.Name = name;
    bool removeValue = false;
    // The data is parsed even when there is no current key: this consumes its continuation lines,
    // which would otherwise be read as malformed lines.
    if (!Data(scan, value, removeValue)) return Problem("malformed value data");
    if (!FKey) return;  // the section was malformed or removed
    TValueIndex& index = IndexOf(*FKey);
    std::vector<TRegValue>& values = FKey->Values;
    const std::string lower = Lower(value.Name);
    const auto found = index.Position.find(lower);
    if (removeValue) {
      if (found == index.Position.end()) return;
      // The entry keeps its slot, so the positions of later values stay right. If the name comes
      // again it is appended as new: A, B, remove A, then A ends up as B, A.
      index.Dead[found->second] = true;
      index.Position.erase(found);
    } else if (found != index.Position.end()) {
      // A replacement keeps its place in the order but takes the new spelling of the name.
      values[found->second] = std::move(value);
    } else if (index.Position.size() >= MaxKeyValues) {
      // The limit counts live names only, so removed values free room and an existing value can
      // still be replaced in a full key.
      Problem(LimitText("more than ", MaxKeyValues, " values in a key"));
    } else {
      // The position is taken before the append, and Dead grows together with the values: both
      // must stay in step.
      index.Position.emplace(lower, values.size());
      index.Dead.push_back(false);
      values.push_back(std::move(value));
    }
  }

  // The values of a key by lower-case name while a file is read; removed ones stay in
  // place, marked, until Flush, so a file of many values costs each of them once.
  struct TValueIndex {
    // Holds live names only, whereas Dead has one flag for each entry of the key's Values, removed
    // ones included.
    std::unordered_map<std::string, size_t> Position;
    std::vector<bool> Dead;
  };

  TValueIndex& IndexOf(TRegKey& key) {
    // Built on the first value line for the key, from what earlier sections or files left in it;
    // later lines reuse it until Flush.
    auto [it, made] = FIndexes.try_emplace(&key);
    if (made) {
      it->second.Dead.assign(key.Values.size(), false);
      for (size_t i = 0; i < key.Values.size(); ++i) it->second.Position.emplace(Lower(key.Values[i].Name), i);
    }
    return it->second;
  }

  // Drops the marked values and the indexes.
  void Flush() {
    // Compacts each list in place, keeping order: with Dead {no, yes, no}, value 2 moves to slot 1
    // and the list shrinks to 2. Positions are stale afterwards, so the indexes are dropped as
    // well.
    for (auto& [key, index] : FIndexes) {
      size_t kept = 0;
      for (size_t i = 0; i < key->Values.size(); ++i) {
        if (index.Dead[i]) continue;
        if (kept != i) key->Values[kept] = std::move(key->Values[i]);
        ++kept;
      }
      key->Values.resize(kept);
    }
    FIndexes.clear();
  }

  bool Data(TScan& scan, TRegValue& value, bool& removeValue) {
    if (scan.Take('-')) {
      removeValue = true;
      return scan.Finished();
    }
    if (scan.Rest.starts_with('"')) {
      std::string text;
      if (!scan.Quoted(text) || !scan.Finished()) return false;
      value.Type = REG_SZ;
      value.Data.assign(text.begin(), text.end());
      value.Data.push_back(0);
      return true;
    }
    if (scan.TakeWord("dword:")) {
      uint32_t n = 0;
      if (!scan.Hex(n, 8) || !scan.Finished()) return false;
      value.Type = REG_DWORD;
      // Stored little-endian whatever the host's byte order: dword:00000102 becomes 02 01 00 00.
      value.Data = {static_cast<BYTE>(n), static_cast<BYTE>(n >> 8), static_cast<BYTE>(n >> 16),
                    static_cast<BYTE>(n >> 24)};
      return true;
    }
    if (scan.TakeWord("hex:")) {
      value.Type = REG_BINARY;
    } else if (scan.TakeWord("hex(")) {
      // The type in parentheses is itself hexadecimal: hex(b) is type 11, REG_QWORD.
      if (!scan.Hex(value.Type, 8) || !scan.Take(')') || !scan.Take(':')) return false;
    } else {
      return false;
    }
    if (!Bytes(scan, value.Data)) return false;
    const bool text = value.Type == REG_SZ || value.Type == REG_EXPAND_SZ || value.Type == REG_MULTI_SZ;
    // Version 5 files spell these texts as UTF-16LE bytes, while stored texts are UTF-8; in a
    // REGEDIT4 file the bytes are kept as written.
    if (text && FUnicode) {
      const std::string utf8 =
          Utf16LeToUtf8(std::string_view(reinterpret_cast<const char*>(value.Data.data()), value.Data.size()));
      value.Data.assign(utf8.begin(), utf8.end());
    }
    return true;
  }

  // Comma-separated bytes; a line ending in '\' continues on the next one.
  bool Bytes(TScan& scan, std::vector<BYTE>& out) {
    // Each turn reads one byte, follows a continuation or ends. "01,02,\" followed by "03" gives
    // three bytes; no bytes at all, or a comma after the last one, is accepted too.
    for (;;) {
      scan.SkipBlanks();
      if (scan.Take('\\')) {
        // Only blanks or a comment may follow the backslash, and a continuation with no next line
        // fails.
        if (!scan.Finished() || FNext + 1 >= FLines.size()) return false;
        scan.Rest = TrimBlanks(FLines[++FNext]);
        continue;
      }
      if (scan.Finished()) return true;
      uint32_t byte = 0;
      if (!scan.Hex(byte, 2)) return false;
      out.push_back(static_cast<BYTE>(byte));
      scan.SkipBlanks();
      if (!scan.Take(',') && !scan.Finished() && !scan.Rest.starts_with('\\')) return false;
    }
  }

  TRegistryData& FData;
  unsigned FHives;
  std::vector<std::string_view> FLines;
  size_t FNext = 0;
  TRegKey* FKey = nullptr;  // where values go; null after a malformed or removing header
  bool FSeenSection = false;
  bool FUnicode = true;
  std::optional<TRegFileProblem> FProblem;
  // Keyed by address: keys live in heap nodes or in the hives themselves, so adding others does
  // not move them. Removing a key would leave its pointer dangling, so Flush must come first.
  std::unordered_map<TRegKey*, TValueIndex> FIndexes;
};

}  // namespace

// Linear search; the pointer leads into Key.Values and lasts only until that list changes.
const TRegValue* FindValue(const TRegKey& Key, std::string_view Name) {
  for (const TRegValue& value : Key.Values)
    if (SameText(value.Name, Name)) return &value;
  return nullptr;
}

TRegistryData::TRegistryData() { Clear(); }

void TRegistryData::Clear() {
  FCurrentUser = {};
  FLocalMachine = {};
  // The assignments above also wiped the names of the two hive roots. Pointers to keys obtained
  // before are dangling from here on.
  for (const THiveName& hive : HiveNames) HiveNode(hive.Hive)->Key.Name = hive.Name;
}

// Takes exactly one hive bit; 0 or rhBoth answers null.
const TRegistryData::TNode* TRegistryData::HiveNode(unsigned Hive) const {
  return Hive == rhCurrentUser ? &FCurrentUser : Hive == rhLocalMachine ? &FLocalMachine : nullptr;
}

TRegistryData::TNode* TRegistryData::HiveNode(unsigned Hive) {
  return const_cast<TNode*>(static_cast<const TRegistryData*>(this)->HiveNode(Hive));
}

const TRegistryData::TNode* TRegistryData::Find(unsigned Hive, std::string_view Path) const {
  const TNode* node = HiveNode(Hive);
  for (const std::string& part : SplitPath(Path)) {
    if (!node) break;
    const auto child = node->Children.find(Lower(part));
    node = child == node->Children.end() ? nullptr : child->second.get();
  }
  return node;
}

std::optional<TRegFileProblem> TRegistryData::Apply(std::string_view Text, unsigned Hives) {
  std::string decoded;
  // The parser keeps views into the text, so the decoded copy is declared outside this branch to
  // live until Run returns.
  if (Text.starts_with("\xFF\xFE")) {
    decoded = Utf16LeToUtf8(Text.substr(2));
    Text = decoded;
  } else if (Text.starts_with("\xEF\xBB\xBF")) {
    Text.remove_prefix(3);
  }
  return TParser(*this, Hives, Text).Run();
}

// Hive must be a single hive bit. An existing key is returned with its values and first spelling
// untouched; no components means the hive's own key.
TRegKey& TRegistryData::AddKey(unsigned Hive, const std::vector<std::string>& Components) {
  TNode* node = HiveNode(Hive);
  for (const std::string& part : Components) {
    // Indexing creates an empty slot for a missing name, which is filled at once.
    std::unique_ptr<TNode>& child = node->Children[Lower(part)];
    if (!child) {
      child = std::make_unique<TNode>();
      child->Key.Name = part;
    }
    node = child.get();
  }
  return node->Key;
}

void TRegistryData::RemoveKey(unsigned Hive, const std::vector<std::string>& Components) {
  TNode* node = HiveNode(Hive);
  if (!node) return;
  if (Components.empty()) {
    node->Key.Values.clear();
    node->Children.clear();
    return;
  }
  // Walks to the parent of the key; if a component on the way is missing there is nothing to
  // remove.
  for (size_t i = 0; i + 1 < Components.size(); ++i) {
    const auto child = node->Children.find(Lower(Components[i]));
    if (child == node->Children.end()) return;
    node = child->second.get();
  }
  // The parent's map owns the node, so erasing it destroys the whole subtree.
  node->Children.erase(Lower(Components.back()));
}

const TRegKey* TRegistryData::FindKey(unsigned Hive, std::string_view Path) const {
  const TNode* node = Find(Hive, Path);
  return node ? &node->Key : nullptr;
}

// A missing key gives an empty list, just as one without subkeys does; callers who must tell them
// apart use FindKey.
std::vector<std::string> TRegistryData::SubKeyNames(unsigned Hive, std::string_view Path) const {
  std::vector<std::string> names;
  if (const TNode* node = Find(Hive, Path))
    for (const auto& [lower, child] : node->Children) names.push_back(child->Key.Name);
  return names;
}

}  // namespace os
