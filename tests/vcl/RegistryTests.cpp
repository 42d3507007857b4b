/*
 * Checks registry reading through two classes over a registry loaded from a text file. The fixture
 * writes that file to a temporary folder and installs it as the source before each test, then
 * removes the source afterwards. The INI-style class answers with the caller's default when a
 * value is missing or does not fit, whereas TRegistry keeps a current key, resolves relative paths
 * against it and throws on a value of the wrong type.
 */
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "vcl/Registry.h"

namespace {

using namespace vcl;

class RegistryClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    os::SetRegistrySources({{Folder.Write("r.reg", R"reg(Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Lumenfold\Shared\General]
"Fancy animations"=dword:00000001
"Smoothing factor"="200"
"Menu transparency"=dword:00000000
"Main PPI"="wide"
"Raw"=hex:01,02,03,04
"Label"="text"
"Negative"=dword:ffffffff

[HKEY_CURRENT_USER\Software\Lumenfold\Shared\Paths]
"Shared DLLs"="/opt/lumenfold/"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\Fonts]
"Arial (TrueType)"="arial.ttf"
"Segoe UI (TrueType)"="segoeui.ttf"
)reg"),
                             os::rhBoth}});
  }
  // The sources are shared by the whole process, so they are cleared here to keep one test's keys
  // out of the next. Folder is destroyed only after this call.
  void TearDown() override { os::SetRegistrySources({}); }

  testing_files::TTempFolder Folder;
};

TEST_F(RegistryClasses, IniFileReadsGiveDefaultsForWhatDoesNotFit) {
  TQuickRegIniFile ini("Software\\Lumenfold\\Shared");
  struct {
    const char* Ident;
    int Default;
    int Expected;
  } const integers[] = {
      {"Fancy animations", 2, 1}, {"Smoothing factor", 128, 200}, {"Main PPI", 0, 0}, {"Raw", 9, 9}, {"Missing", 5, 5},
      {"Negative", 0, -1},
  };
  // The string "200" is converted to a number, but "wide" and the binary Raw are not, so their
  // defaults come back. Negative is stored as ffffffff and read as a signed 32-bit value, which
  // gives -1.
  for (const auto& c : integers) EXPECT_EQ(ini.ReadInteger("General", c.Ident, c.Default), c.Expected) << c.Ident;
  EXPECT_FALSE(ini.ReadBool("General", "Menu transparency", true));
  EXPECT_TRUE(ini.ReadBool("General", "Missing", true));
  EXPECT_EQ(ini.ReadString("General", "Label", "-"), "text");
  EXPECT_EQ(ini.ReadString("General", "Fancy animations", "-"), "1");
  EXPECT_EQ(ini.ReadString("General", "Raw", "-"), "-");
  EXPECT_EQ(ini.ReadString("Paths", "Shared DLLs", ""), "/opt/lumenfold/");
  EXPECT_EQ(ini.ReadInteger("No such section", "Fancy animations", 7), 7);
  EXPECT_EQ(ini.ReadString("", "Label", "file key itself"), "file key itself");

  TQuickRegIniFile missing("Software\\Nobody");
  EXPECT_EQ(missing.CurrentKey(), nullptr);
  EXPECT_EQ(missing.ReadInteger("General", "Fancy animations", 3), 3) << "a missing file key gives defaults";

  std::vector<String> sections, names;
  ini.ReadSections(sections);
  EXPECT_EQ(sections, (std::vector<String>{"General", "Paths"}));
  ini.ReadSection("Paths", names);
  EXPECT_EQ(names, (std::vector<String>{"Shared DLLs"}));
}

TEST_F(RegistryClasses, LocalMachineValuesByEnumeration) {
  TRegistry registry(os::KEY_READ);
  // The root has to be chosen before a key is opened, because changing it closes the current key.
  registry.SetRootKey(os::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(registry.OpenKeyReadOnly("Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"));
  EXPECT_EQ(registry.CurrentPath(), "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
  const std::vector<String> names = registry.GetValueNames();
  ASSERT_EQ(names, (std::vector<String>{"Arial (TrueType)", "Segoe UI (TrueType)"}));
  EXPECT_EQ(registry.ReadString(names[1]), "segoeui.ttf");
  TQuickRegIniFile fonts("Software\\Microsoft\\Windows NT\\CurrentVersion", os::HKEY_LOCAL_MACHINE);
  EXPECT_EQ(fonts.ReadString("Fonts", "Arial (TrueType)", ""), "arial.ttf");
}

TEST_F(RegistryClasses, RegistryKeysAndStrictReads) {
  TRegistry registry;
  EXPECT_EQ(registry.RootKey(), os::HKEY_CURRENT_USER);
  ASSERT_TRUE(registry.OpenKey("Software\\Lumenfold", false));
  ASSERT_TRUE(registry.OpenKey("Shared\\General", false)) << "relative to the open key";
  EXPECT_EQ(registry.CurrentPath(), "Software\\Lumenfold\\Shared\\General");
  EXPECT_FALSE(registry.OpenKey("Nowhere", true)) << "nothing is created";
  EXPECT_EQ(registry.CurrentPath(), "Software\\Lumenfold\\Shared\\General") << "a failed open keeps the key";
  // A leading backslash starts from the root key. Without it the path is relative to General,
  // which has no subkey Paths.
  EXPECT_TRUE(registry.KeyExists("\\Software\\Lumenfold\\Shared\\Paths")) << "from the root";
  EXPECT_FALSE(registry.KeyExists("Paths"));
  EXPECT_FALSE(registry.HasSubKeys());

  EXPECT_EQ(registry.ReadInteger("Fancy animations"), 1);
  EXPECT_EQ(registry.ReadString("Label"), "text");
  EXPECT_EQ(registry.ReadString("Missing"), "");
  // Nothing is converted here: a dword read as a string throws, and so does the string "200" read
  // as an integer. A missing value gives an empty string but throws for an integer.
  EXPECT_THROW(registry.ReadString("Fancy animations"), ERegistryException);
  EXPECT_THROW(registry.ReadInteger("Smoothing factor"), ERegistryException);
  EXPECT_THROW(registry.ReadInteger("Missing"), ERegistryException);
  EXPECT_EQ(registry.GetDataType("Raw"), rdBinary);
  EXPECT_EQ(registry.GetDataSize("Raw"), 4);
  // The size counts the terminating zero: "text" has 4 characters, so 5 bytes.
  EXPECT_EQ(registry.GetDataSize("Label"), 5);
  EXPECT_EQ(registry.GetDataSize("Missing"), -1);
  EXPECT_TRUE(registry.ValueExists("label"));

  registry.SetRootKey(os::HKEY_LOCAL_MACHINE);
  EXPECT_EQ(registry.CurrentKey(), nullptr) << "changing the root closes the key";
  EXPECT_EQ(registry.GetKeyNames(), (std::vector<String>{"Software"}));
}

}  // namespace
