/*
 * Drives the Windows-style module calls over the platform's shared objects, starting with the pure
 * name mapping and going on to loading, lookup and error reporting. The fixture resets the DLL
 * search folder and the other process-wide state before and after each loading test, so a test may
 * leave a folder set. Modules are told apart by calling the name export of the test libraries, and
 * failures are read back from a debug capture.
 */
#include <limits.h>

#include "PlatformTest.h"
#include "os/Debug.h"
#include "os/Module.h"

namespace {

using namespace os;
using platform_test::Libraries;
using platform_test::NameOf;

using Loading = platform_test::PlatformTest;

TEST(LibraryFileName, DllBecomesSo) {
  // The dot in "/a.b/name" belongs to the folder, so the name still counts as having no extension
  // and gains ".so". "libm.so.6" stays whole although it does not end in ".so".
  const std::pair<const char*, const char*> cases[] = {
      {"viv_udar2.dll", "viv_udar2.so"}, {"Fonts.DLL", "Fonts.so"},     {"name", "name.so"},
      {"/a.b/name", "/a.b/name.so"},     {"dir/lib.Dll", "dir/lib.so"}, {"libm.so.6", "libm.so.6"},
      {"plain.so", "plain.so"},
  };
  for (const auto& [name, file] : cases) EXPECT_EQ(LibraryFileName(name), file) << name;
}

TEST_F(Loading, SearchFolderThenExecutableFolderThenSystem) {
  HMODULE exe = LoadLibraryA("ternion_platform_test.dll");
  EXPECT_EQ(NameOf(exe), "exe") << "the executable's folder";

  // Both spellings name one folder: Libraries() ends in a slash, the second string does not.
  for (const std::string& folder : {Libraries("shared"), std::string(TEST_LIBRARIES) + "/shared"}) {
    ASSERT_TRUE(SetDllDirectoryA(folder.c_str()));
    HMODULE shared = LoadLibraryA("ternion_platform_test.dll");
    EXPECT_EQ(NameOf(shared), "shared copy") << "the search folder comes before the executable's";
    FreeLibrary(shared);
  }

  SetDllDirectoryA(Libraries("engine").c_str());
  HMODULE system = LoadLibraryA("libm.so.6");
  EXPECT_NE(system, nullptr) << "neither folder has it: the system finds it";
  EXPECT_EQ(NameOf(system), "");
  FreeLibrary(system);
  FreeLibrary(exe);
}

TEST_F(Loading, PathsAndExports) {
  const std::string path = Libraries("engine") + "viv_udar2.dll";
  HMODULE engine = LoadLibraryA(path.c_str());
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(NameOf(engine), "engine");
  char file[PATH_MAX];
  // The returned length leaves out the terminator, and ".so" is one character shorter than the
  // requested ".dll".
  EXPECT_EQ(GetModuleFileNameA(engine, file, sizeof file), path.size() - 1);
  EXPECT_EQ(std::string(file), Libraries("engine") + "viv_udar2.so");
  char small[4];
  // A full buffer returns its own size, 4, and holds three characters plus the terminator.
  EXPECT_EQ(GetModuleFileNameA(engine, small, sizeof small), sizeof small) << "cut to the buffer";
  EXPECT_STREQ(small, std::string(file).substr(0, 3).c_str());
  EXPECT_EQ(GetModuleFileNameA(nullptr, file, sizeof file), GetExecutablePath().size());
  EXPECT_EQ(std::string(file), GetExecutablePath());

  EXPECT_EQ(GetProcAddress(engine, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "TestLibraryName"), nullptr) << "a null module is not the whole process";
  EXPECT_TRUE(FreeLibrary(engine));
  EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST_F(Loading, FailuresAreReportedUnlessTheErrorModeSaysNot) {
  TDebugCapture capture;
  EXPECT_EQ(LoadLibraryA("no_such_library"), nullptr);
  ASSERT_EQ(capture.Messages().size(), 1u);
  // rfind with position 0 is a prefix test; the system loader's own wording follows the colon.
  EXPECT_EQ(capture.Messages()[0].rfind("LoadLibrary no_such_library.so: ", 0), 0u) << capture.Messages()[0];

  const UINT previous = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  EXPECT_EQ(GetErrorMode(), SEM_NOOPENFILEERRORBOX);
  EXPECT_EQ(LoadLibraryA("no_such_library"), nullptr);
  EXPECT_EQ(LoadLibraryA(""), nullptr);
  EXPECT_EQ(capture.Messages().size(), 1u) << "suppressed";
  // SetErrorMode returns the mode it replaces, so this restores the old mode and checks the
  // current one.
  EXPECT_EQ(SetErrorMode(previous), SEM_NOOPENFILEERRORBOX);
}

TEST_F(Loading, DllDirectory) {
  char buffer[64];
  EXPECT_EQ(GetDllDirectoryA(sizeof buffer, buffer), 0u);
  EXPECT_STREQ(buffer, "");
  SetDllDirectoryA("/opt/x/");
  // Seven characters plus the terminator make 8; a call that fits returns 7, without the
  // terminator.
  EXPECT_EQ(GetDllDirectoryA(4, buffer), 8u) << "the size it needs";
  EXPECT_EQ(GetDllDirectoryA(sizeof buffer, buffer), 7u);
  EXPECT_STREQ(buffer, "/opt/x/");
}

}  // namespace
