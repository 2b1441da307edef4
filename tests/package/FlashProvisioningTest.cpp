// The Flash control's installation from a package: the PE export check, the
// registration command and the process runner behind it.
#include <gtest/gtest.h>

#include <filesystem>

#include "Fixtures.h"
#include "gfx/ByteOrder.h"
#include "package/FlashProvisioning.h"
#include "package/PackageWriter.h"
#include "package/PeExports.h"
#include "platform/FakePlatform.h"
#include "platform/MemoryRegistryStore.h"

namespace glimmer::test {
namespace {

// The names are compared as an ordered vector, so order counts as well as content. A library with
// no exports is valid and gives an empty list, unlike a broken file, which throws.
TEST(PeExports, ReadsTheNamesOfABuiltLibrary) {
  const auto dll = BuildPeLibrary({"DllGetClassObject", "DllRegisterServer", "DllUnregisterServer"});
  EXPECT_EQ(PeExportNames(dll), (std::vector<std::string>{"DllGetClassObject", "DllRegisterServer", "DllUnregisterServer"}));
  EXPECT_TRUE(PeExports(dll, "DllRegisterServer"));
  EXPECT_FALSE(PeExports(dll, "DllInstall"));
  EXPECT_TRUE(PeExportNames(BuildPeLibrary({})).empty());
}

// Each of the first five cases damages one field in a copy of the same valid library, so a refusal
// can be traced to that field. The two functions differ on bad input: PeExportNames throws
// PeFormatError, while PeExports answers false.
TEST(PeExports, RefusesWhatIsNotALibrary) {
  const auto dll = BuildPeLibrary({"DllRegisterServer"});
  // The dword at 0x3C of the DOS header holds the file offset of the PE signature; the header
  // patches below count from it.
  const uint32_t pe = le::U32(&dll[0x3C]);
  auto program = dll;  // the DLL flag cleared: an executable
  // Four signature bytes, then 18 bytes into the COFF header, is the Characteristics word. 0x0102
  // keeps the executable and 32-bit bits but lacks 0x2000, the DLL bit.
  le::PutU16(&program[pe + 4 + 18], 0x0102);
  auto noSignature = dll;
  noSignature[pe] = 'X';
  auto farHeader = dll;
  // Adding the 24 bytes of signature and COFF header to this offset passes 2^31, so a bounds check
  // in signed 32-bit arithmetic would wrap.
  le::PutU32(&farHeader[0x3C], 0x7FFFFFF0u);
  auto hostileCount = dll;  // more names than the file could hold
  const uint32_t exportTable = 0x200;
  // Offset 24 of the export directory is the number of names. It must be checked against the file
  // size before it drives a loop or an allocation.
  le::PutU32(&hostileCount[exportTable + 24], 0xFFFFFFF0u);
  auto namesOutside = dll;
  // Offset 32 is the address of the name table. The count stays true here, but the table itself
  // lies outside the file.
  le::PutU32(&namesOutside[exportTable + 32], 0x7FFF0000u);
  const std::vector<std::vector<uint8_t>> cases = {
      program, noSignature, farHeader, hostileCount, namesOutside,
      std::vector<uint8_t>(dll.begin(), dll.begin() + 0x100), Pattern(4096), Bytes("MZ")};
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_THROW(PeExportNames(cases[i]), PeFormatError) << "case " << i;
    EXPECT_FALSE(PeExports(cases[i], "DllRegisterServer")) << "case " << i;
  }
}

TEST(RegisterControlFile, WritesTheClassEntryOnlyForALibraryWithTheEntryPoint) {
  ScratchDir dir;
  MemoryRegistryStore registry;
  WriteBytes(dir.File("plain.ocx"), BuildPeLibrary({"DllGetClassObject"}));
  WriteBytes(dir.File("text.ocx"), Bytes("not a library"));
  // The three failures run before the success because the check after them needs a registry that
  // no successful registration has written to.
  EXPECT_EQ(RegisterControlFile(registry, dir.File("missing.ocx")), RegisterResult::Unreadable);
  EXPECT_EQ(RegisterControlFile(registry, dir.File("text.ocx")), RegisterResult::NotALibrary);
  EXPECT_EQ(RegisterControlFile(registry, dir.File("plain.ocx")), RegisterResult::NoRegisterEntry);
  EXPECT_FALSE(FlashClassRegistered(registry));
  WriteBytes(dir.File("SWFLASH.OCX"), BuildPeLibrary({"DllRegisterServer"}));
  EXPECT_EQ(RegisterControlFile(registry, dir.File("SWFLASH.OCX")), RegisterResult::Registered);
  EXPECT_TRUE(FlashClassRegistered(registry));
  EXPECT_EQ(registry.ReadString(kFlashClassKey, ""), dir.File("SWFLASH.OCX"));
}

TEST(RunAndWait, ReturnsTheExitCodeOrAllBitsSetWithTheSystemsReason) {
  PosixProcessRunner runner;
  FakeJournal journal;
  FakeMessageBox messages(journal);
  EXPECT_EQ(RunAndWait(runner, messages, "Saver", {"/bin/sh", "-c", "exit 3"}, 0), 3u);
  EXPECT_EQ(RunAndWait(runner, messages, "Saver", {"true"}, 0), 0u);
  // An exit code of 3 is still a normal run, so it is returned without a message.
  EXPECT_TRUE(messages.Boxes.empty());
  // A POSIX exit status is at most 255, so all bits set cannot be confused with a program's own
  // result.
  EXPECT_EQ(RunAndWait(runner, messages, "Saver", {"/nonexistent/regsvr32"}, 0), 0xFFFFFFFFu);
  ASSERT_EQ(messages.Boxes.size(), 1u);
  EXPECT_EQ(messages.Boxes[0].Text, "No such file or directory");
  EXPECT_EQ(messages.Boxes[0].Caption, "Saver");
  EXPECT_EQ(messages.Boxes[0].Flags, kMbOk);
}

// Members are initialised in declaration order: system needs dir, messages needs journal, and env
// needs runner, messages and system. Keep that order when adding one. Changes a test makes to
// runner after construction are seen through env.
class InstallFlashControlTest : public ::testing::Test {
 protected:
  std::string Saver(std::vector<uint8_t> control) {
    PackageContent c;
    c.FlashControl = std::move(control);
    const std::string path = dir.File("saver.scr");
    WriteBytes(path, WritePackage(c));
    return path;
  }
  bool Install(const std::string& saver) { return InstallFlashControl("", saver, true, env); }
  std::string Installed() const { return (system / kFlashControlFileName).string(); }

  ScratchDir dir;
  std::filesystem::path system = dir.Path() / "system";
  FakeJournal journal;
  FakeMessageBox messages{journal};
  FakeProcessRunner runner;
  FlashInstallEnv env{runner, messages, "My Saver", system.string(), "/opt/glimmerbox"};
  void SetUp() override { std::filesystem::create_directories(system); }
};

TEST_F(InstallFlashControlTest, WritesTheControlAndRunsTheSilentRegistration) {
  const auto control = BuildPeLibrary({"DllRegisterServer"});
  WriteBytes(Installed(), Pattern(100000));  // an older copy is replaced
  runner.Handler = [](const std::vector<std::string>&) { return 5u; };  // failures are not looked at
  EXPECT_TRUE(Install(Saver(control)));
  // Equality over the whole file also shows that no tail of the older 100000 bytes was left
  // behind.
  EXPECT_EQ(ReadBytes(Installed()), control);
  ASSERT_EQ(runner.Commands.size(), 1u);
  // Registration goes through the program named in env, with regsvr32 as its first argument, not
  // through a separate tool.
  EXPECT_EQ(runner.Commands[0], (std::vector<std::string>{"/opt/glimmerbox", "regsvr32", "/s", Installed()}));
  EXPECT_TRUE(messages.Boxes.empty());
}

TEST_F(InstallFlashControlTest, NoControlNoLibraryOrNoEntryPointRegistersNothing) {
  // This case comes first because its check needs a system folder in which nothing has been
  // installed yet.
  EXPECT_FALSE(Install(Saver({})));
  EXPECT_FALSE(std::filesystem::exists(Installed()));  // the system folder is untouched
  WriteBytes(dir.File("no-package"), Pattern(50));
  EXPECT_FALSE(InstallFlashControl(dir.File("no-package"), "", true, env));
  EXPECT_FALSE(Install(Saver(Bytes("just some bytes"))));
  EXPECT_FALSE(Install(Saver(BuildPeLibrary({"DllGetClassObject"}))));
  EXPECT_TRUE(runner.Commands.empty());
  EXPECT_TRUE(messages.Boxes.empty());
}

// The result says that registration was attempted, not that it worked; the message box is the only
// sign of the failed start.
TEST_F(InstallFlashControlTest, AToolThatDoesNotStartIsReportedAndStillCountsAsRun) {
  runner.Missing = true;
  EXPECT_TRUE(Install(Saver(BuildPeLibrary({"DllRegisterServer"}))));
  ASSERT_EQ(messages.Boxes.size(), 1u);
  EXPECT_EQ(messages.Boxes[0].Text, "No such file or directory");
}

TEST_F(InstallFlashControlTest, AnUnwritableSystemFolderReachesTheCaller) {
  std::filesystem::remove_all(system);
  // A regular file at the folder's path makes the write fail for root too, whom permission bits
  // would not stop.
  WriteBytes(system.string(), Bytes("a file where the folder should be"));
  EXPECT_THROW(Install(Saver(BuildPeLibrary({"DllRegisterServer"}))), std::runtime_error);
}

}  // namespace
}  // namespace glimmer::test
