// The library exports exactly the listed routines and the vector engine's factory, under their plain names (no
// stdcall decoration on 32-bit builds either).
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "signal/SignalExports.h"

namespace {

// Collects the names of the dynamic symbols an ELF image defines. The three types select the
// 32-bit or 64-bit layout, whose fields differ in size and order.
template <class Ehdr, class Shdr, class Sym>
std::set<std::string> definedSymbols(const std::vector<char>& file) {
  Ehdr header;
  // Structures are copied out because a char buffer promises no alignment for them.
  std::memcpy(&header, file.data(), sizeof header);
  auto section = [&](size_t index) {
    Shdr s;
    // The stride is the entry size recorded in the header.
    std::memcpy(&s, file.data() + header.e_shoff + index * header.e_shentsize, sizeof s);
    return s;
  };
  std::set<std::string> names;
  for (size_t i = 0; i < header.e_shnum; ++i) {
    const Shdr symbols = section(i);
    if (symbols.sh_type != SHT_DYNSYM) continue;
    // For a symbol table, sh_link is the index of the section that holds its names.
    const Shdr strings = section(symbols.sh_link);
    for (size_t offset = 0; offset + sizeof(Sym) <= symbols.sh_size; offset += sizeof(Sym)) {
      Sym symbol;
      std::memcpy(&symbol, file.data() + symbols.sh_offset + offset, sizeof symbol);
      // Undefined entries are imports, and the table's first entry has no name.
      if (symbol.st_shndx != SHN_UNDEF && symbol.st_name != 0)
        names.insert(file.data() + strings.sh_offset + symbol.st_name);
    }
  }
  return names;
}

TEST(SignalExports, AreExactlyTheListedRoutines) {
  std::ifstream in(TERNION_SIGNAL_LIBRARY, std::ios::binary);
  ASSERT_TRUE(in) << TERNION_SIGNAL_LIBRARY;
  const std::vector<char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Guards the read of the class byte, which lies inside the identification bytes.
  ASSERT_GT(file.size(), size_t{EI_NIDENT});
  const std::set<std::string> exported = file[EI_CLASS] == ELFCLASS64
                                             ? definedSymbols<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym>(file)
                                             : definedSymbols<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym>(file);
  std::set<std::string> listed;
// The list macro applies this to each routine; only the name is turned into text, the parameters
// are dropped.
#define SIGNAL_TEST_NAME(name, params) listed.insert(#name);
  IPP_ROUTINES(SIGNAL_TEST_NAME)
#undef SIGNAL_TEST_NAME
  listed.insert("AggCreateInstance");  // the vector engine's factory
  // Set equality fails for a missing export as well as for a stray one.
  EXPECT_EQ(exported, listed);
}

}  // namespace
