#include "PlatformTest.h"
#include "os/Debug.h"
#include "os/Module.h"

namespace {

using os::HMODULE;
using platform::LoadSharedLibrary;
using platform_test::Libraries;
using platform_test::NameOf;

using HostFolders = platform_test::PlatformTest;

// Yields one complete section, so joining the results for two hives gives a registry text that
// holds both.
std::string Section(const char* hive, const std::string& values) {
  return std::string("[") + hive + "\\Software\\Lumenfold\\Shared\\Paths]\n" + values;
}
const char* const CU = "HKEY_CURRENT_USER";
const char* const LM = "HKEY_LOCAL_MACHINE";

TEST_F(HostFolders, FromTheRegistry) {
  // The engine value names a file and only its folder is kept: "/opt/t/Engine/engine.so" gives
  // "/opt/t/Engine/". The shared value is already a folder and gains a closing slash if it lacks
  // one: "/opt/shared" gives "/opt/shared/".
  struct {
    const char* What;
    std::string Registry;
    const char* Engine;
    const char* Shared;
  } const cases[] = {
      {"both under the user",
       Section(CU, "\"Tanager engine\"=\"/opt/t/Engine/engine.so\"\n\"Shared DLLs\"=\"/opt/shared\"\n"),
       "/opt/t/Engine/", "/opt/shared/"},
      {"empty shared folder: the engine's",
       Section(CU, "\"Tanager engine\"=\"/opt/t/engine.so\"\n\"Shared DLLs\"=\"\"\n"), "/opt/t/", "/opt/t/"},
      {"missing under the user: the machine's",
       Section(CU, "\"Tanager engine\"=\"/opt/t/engine.so\"\n") + Section(LM, "\"Shared DLLs\"=\"/usr/lib/shared/\"\n"),
       "/opt/t/", "/usr/lib/shared/"},
      {"empty under the user: the machine's",
       Section(CU, "\"Tanager engine\"=\"\"\n") + Section(LM, "\"Tanager engine\"=\"/m/engine.so\"\n"), "/m/", "/m/"},
      {"the user's beats the machine's",
       Section(CU, "\"Shared DLLs\"=\"/user/\"\n") + Section(LM, "\"Shared DLLs\"=\"/machine/\"\n"), "", "/user/"},
      {"nothing: empty", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const platform::THostPaths& paths = UseRegistry(c.Registry);
    EXPECT_EQ(paths.EngineFolder, c.Engine);
    EXPECT_EQ(paths.SharedDllFolder, c.Shared);
    // The executable's folder is the same in every case, whatever the registry holds.
    EXPECT_EQ(paths.ExeFolder, vcl::ExtractFilePath(os::GetExecutablePath()));
    // Compares addresses, not contents: a later call must return the same stored object.
    EXPECT_EQ(&platform::HostPaths(), &paths) << "kept until computed again";
  }
  EXPECT_FALSE(platform::HostPaths().ExeFolder.empty());
}

TEST_F(HostFolders, SharedFolderCopyWins) {
  UseRegistry(Section(CU, "\"Tanager engine\"=\"" + Libraries("engine") + "Tanager.exe\"\n\"Shared DLLs\"=\"" +
                              Libraries("shared") + "\"\n"));
  // Both folders hold this file, so the name reported shows which one is searched first.
  HMODULE library = LoadSharedLibrary("viv_udar2.dll", true);
  EXPECT_EQ(NameOf(library), "shared");
  char folder[4096];
  os::GetDllDirectoryA(sizeof folder, folder);
  EXPECT_EQ(folder, Libraries("shared")) << "the search folder is the chosen file's";
  os::FreeLibrary(library);

  // Where the shared folder lacks the file, the engine folder's copy is taken.
  UseRegistry(Section(
      CU, "\"Tanager engine\"=\"" + Libraries("engine") + "Tanager.exe\"\n\"Shared DLLs\"=\"" + Files.Path() + "\"\n"));
  library = LoadSharedLibrary("/elsewhere/viv_udar2.dll", true);
  EXPECT_EQ(NameOf(library), "engine") << "only the file name counts";
  os::FreeLibrary(library);
}

TEST_F(HostFolders, CandidateOrder) {
  // The engine folder comes before the executable's.
  UseRegistry(Section(CU, "\"Tanager engine\"=\"" + Libraries("shared") + "Tanager.exe\"\n"));
  // The executable's folder has a copy too, as the next load shows, so getting this one proves the
  // order. With no shared value set, the shared folder is the engine's as well.
  HMODULE library = LoadSharedLibrary("ternion_platform_test", true);
  EXPECT_EQ(NameOf(library), "shared copy");
  os::FreeLibrary(library);

  // Without registry values the executable's folder remains.
  UseRegistry("");
  library = LoadSharedLibrary("ternion_platform_test", true);
  EXPECT_EQ(NameOf(library), "exe");
  char folder[4096];
  os::GetDllDirectoryA(sizeof folder, folder);
  EXPECT_EQ(folder, platform::HostPaths().ExeFolder);
  os::FreeLibrary(library);

  // Without StripPath the name's folder is kept below each candidate folder.
  UseRegistry(Section(CU, "\"Tanager engine\"=\"" + std::string(TEST_LIBRARIES) + "/Tanager.exe\"\n"));
  library = LoadSharedLibrary("engine/viv_udar2", false);
  EXPECT_EQ(NameOf(library), "engine");
  os::FreeLibrary(library);
}

TEST_F(HostFolders, BareNameLeftToTheSystem) {
  UseRegistry(Section(CU, "\"Shared DLLs\"=\"" + Files.Path() + "\"\n"));
  os::TDebugCapture capture;
  // The shared folder set above does not contain this file, so the bare name goes to the system's
  // own search.
  HMODULE library = LoadSharedLibrary("libm.so.6", true);
  EXPECT_NE(library, nullptr);
  char folder[4096];
  os::GetDllDirectoryA(sizeof folder, folder);
  EXPECT_EQ(folder, Files.Path() + "/") << "a bare name searches the shared folder";
  os::FreeLibrary(library);

  EXPECT_EQ(LoadSharedLibrary("no_such_library", true), nullptr);
  // The capture was started before both loads, so it covers the successful one and the failed one.
  EXPECT_TRUE(capture.Messages().empty()) << "the open-file error is suppressed";
  // Read after the failed load, so the mode must be put back on that path too.
  EXPECT_EQ(os::GetErrorMode(), 0u) << "and the error mode restored";
}

}  // namespace
