#pragma once
// The registry's contents, read from text files in the .reg export format:
//
//   Windows Registry Editor Version 5.00        (or REGEDIT4)
//   ; a comment
//   [HKEY_CURRENT_USER\Software\Lumenfold\Shared\General]
//   "Fancy animations"=dword:00000002
//   "Name"="text with \"quotes\" and \\ backslashes"
//   @="the key's default value"
//   "Raw"=hex:01,02,03                          (a line ending in a backslash goes on)
//   "Typed"=hex(2):41,00,00,00                 (UTF-16 text in a version 5 file)
//   "Gone"=-                                    removes a value read earlier
//   [-HKEY_CURRENT_USER\Software\Old]            removes a key and its subkeys
//
// Quoted texts take the escapes \\ \" \n \r \t. A file is UTF-8 (with or without its mark)
// or UTF-16LE with its mark, as the system's registry editor writes it. Files are applied
// one after the other; a later file's values replace earlier ones.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/WinTypes.h"

namespace os {

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// The hives kept, as bits of a mask.
enum : unsigned { rhCurrentUser = 1, rhLocalMachine = 2, rhBoth = 3 };

struct TRegValue {
  std::string Name;  // empty for the default value
  DWORD Type = REG_NONE;
  std::vector<BYTE> Data;  // texts in UTF-8 with their terminating zero
};

struct TRegKey {
  std::string Name;               // last component, as written
  std::vector<TRegValue> Values;  // in the order first read
};

// Keys deeper than this below their hive are refused, as the system's registry does.
constexpr size_t MaxKeyDepth = 512;
// Values are found by their names one after the other; a key holds no more than this,
// so a file of nothing but names costs no more than this many lookups each.
constexpr size_t MaxKeyValues = 16384;

struct TRegFileProblem {
  int Line = 0;
  std::string What;
};

class TRegistryData {
 public:
  TRegistryData();

  // Applies a file's text. Sections of hives outside Hives are skipped. A malformed
  // line is skipped (after a malformed section header, the values up to the next
  // header too); the first problem is returned.
  std::optional<TRegFileProblem> Apply(std::string_view Text, unsigned Hives);
  void Clear();

  // Components are relative to the hive; adding makes the parents too. Section headers
  // deeper than MaxKeyDepth are a problem of the file and never get here.
  TRegKey& AddKey(unsigned Hive, const std::vector<std::string>& Components);
  void RemoveKey(unsigned Hive, const std::vector<std::string>& Components);

  // Path is relative to the hive, components separated by '\'; case does not matter.
  const TRegKey* FindKey(unsigned Hive, std::string_view Path) const;
  // Names of the direct subkeys, ordered without regard to case.
  std::vector<std::string> SubKeyNames(unsigned Hive, std::string_view Path) const;

 private:
  // A key and its subkeys by lower-case name: a path costs its own length, however deep.
  struct TNode {
    TRegKey Key;
    std::map<std::string, std::unique_ptr<TNode>> Children;
  };
  TNode* HiveNode(unsigned Hive);
  const TNode* HiveNode(unsigned Hive) const;
  const TNode* Find(unsigned Hive, std::string_view Path) const;

  TNode FCurrentUser, FLocalMachine;
};

// A value lookup inside a key, without regard to case.
const TRegValue* FindValue(const TRegKey& Key, std::string_view Name);

}  // namespace os
