/*
 * Checks how .reg files become a registry and how the Reg functions read it back. Most tests write
 * files into a temporary folder, hand them over with their permitted hives through Load, and
 * compare what Query finds and what went to the debug output. The sources apply in order, so later
 * ones override or remove what earlier ones set, and setting new sources replaces the whole
 * content. That content is shared by the process, which is why the fixture empties it after each
 * test. Other tests cover the limits on files and keys, the default file list and the handle and
 * buffer rules.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "os/Debug.h"
#include "os/Module.h"
#include "os/Registry.h"

namespace {

using namespace os;
using testing_files::TTempFolder;

// Equality covers the type as well as the bytes, so the right bytes under a wrong type still fail
// a test.
struct TData {
  DWORD Type = REG_NONE;
  std::vector<BYTE> Bytes;
  bool operator==(const TData&) const = default;
};

std::vector<BYTE> Bytes(std::string_view text) { return {text.begin(), text.end()}; }
// Stored with the low byte first: 42 becomes 2a 00 00 00.
TData Dword(uint32_t n) { return {REG_DWORD, {BYTE(n), BYTE(n >> 8), BYTE(n >> 16), BYTE(n >> 24)}}; }
// The terminating zero is part of the stored data, so a text of three characters has 4 bytes.
TData Text(std::string_view text) {
  TData data{REG_SZ, Bytes(text)};
  data.Bytes.push_back(0);
  return data;
}

// Opens the key, asks for the size, then reads the bytes. A missing key and a missing value both
// give nullopt, so a test that has to tell them apart must open the key itself.
std::optional<TData> Query(HKEY root, const char* key, const char* name) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return std::nullopt;
  TData data;
  DWORD size = 0;
  // Without a buffer the call only reports the type and the size, which the second call then needs
  // as the capacity of its buffer.
  LONG result = RegQueryValueExA(opened, name, nullptr, &data.Type, nullptr, &size);
  if (result == ERROR_SUCCESS) {
    data.Bytes.resize(size);
    result = RegQueryValueExA(opened, name, nullptr, &data.Type, data.Bytes.data(), &size);
  }
  // Closed before the result is looked at, so that a failed query leaves no key open.
  RegCloseKey(opened);
  if (result != ERROR_SUCCESS) return std::nullopt;
  return data;
}

class Registry : public ::testing::Test {
 protected:
  // The registry outlives the fixture; without this the next test would start with the values of
  // this one.
  void TearDown() override { SetRegistrySources({}); }

  // Reads the files (name, text, hives) and returns what went to the debug output.
  std::vector<std::string> Load(const std::vector<std::tuple<std::string, std::string, unsigned>>& files) {
    std::vector<TRegistrySource> sources;
    // Keeps the order given, which decides which file wins.
    for (const auto& [name, text, hives] : files) sources.push_back({Folder.Write(name, text), hives});
    // Has to exist before the sources are set, because the files are read, and their problems
    // reported, during that call.
    TDebugCapture capture;
    SetRegistrySources(sources);
    return capture.Messages();
  }

  // Holds the files of one test. Its path is part of the messages that tests compare.
  TTempFolder Folder;
};

const std::string H = "Windows Registry Editor Version 5.00\n\n";
// The section that most cases put their values in.
const std::string S = "[HKEY_CURRENT_USER\\Software\\T]\n";
HKEY const CU = HKEY_CURRENT_USER;
HKEY const LM = HKEY_LOCAL_MACHINE;

// A lookup and its result; nullopt means that the value must not be found. A null Name asks for
// the default value, just as an empty one does.
struct TExpect {
  HKEY Root;
  const char* Key;
  const char* Name;
  std::optional<TData> Value;
};

// Hives limits which roots the file may set. Expect may be empty when only the reported line
// matters.
struct TFileCase {
  const char* What;
  std::string Text;
  unsigned Hives;
  std::vector<TExpect> Expect;
  int ProblemLine;  // 0: the file is fine
};

// Little-endian UTF-16 with its byte order mark. It puts a zero after each character, which is
// right for ASCII only.
std::string Utf16File(std::string_view ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) out += c, out += '\0';
  return out;
}

// Text values come out as UTF-8 whatever the file holds. In a version 5 file the bytes
// 25,00,e9,00,00,00 are three UTF-16 units and become 25 C3 A9 00, while in a REGEDIT4 file the
// bytes 41,42,00 are taken as they are.
TEST_F(Registry, FilesAsWritten) {
  const TFileCase cases[] = {
      {"dword",
       H + S + "\"a\"=dword:0000002a\n\"b\"=dword:ffffFFFF\n",
       rhBoth,
       {{CU, "Software\\T", "a", Dword(42)}, {CU, "Software\\T", "b", Dword(0xFFFFFFFF)}},
       0},
      {"text escapes",
       H + S +
           R"("a"="say \"hi\" C:\\dir\n")"
           "\n",
       rhBoth,
       {{CU, "Software\\T", "a", Text("say \"hi\" C:\\dir\n")}},
       0},
      {"escaped value name",
       H + S +
           R"("we\"ird\\"="x")"
           "\n",
       rhBoth,
       {{CU, "Software\\T", "we\"ird\\", Text("x")}},
       0},
      {"default value",
       H + S + "@=\"d\"\n",
       rhBoth,
       {{CU, "Software\\T", "", Text("d")}, {CU, "Software\\T", nullptr, Text("d")}},
       0},
      {"binary over lines",
       H + S + "\"a\"=hex:01,02,\\\n  ff\n",
       rhBoth,
       {{CU, "Software\\T", "a", TData{REG_BINARY, {1, 2, 255}}}},
       0},
      {"empty binary", H + S + "\"a\"=hex:\n", rhBoth, {{CU, "Software\\T", "a", TData{REG_BINARY, {}}}}, 0},
      {"UTF-16 text in a version 5 file",
       H + S + "\"a\"=hex(2):25,00,e9,00,00,00\n",
       rhBoth,
       {{CU, "Software\\T", "a", TData{REG_EXPAND_SZ, {0x25, 0xC3, 0xA9, 0}}}},
       0},
      {"ANSI text in a REGEDIT4 file",
       "REGEDIT4\n\n" + S + "\"a\"=hex(2):41,42,00\n",
       rhBoth,
       {{CU, "Software\\T", "a", TData{REG_EXPAND_SZ, {0x41, 0x42, 0}}}},
       0},
      {"qword",
       H + S + "\"a\"=hex(b):01,00,00,00,00,00,00,80\n",
       rhBoth,
       {{CU, "Software\\T", "a", TData{REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0x80}}}},
       0},
      {"keys and names ignore case", H + S + "\"Abc\"=dword:1\n", rhBoth, {{CU, "SOFTWARE\\t", "aBC", Dword(1)}}, 0},
      {"comments, blanks, CRLF",
       "Windows Registry Editor Version 5.00\r\n\r\n; c\r\n" + std::string("[HKEY_CURRENT_USER\\Software\\T]\r\n") +
           "  ; indented\r\n\r\n\"a\"=\"x\" ; after\r\n\"b\"=dword:00000003\t\r\n",
       rhBoth,
       {{CU, "Software\\T", "a", Text("x")}, {CU, "Software\\T", "b", Dword(3)}},
       0},
      {"UTF-16 file", Utf16File(H + S + "\"a\"=\"wide\"\r\n"), rhBoth, {{CU, "Software\\T", "a", Text("wide")}}, 0},
      {"UTF-8 mark", "\xEF\xBB\xBF" + H + S + "\"a\"=dword:1\n", rhBoth, {{CU, "Software\\T", "a", Dword(1)}}, 0},
      {"values of the hive itself", H + "[HKEY_LOCAL_MACHINE]\n\"a\"=dword:7\n", rhBoth, {{LM, "", "a", Dword(7)}}, 0},
      {"parents exist", H + "[HKEY_CURRENT_USER\\A\\B\\C]\n", rhBoth, {{CU, "A\\B", "x", std::nullopt}}, 0},
      {"both hives",
       H + S + "\"a\"=dword:1\n[HKEY_LOCAL_MACHINE\\Software\\T]\n\"a\"=dword:2\n",
       rhBoth,
       {{CU, "Software\\T", "a", Dword(1)}, {LM, "Software\\T", "a", Dword(2)}},
       0},
      {"a hive the file may not set",
       H + "[HKEY_LOCAL_MACHINE\\Software\\T]\n\"a\"=dword:2\n" + S + "\"a\"=dword:1\n",
       rhCurrentUser,
       {{LM, "Software\\T", "a", std::nullopt}, {CU, "Software\\T", "a", Dword(1)}},
       3},
      {"later line wins", H + S + "\"a\"=dword:1\n\"A\"=dword:2\n", rhBoth, {{CU, "Software\\T", "a", Dword(2)}}, 0},
      {"value removed", H + S + "\"a\"=dword:1\n\"a\"=-\n", rhBoth, {{CU, "Software\\T", "a", std::nullopt}}, 0},
      {"key removed with its subkeys",
       H + "[HKEY_CURRENT_USER\\Software\\T\\Sub]\n\"a\"=dword:1\n" +
           "[-HKEY_CURRENT_USER\\Software\\T]\n\"b\"=dword:1\n[HKEY_CURRENT_USER\\Software\\U]\n",
       rhBoth,
       {{CU, "Software\\T\\Sub", "a", std::nullopt}, {CU, "Software\\T", "b", std::nullopt}},
       0},
      {"empty file", "", rhBoth, {{CU, "Software\\T", "a", std::nullopt}}, 0},
      // Malformed: reported with the first bad line; the good lines still count.
      {"too many dword digits",
       H + S + "\"a\"=dword:123456789\n\"b\"=dword:2\n",
       rhBoth,
       {{CU, "Software\\T", "a", std::nullopt}, {CU, "Software\\T", "b", Dword(2)}},
       4},
      {"dword without digits", H + S + "\"a\"=dword:\n", rhBoth, {{CU, "Software\\T", "a", std::nullopt}}, 4},
      {"unterminated text",
       H + S + "\"a\"=\"x\n\"b\"=\"y\"\n",
       rhBoth,
       {{CU, "Software\\T", "a", std::nullopt}, {CU, "Software\\T", "b", Text("y")}},
       4},
      {"unknown escape",
       H + S +
           R"("a"="\q")"
           "\n",
       rhBoth,
       {{CU, "Software\\T", "a", std::nullopt}},
       4},
      {"text after the value", H + S + "\"a\"=\"x\" y\n", rhBoth, {{CU, "Software\\T", "a", std::nullopt}}, 4},
      {"unterminated value name", H + S + "\"a=dword:1\n", rhBoth, {{CU, "Software\\T", "a", std::nullopt}}, 4},
      {"no equals sign", H + S + "\"a\" dword:1\n", rhBoth, {{CU, "Software\\T", "a", std::nullopt}}, 4},
      {"unknown data type", H + S + "\"a\"=word:1\n", rhBoth, {{CU, "Software\\T", "a", std::nullopt}}, 4},
      {"bad byte", H + S + "\"a\"=hex:01,zz\n", rhBoth, {{CU, "Software\\T", "a", std::nullopt}}, 4},
      {"bytes without commas", H + S + "\"a\"=hex:01 02\n", rhBoth, {{CU, "Software\\T", "a", std::nullopt}}, 4},
      {"continuation at the end", H + S + "\"a\"=hex:01,\\", rhBoth, {{CU, "Software\\T", "a", std::nullopt}}, 4},
      {"broken header: its values go nowhere",
       H + "[HKEY_CURRENT_USER\\Software\\Bad\n\"a\"=dword:1\n" + S + "\"a\"=dword:2\n",
       rhBoth,
       {{CU, "Software\\Bad", "a", std::nullopt}, {CU, "Software\\T", "a", Dword(2)}},
       3},
      {"empty key name", H + "[HKEY_CURRENT_USER\\\\x]\n\"a\"=dword:1\n", rhBoth, {{CU, "x", "a", std::nullopt}}, 3},
      {"unknown hive",
       H + "[HKEY_CLASSES_ROOT\\x]\n\"a\"=dword:1\n" + S + "\"a\"=dword:2\n",
       rhBoth,
       {{CU, "Software\\T", "a", Dword(2)}},
       3},
      {"a hive cannot be removed",
       H + S + "\"a\"=dword:1\n[-HKEY_CURRENT_USER]\n",
       rhBoth,
       {{CU, "Software\\T", "a", Dword(1)}},
       5},
      {"value outside a section", "\"a\"=dword:1\n" + S, rhBoth, {{CU, "", "a", std::nullopt}}, 1},
      {"stray text", H + S + "hello\n\"a\"=dword:1\n", rhBoth, {{CU, "Software\\T", "a", Dword(1)}}, 4},
      {"header after a section", S + H, rhBoth, {}, 2},
      {"several problems, the first is named", H + S + "x\ny\n", rhBoth, {}, 4},
  };
  for (const TFileCase& c : cases) {
    SCOPED_TRACE(c.What);
    // The same file name serves for each case; since the new sources replace the old, no value
    // carries over from the case before.
    const std::vector<std::string> messages = Load({{"case.reg", c.Text, c.Hives}});
    for (const TExpect& e : c.Expect) {
      SCOPED_TRACE(std::string(e.Key) + " / " + (e.Name ? e.Name : "(null)"));
      EXPECT_EQ(Query(e.Root, e.Key, e.Name), e.Value);
    }
    if (c.ProblemLine == 0) {
      EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages[0]);
    } else {
      // Stops the test if there is no message, as the next lines read the first one.
      ASSERT_EQ(messages.size(), 1u) << "reported once";
      // Path, line and a colon, as compilers print them; the wording after that is left open.
      const std::string where = Folder.Path() + "/case.reg:" + std::to_string(c.ProblemLine) + ": ";
      // Searching backwards from position 0 can only match at the start, so this is a test for the
      // prefix.
      EXPECT_EQ(messages[0].rfind("registry file " + where, 0), 0u) << messages[0];
    }
  }
}

TEST_F(Registry, LaterFilesWinAndRemove) {
  // The second file changes a from 1 to 2, removes b and removes the key Old, so one load covers
  // all three ways to override.
  const auto messages = Load({
      {"machine.reg", H + "[HKEY_LOCAL_MACHINE\\K]\n\"a\"=dword:1\n\"b\"=dword:1\n[HKEY_LOCAL_MACHINE\\K\\Old]\n",
       rhLocalMachine},
      {"override.reg", H + "[HKEY_LOCAL_MACHINE\\K]\n\"a\"=dword:2\n\"b\"=-\n[-HKEY_LOCAL_MACHINE\\K\\Old]\n", rhBoth},
  });
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Query(LM, "K", "a"), Dword(2));
  EXPECT_EQ(Query(LM, "K", "b"), std::nullopt);
  HKEY old = nullptr;
  // Opens the key directly, as a lookup of a value could not show that the key itself is gone.
  EXPECT_EQ(RegOpenKeyExA(LM, "K\\Old", 0, KEY_READ, &old), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(old, nullptr);

  // A missing file counts as empty and is not reported.
  TDebugCapture capture;
  // Now the override stands alone: it removes a value and a key that no file made, and that is no
  // problem either.
  SetRegistrySources({{Folder.Path() + "/none.reg", rhBoth}, {Folder.Path() + "/override.reg", rhBoth}});
  EXPECT_TRUE(capture.Messages().empty());
  EXPECT_EQ(Query(LM, "K", "a"), Dword(2));
}

// What is not a regular file of a sensible size is one line on the debug output and
// counts as empty; it never throws, blocks or reads without end.
TEST_F(Registry, OnlyRegularFilesWithinTheCapAreRead) {
  // Listed after each bad file below, to show that reading goes on.
  const std::string good = Folder.Write("good.reg", H + S + "\"v\"=dword:7\n");
  const std::string fifo = Folder.Path() + "/fifo.reg";
  // A pipe that nobody writes to: simply opening it for reading would block the test for good.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = Folder.Write("large.reg", H + S + "\"v\"=dword:8\n");
  // One byte over the limit: 16 * 1048576 + 1 = 16777217. The file starts with good lines, so a
  // reader that merely cut it off would set v to 8.
  std::filesystem::resize_file(large, (16u << 20) + 1);  // sparse: costs no disk
  // Used as if it were a folder in the last case. Opening a path below a regular file fails for
  // any user, even root, whereas removed permissions would not stop root.
  const std::string unreadable = Folder.Write("sub/unreadable.reg", H);
  struct TBad {
    std::string Path;
    const char* Why;
  };
  const TBad bad[] = {
      {Folder.Path(), "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {fifo, "not a regular file"},
      {large, "larger than 16 MiB"},
      {unreadable + "/below", "cannot open: Not a directory"},
  };
  for (const TBad& b : bad) {
    SCOPED_TRACE(b.Path);
    TDebugCapture capture;
    SetRegistrySources({{b.Path, rhBoth}, {good, rhBoth}});
    // Looked up while the capture is still active, so a successful lookup must not add a message
    // either.
    EXPECT_EQ(Query(CU, "Software\\T", "v"), Dword(7)) << "the good file still counts";
    ASSERT_EQ(capture.Messages().size(), 1u);
    // The whole text is compared. There is no line number, as the problem concerns the file and
    // not a line in it.
    EXPECT_EQ(capture.Messages()[0], "registry file " + b.Path + ": " + b.Why);
  }
}

// Deep paths cost their length; deeper than the system allows is a problem of the file.
TEST_F(Registry, KeyDepthIsCapped) {
  // A section Levels keys below the hive with one value in it: for 2 levels the header is
  // [HKEY_CURRENT_USER\k\k].
  const auto section = [](size_t Levels) {
    std::string path = "[HKEY_CURRENT_USER";
    for (size_t i = 0; i < Levels; ++i) path += "\\k";
    return path + "]\n\"v\"=dword:1\n";
  };
  // The same path as Query needs it, without a backslash in front: k\k\k for three levels.
  std::string deepest;
  for (size_t i = 0; i < MaxKeyDepth; ++i) deepest += i ? "\\k" : "k";
  // Exactly at the limit is still allowed; the loop below starts one level above it.
  const auto messages = Load({{"deep.reg", H + section(MaxKeyDepth), rhBoth}});
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Query(CU, deepest.c_str(), "v"), Dword(1));
  // Just over the limit and far over it must end the same way, with one message and nothing
  // created.
  for (size_t levels : {MaxKeyDepth + 1, size_t{40000}}) {
    SCOPED_TRACE(levels);
    const auto refused = Load({{"deeper.reg", H + section(levels), rhBoth}});
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find("deeper.reg:3: key deeper than 512 levels"), std::string::npos) << refused[0];
    HKEY key = nullptr;
    // The path is refused as a whole: not even its first key may exist. The key from deep.reg is
    // gone too, as the new load replaced it.
    EXPECT_EQ(RegOpenKeyExA(CU, "k", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND) << "no part of it is made";
  }
}

TEST_F(Registry, ValuesPerKeyAreCapped) {
  std::string text = H + S;
  // Runs up to and including MaxKeyValues, so it writes one value more than a key may hold.
  for (size_t i = 0; i <= MaxKeyValues; ++i) text += "\"v" + std::to_string(i) + "\"=dword:1\n";
  text += "\"v0\"=dword:2\n";               // replacing a value adds none
  text += "\"v1\"=-\n\"extra\"=dword:3\n";  // removing one makes room
  const auto messages = Load({{"many.reg", text, rhBoth}});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("many.reg:" + std::to_string(MaxKeyValues + 4) + ": more than 16384 values in a key"),
            std::string::npos)
      << messages[0];
  // Appended: GCC 12's optimiser misreads `"v" + std::string&&` as an overlapping copy.
  std::string last = "v", refused = "v";
  // Counting starts at 0, so the last value that fits has the number MaxKeyValues - 1.
  last += std::to_string(MaxKeyValues - 1);
  refused += std::to_string(MaxKeyValues);
  EXPECT_EQ(Query(CU, "Software\\T", last.c_str()), Dword(1));
  EXPECT_EQ(Query(CU, "Software\\T", refused.c_str()), std::nullopt);
  EXPECT_EQ(Query(CU, "Software\\T", "v0"), Dword(2));
  EXPECT_EQ(Query(CU, "Software\\T", "v1"), std::nullopt);
  // Fits only because v1 was removed on the line before; the refused value has not used up any
  // room.
  EXPECT_EQ(Query(CU, "Software\\T", "extra"), Dword(3));
}

TEST_F(Registry, DefaultFilesFollowTheEnvironment) {
  // nullopt records that the variable was not set, which differs from set but empty when it is put
  // back.
  struct TSaved {
    const char* Name;
    std::optional<std::string> Value;
  };
  std::vector<TSaved> saved;
  for (const char* name : {"XDG_CONFIG_HOME", "TERNION_REGISTRY"}) {
    // The text is copied into a string at once, because the setenv calls below may invalidate the
    // pointer.
    const char* value = std::getenv(name);
    saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
  }
  // Sets a machine value that a per-user file may not set, which yields the one message expected
  // below, and the value named both, which the other file sets to 2.
  const std::string user =
      H + "[HKEY_CURRENT_USER\\K]\n\"u\"=dword:1\n\"both\"=dword:1\n[HKEY_LOCAL_MACHINE\\K]\n\"m\"=dword:1\n" +
      "[HKEY_CURRENT_USER\\Software\\Lumenfold\\Shared\\Paths]\n\"Shared DLLs\"=\"/mine/\"\n";
  Folder.Write("config/ternion/registry.reg", user);
  const std::string named = Folder.Write(
      "named.reg", H + "[HKEY_CURRENT_USER\\K]\n\"both\"=dword:2\n[HKEY_LOCAL_MACHINE\\K]\n\"n\"=dword:2\n");
  // Both variables must be in place before the default list is made and before the reload.
  setenv("XDG_CONFIG_HOME", (Folder.Path() + "/config").c_str(), 1);
  setenv("TERNION_REGISTRY", named.c_str(), 1);

  // The list runs from the lowest precedence to the highest, so the order matters as much as the
  // paths: beside the library, system, user, then the file named in the environment.
  const std::vector<TRegistrySource> sources = DefaultRegistrySources();
  ASSERT_EQ(sources.size(), 4u);
  EXPECT_EQ(sources[0].Path, LibraryFolder() + "registry.reg") << "what lies beside the library, lowest";
  EXPECT_EQ(sources[0].Hives, unsigned{rhBoth});
  EXPECT_EQ(sources[1].Path, "/etc/ternion/registry.reg");
  EXPECT_EQ(sources[1].Hives, unsigned{rhLocalMachine});
  EXPECT_EQ(sources[2].Path, Folder.Path() + "/config/ternion/registry.reg");
  EXPECT_EQ(sources[2].Hives, unsigned{rhCurrentUser});
  EXPECT_EQ(sources[3].Path, named);
  EXPECT_EQ(sources[3].Hives, unsigned{rhBoth});

  // Starts after the files are written and before the reload, so it sees what that one reading
  // reports.
  TDebugCapture capture;
  ReloadRegistry();
  EXPECT_EQ(Query(CU, "K", "u"), Dword(1));
  EXPECT_EQ(Query(CU, "K", "both"), Dword(2)) << "the named file takes precedence";
  EXPECT_EQ(Query(LM, "K", "n"), Dword(2)) << "the named file holds both hives";
  EXPECT_EQ(Query(LM, "K", "m"), std::nullopt) << "the per-user file holds only its own hive";
  EXPECT_EQ(Query(CU, "Software\\Lumenfold\\Shared\\Paths", "Shared DLLs"), Text("/mine/"))
      << "the user's file overrides the one beside the library";
  // Only checks that the value is there, since its content depends on the staged file.
  EXPECT_TRUE(Query(LM, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Fonts"))
      << "the staged file beside the library is read";
  // The single message is about the machine section in the user's file; a system file that does
  // not exist adds none.
  ASSERT_EQ(capture.Messages().size(), 1u);
  EXPECT_NE(capture.Messages()[0].find("HKEY_LOCAL_MACHINE is not read from this file"), std::string::npos);

  // The environment belongs to the whole process, so later tests would otherwise read this test's
  // files.
  for (const TSaved& s : saved) s.Value ? setenv(s.Name, s.Value->c_str(), 1) : unsetenv(s.Name);
}

// Follows one key through its life: the size query, a buffer that is too small, a reload that
// changes the value, one that drops the key, and the close.
TEST_F(Registry, QueryProtocol) {
  Load({{"q.reg", H + S + "\"t\"=\"abc\"\n", rhBoth}});
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(CU, "Software\\T", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // A null buffer is a question for the size and succeeds.
  EXPECT_EQ(RegQueryValueExA(key, "t", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 4u) << "with the terminating zero";

  // Filled with a pattern, so that a partial write would show.
  BYTE small[2] = {0xEE, 0xEE};
  // The size works both ways: the capacity goes in, and the size needed comes out, even when the
  // call fails.
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExA(key, "t", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(small[0], 0xEE) << "nothing written on ERROR_MORE_DATA";
  // A buffer without a size is refused, as the call could not know how much it may write.
  EXPECT_EQ(RegQueryValueExA(key, "t", nullptr, nullptr, small, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExA(key, "missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

  // Starts as something other than null, to prove that a failed open clears the result.
  HKEY sub = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExA(key, "Missing", 0, KEY_READ, &sub), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(sub, nullptr);
  // This root is not one of the two hives that files can fill, so the handle itself is refused
  // instead of the key being reported as missing.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "x", 0, KEY_READ, &sub), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExA(CU, "Software\\T", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);

  // An open key follows a reload: its value changes, and it is gone with its key.
  Load({{"q.reg", H + S + "\"t\"=\"new\"\n", rhBoth}});
  BYTE text[8] = {};
  // Set again, because the earlier calls overwrote it with their own results.
  size = sizeof text;
  EXPECT_EQ(RegQueryValueExA(key, "t", nullptr, nullptr, text, &size), ERROR_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "new");
  // Loads no files at all, which empties the registry while the key is still open.
  Load({});
  // The key is reported as missing, not the handle as invalid: the handle stays good until it is
  // closed, which is why the close below succeeds.
  EXPECT_EQ(RegQueryValueExA(key, "t", nullptr, nullptr, text, &size), ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE) << "closed twice";
  // Only after the close is the handle itself refused.
  EXPECT_EQ(RegQueryValueExA(key, "t", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(CU), ERROR_SUCCESS) << "roots are never closed";
}

TEST_F(Registry, Enumeration) {
  // The key F\Alpha has no section of its own; it exists because F\Alpha\Deep does, and must still
  // be listed. Deep must not be, as it is not a direct subkey of F.
  Load({{"e.reg",
         H + "[HKEY_LOCAL_MACHINE\\F]\n\"zeta\"=\"1\"\n\"Alpha\"=dword:2\n@=\"d\"\n"
             "[HKEY_LOCAL_MACHINE\\F\\beta]\n[HKEY_LOCAL_MACHINE\\F\\Alpha\\Deep]\n[HKEY_LOCAL_MACHINE\\F\\gamma]\n",
         rhBoth}});
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(LM, "F", 0, KEY_READ, &key), ERROR_SUCCESS);

  std::vector<std::string> values;
  char name[16];
  // Holds the capacity with the terminating zero before a call and the length without it
  // afterwards, so it must be set back before each call; otherwise a short name would leave too
  // little room for a longer one.
  DWORD nameSize = sizeof name;
  DWORD type = 0;
  for (DWORD i = 0; RegEnumValueA(key, i, name, &nameSize, nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS; ++i) {
    values.emplace_back(name, nameSize);
    nameSize = sizeof name;
  }
  EXPECT_EQ(values, (std::vector<std::string>{"zeta", "Alpha", ""})) << "in file order";
  // The name zeta needs 5 bytes with its zero.
  nameSize = 3;
  EXPECT_EQ(RegEnumValueA(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA)
      << "no room for the zero";
  // The text "1" takes 2 bytes with its zero, so one byte is too few, and the size needed comes
  // back.
  BYTE data[1];
  DWORD dataSize = 1;
  nameSize = sizeof name;
  EXPECT_EQ(RegEnumValueA(key, 0, name, &nameSize, nullptr, nullptr, data, &dataSize), ERROR_MORE_DATA);
  EXPECT_EQ(dataSize, 2u);

  std::vector<std::string> keys;
  nameSize = sizeof name;
  // Ends at the first result other than success; the index of a subkey is its place in the order
  // of names.
  for (DWORD i = 0; RegEnumKeyExA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS; ++i) {
    keys.emplace_back(name, nameSize);
    nameSize = sizeof name;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "gamma"})) << "direct subkeys by name";
  nameSize = sizeof name;
  // The subkeys have the indexes 0 to 2, so 3 is the first one past the end, and it has a result
  // code of its own.
  EXPECT_EQ(RegEnumKeyExA(key, 3, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

}  // namespace
