// `glimmerbox build`, `inspect` and `extract` given input from someone else:
// manifests that point out of their folder, programs posing as the player,
// outputs that must survive a failed build, and packages whose texts carry
// control bytes. Manifests are written here; hostile savers come from the
// package writer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "gfx/Bitmap32.h"
#include "gfx/ImageCodec.h"
#include "gfx/MetafileFixtures.h"
#include "package/Fixtures.h"
#include "package/PackageReader.h"
#include "tools/ToolRunner.h"

namespace glimmer {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::Pattern;
using test::ReadBytes;
using test::Result;
using test::ScratchDir;
using test::Tool;
using test::WriteBytes;
using test::WriteText;

std::vector<uint8_t> SmallPng() {
  Bitmap32 b(4, 3);
  return EncodePng(b);
}

// Gives the paths of everything below dir, relative to it. The iterator does not follow symlinks
// to folders by default, so SentFolder's "outdir", which points back at the root, is listed but
// not entered and cannot cause a loop. Contents are not compared: a file overwritten in place
// leaves the listing the same.
std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.insert(e.path().lexically_relative(dir).string());
  names.erase("stdout");  // the tool's own output, kept by ToolRunner
  names.erase("stderr");
  return names;
}

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// root/ holds the user's files; root/show/ is a folder someone sent, with a
// manifest, a player and a symlink leading back out.
struct SentFolder {
  // root must be declared before show: members are initialized in this order, and show is built
  // from root's path.
  ScratchDir root;
  fs::path show = root.Path() / "show";
  SentFolder() {
    fs::create_directory(show);
    fs::create_directory(show / "sub");
    WriteText(root.File("secret.txt"), "SECRET KEY");
    WriteText(root.File("notes.txt"), "my notes");
    WriteText(root.File("helper.sh"), "#!/bin/sh\necho owned\n");
    // A working player outside the folder: a manifest naming it must be refused for where it lies,
    // not for what it is.
    WriteBytes(root.File("player"), test::FakeStub());
    WriteBytes(Show("a.png"), SmallPng());
    WriteBytes(Show("sub/c.png"), SmallPng());
    WriteBytes(Show("player"), test::FakeStub());
    // A saver gets its execute permission from the stub, which OnlyASaverIsReplacedUnlessForced
    // checks on its output.
    fs::permissions(show / "player", fs::perms::owner_exec, fs::perm_options::add);
    // Three links: leak.png leads to a file outside, same.png stays inside, and outdir leads to
    // the parent folder, so that a path with no ".." in it can still get out.
    fs::create_symlink(root.File("secret.txt"), show / "leak.png");
    fs::create_symlink("a.png", show / "same.png");
    fs::create_directory_symlink(root.Path(), show / "outdir");
  }
  std::string Show(const std::string& name) const { return (show / name).string(); }
  // Each call overwrites the same show.json, so a returned path stands for the latest manifest
  // only. Run the tool on one before making the next.
  std::string Manifest(const json& m) const {
    WriteText(Show("show.json"), m.dump());
    return Show("show.json");
  }
};

// Each case puts one path that leads outside into one field and expects the build to fail with
// that field named and nothing on disk changed.
TEST(BuildConfinement, ManifestPathsOutsideItsFolderAreRefused) {
  SentFolder f;
  const std::string secret = f.root.File("secret.txt");
  const std::string notes = f.root.File("notes.txt");
  // A valid item for the cases that test another field, so that the list of items gives no reason
  // to fail.
  const json item = {{"file", "a.png"}};
  struct Case {
    const char* name;
    json manifest;
    const char* field;
  };
  // In these initializers, a list made up of pairs that start with a string becomes a JSON object
  // and other lists become arrays. That is why a single item needs one more pair of braces than
  // the object alone.
  const Case cases[] = {
      {"parent", {{"items", {{{"file", "../secret.txt"}}}}}, "items[0].file"},
      {"absolute", {{"items", {{{"file", secret}}}}}, "items[0].file"},
      {"symlink out", {{"items", {{{"file", "leak.png"}}}}}, "items[0].file"},
      {"up and out", {{"items", {{{"file", "sub/../../secret.txt"}}}}}, "items[0].file"},
      {"through a linked folder", {{"items", {{{"file", "outdir/secret.txt"}}}}}, "items[0].file"},
      {"mask", {{"items", {item}}, {"masks", {{{"file", "../secret.txt"}, {"Format", 1}}}}}, "masks[0].file"},
      {"music", {{"items", {item}}, {"music", {{{"file", secret}}}}}, "music[0].file"},
      {"background", {{"items", {item}}, {"background", "../secret.txt"}}, "background.file"},
      {"preview", {{"items", {item}}, {"preview", secret}}, "preview"},
      {"banner", {{"items", {item}}, {"banner", "leak.png"}}, "banner"},
      {"flash control", {{"items", {item}}, {"flashControl", "../secret.txt"}}, "flashControl"},
      {"output absolute", {{"items", {item}}, {"output", notes}}, "output"},
      {"output parent", {{"items", {item}}, {"output", "../notes.txt"}}, "output"},
      {"output through a linked folder", {{"items", {item}}, {"output", "outdir/notes.txt"}}, "output"},
      {"stub outside", {{"items", {item}}, {"stub", "../helper.sh"}}, "stub"},
      {"stub absolute", {{"items", {item}}, {"stub", f.root.File("player")}}, "stub"},
  };
  for (const Case& c : cases) {
    json m = c.manifest;
    // Defaults go in only where the case sets nothing itself; the output and stub cases keep their
    // hostile value, and the others have a valid one.
    if (!m.contains("output")) m["output"] = "out.scr";
    if (!m.contains("stub")) m["stub"] = "player";
    const std::string manifest = f.Manifest(m);
    // Taken after the manifest is written, or show.json would show up as a difference in the first
    // case.
    const auto before = Listing(f.root.Path());
    const Result r = Tool(f.root, {"build", manifest});
    EXPECT_EQ(r.code, 1) << c.name << ": " << r.err;
    // The message must name the manifest and the field, which shows that the build failed over the
    // path under test and not for another reason.
    EXPECT_TRUE(Contains(r.err, manifest + ": " + c.field + ": ")) << c.name << ": " << r.err;
    EXPECT_TRUE(Contains(r.err, "is outside the manifest's folder")) << c.name << ": " << r.err;
    EXPECT_EQ(Listing(f.root.Path()), before) << c.name;
    // The listing holds names alone, so an overwritten notes.txt would get past it; its contents
    // are compared as well.
    EXPECT_EQ(ReadBytes(notes), test::Bytes("my notes")) << c.name;
  }
}

TEST(BuildConfinement, InsideTheFolderAndOnTheCommandLineAnythingGoes) {
  SentFolder f;
  // Subfolders, symlinks that stay inside and absolute paths into the folder.
  const json inside = {{"items", {{{"file", "sub/c.png"}}, {{"file", "same.png"}}, {{"file", f.Show("a.png")}}}},
                       {"output", "sub/../built.scr"},
                       {"stub", "./player"}};
  const Result r = Tool(f.root, {"build", f.Manifest(inside)});
  ASSERT_EQ(r.code, 0) << r.err;
  // "sub/../built.scr" is taken relative to the manifest's folder and comes out as show/built.scr.
  // The count of 3 shows that the subfolder, the inner link and the absolute path were all
  // accepted.
  EXPECT_EQ(ReadPackage(f.Show("built.scr")).Images.size(), 3u);

  // -o and --stub may point anywhere; the manifest's own are then not used.
  const json hostile = {{"items", {{{"file", "a.png"}}}}, {"output", "../notes.txt"}, {"stub", "../helper.sh"}};
  const Result cli = Tool(f.root, {"build", f.Manifest(hostile), "-o", f.root.File("mine.scr"), "--stub",
                                   f.root.File("player")});
  ASSERT_EQ(cli.code, 0) << cli.err;
  EXPECT_TRUE(IsSaverFile(f.root.File("mine.scr")));
  // The manifest's output names this file, so its unchanged text shows that -o took its place.
  EXPECT_EQ(ReadBytes(f.root.File("notes.txt")), test::Bytes("my notes"));
}

TEST(BuildConfinement, AFolderBuildSkipsFilesLinkedFromOutside) {
  SentFolder f;
  // With this link gone, leak.png is the one entry left that leads out of the folder.
  fs::remove(f.show / "outdir");
  const Result r = Tool(f.root, {"build", f.show.string(), "-o", f.root.File("f.scr"), "--stub", f.root.File("player")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Contains(r.err, "leak.png: leads outside the folder; skipped")) << r.err;
  const auto saver = ReadBytes(f.root.File("f.scr"));
  const std::string text(saver.begin(), saver.end());
  EXPECT_FALSE(Contains(text, "SECRET KEY"));
  // Two images also means that neither sub/c.png nor the player file became an item.
  EXPECT_EQ(ReadPackage(f.root.File("f.scr")).Images.size(), 2u);  // a.png and same.png
}

// The refused stubs fail in different ways: one has the ELF start without the mark, one has the
// mark in a script, and the tool is a real program that is not the player. Neither property is
// enough by itself.
TEST(BuildStub, OnlyAProgramCarryingThePlayersMarkIsCopied) {
  SentFolder f;
  // The literal is split because a hex escape takes in every hex digit after it: written in one
  // piece, the E of ELF would be read as part of the escape.
  std::vector<uint8_t> elfWithoutMark = test::Bytes("\x7f" "ELF");
  const auto filler = Pattern(5000, 3);
  elfWithoutMark.insert(elfWithoutMark.end(), filler.begin(), filler.end());
  // The mark goes behind "# ", in a comment line of the script, so the bytes are there but the
  // file does not start like a program.
  std::vector<uint8_t> scriptWithMark = test::Bytes("#!/bin/sh\n# ");
  scriptWithMark.insert(scriptWithMark.end(), kPlayerMarkRecord, kPlayerMarkRecord + kPlayerMarkSize);
  WriteBytes(f.Show("elf"), elfWithoutMark);
  WriteBytes(f.Show("marked.sh"), scriptWithMark);
  WriteText(f.Show("helper.sh"), "#!/bin/sh\necho owned\n");
  struct Case {
    const char* name;
    std::string stub;
  };
  const Case refused[] = {{"shell script", f.Show("helper.sh")},
                          {"ELF without the mark", f.Show("elf")},
                          {"script carrying the mark", f.Show("marked.sh")},
                          {"the glimmerbox tool itself", test::ToolPath()}};
  for (const Case& c : refused) {
    const Result r = Tool(f.root, {"build", "--demo", "-o", f.root.File("d.scr"), "--stub", c.stub});
    EXPECT_EQ(r.code, 1) << c.name;
    EXPECT_TRUE(Contains(r.err, "is not a Glimmerbox player")) << c.name << ": " << r.err;
    EXPECT_FALSE(fs::exists(f.root.File("d.scr"))) << c.name;
    // The same from a manifest.
    const json m = {{"items", {{{"file", "a.png"}}}}, {"output", "m.scr"}, {"stub", fs::path(c.stub).filename()}};
    // The manifest names the stub by its bare file name, which works only for files in the show
    // folder. The tool itself lies elsewhere and is tested through --stub alone.
    if (fs::path(c.stub).parent_path() == f.show) {
      const Result viaManifest = Tool(f.root, {"build", f.Manifest(m)});
      EXPECT_EQ(viaManifest.code, 1) << c.name;
      EXPECT_TRUE(Contains(viaManifest.err, "is not a Glimmerbox player")) << c.name;
      EXPECT_FALSE(fs::exists(f.Show("m.scr"))) << c.name;
    }
  }
  // The name does not matter, the mark does.
  WriteBytes(f.Show("helper.sh"), test::FakeStub());
  // helper.sh was refused above; with a player's bytes under the same name it is accepted.
  EXPECT_EQ(Tool(f.root, {"build", "--demo", "-o", f.root.File("d.scr"), "--stub", f.Show("helper.sh")}).code, 0);
#ifdef GLIMMER_PLAYER_EXE
  EXPECT_TRUE(CarriesPlayerMark(GLIMMER_PLAYER_EXE));
  const Result real = Tool(f.root, {"build", "--demo", "-o", f.root.File("real.scr")});  // the player it finds
  EXPECT_EQ(real.code, 0) << real.err;
#endif
}

// Writes big.bin with itemSize bytes and returns a manifest that stores it uncompressed, so the
// saver grows with itemSize. The bytes are no real PNG, but an undecodable picture brings just a
// warning unless --strict is given.
json SmallManifest(const SentFolder& f, size_t itemSize) {
  WriteBytes(f.Show("big.bin"), Pattern(itemSize, 9));
  return {{"items", {{{"file", "a.png"}}, {{"file", "big.bin"}, {"Ext", ".png"}, {"compress", false}}}},
          {"stub", "player"}};
}

TEST(BuildOutput, AFailedWriteKeepsTheOldSaverAndLeavesNoTemporaryFile) {
  SentFolder f;
  const std::string out = f.root.File("show.scr");
  // The first build, with a small item and no limit, makes the saver that the failing build below
  // must leave alone.
  ASSERT_EQ(Tool(f.root, {"build", f.Manifest(SmallManifest(f, 1000)), "-o", out}).code, 0);
  const auto old = ReadBytes(out);
  // big.bin is already there and is later rewritten under the same name, so the second manifest
  // does not change the listing. The limit is handed to the tool's run, while the test writes the
  // 200000 bytes itself.
  const auto before = Listing(f.root.Path());
  // A disk that fills up part-way: files cannot grow past 60000 bytes.
  const Result r = Tool(f.root, {"build", f.Manifest(SmallManifest(f, 200000)), "-o", out}, {.FileSize = 60000});
  EXPECT_EQ(r.code, 1);
  // The text after the path is the system's message for a file that grows past its size limit.
  EXPECT_TRUE(Contains(r.err, "cannot write " + out + ": File too large")) << r.err;
  EXPECT_EQ(ReadBytes(out), old);
  // An equal listing shows that no partly written file was left behind under another name.
  EXPECT_EQ(Listing(f.root.Path()), before);
}

// Goes through what may stand at the output path: a plain file needs --force, a FIFO or a folder
// is refused even with it, and an existing saver is replaced without it.
TEST(BuildOutput, OnlyASaverIsReplacedUnlessForced) {
  SentFolder f;
  const std::string manifest = f.Manifest(SmallManifest(f, 100));
  const std::string notes = f.root.File("notes.txt");
  const Result refused = Tool(f.root, {"build", manifest, "-o", notes});
  EXPECT_EQ(refused.code, 1);
  EXPECT_TRUE(Contains(refused.err, notes + " exists and is not a saver")) << refused.err;
  EXPECT_TRUE(Contains(refused.err, "--force")) << refused.err;
  EXPECT_EQ(ReadBytes(notes), test::Bytes("my notes"));

  // A plain open of a FIFO for writing waits until something reads from it, so a build that opened
  // this path could hang instead of failing.
  ASSERT_EQ(::mkfifo(f.root.File("pipe").c_str(), 0600), 0);
  EXPECT_EQ(Tool(f.root, {"build", manifest, "-o", f.root.File("pipe")}).code, 1);
  const Result fifo = Tool(f.root, {"build", manifest, "-o", f.root.File("pipe"), "--force"});
  EXPECT_EQ(fifo.code, 1);
  EXPECT_TRUE(Contains(fifo.err, "it is a device, FIFO or socket")) << fifo.err;
  struct stat pipe {};
  // The FIFO must still be one afterwards: a saver renamed over it would leave a regular file
  // here. lstat looks at the entry itself and follows no link.
  EXPECT_TRUE(::lstat(f.root.File("pipe").c_str(), &pipe) == 0 && S_ISFIFO(pipe.st_mode));
  const Result folder = Tool(f.root, {"build", manifest, "-o", f.show.string(), "--force"});
  EXPECT_EQ(folder.code, 1);
  EXPECT_TRUE(Contains(folder.err, "it is a folder")) << folder.err;

  const Result forced = Tool(f.root, {"build", manifest, "-o", notes, "--force"});
  ASSERT_EQ(forced.code, 0) << forced.err;
  EXPECT_TRUE(IsSaverFile(notes));
  struct stat st {};
  ASSERT_EQ(::stat(notes.c_str(), &st), 0);
  // notes.txt began as a text file, so the owner's execute bit checked here has to come from the
  // build.
  EXPECT_NE(st.st_mode & 0100, 0u);  // executable like the stub
  // An existing saver is simply rebuilt.
  EXPECT_EQ(Tool(f.root, {"build", manifest, "-o", notes}).code, 0);
}

TEST(BuildLimits, AFolderOverTheSizeLimitFailsBeforeAnythingIsRead) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers reserve a huge range of addresses at start, so the tool could not even run
  // under the limit used below.
  GTEST_SKIP() << "an address-space limit leaves no room for the sanitizer's shadow memory";
#endif
  ScratchDir dir;
  fs::create_directory(dir.File("huge"));
  // One file of 1200000000 bytes is below the limit of 2147483647; the two together, 2400000000,
  // are above it. The build therefore has to add up the sizes.
  for (const char* name : {"a.bmp", "b.bmp"}) {
    // Sparse: 1.2 GB each without using the disk.
    const std::string path = dir.File(std::string("huge/") + name);
    // The two letters a BMP starts with; resize_file then extends the file with a hole that reads
    // as zeros.
    WriteText(path, "BM");
    fs::resize_file(path, 1200000000);
  }
  WriteBytes(dir.File("player"), test::FakeStub());
  // Reading the files would need far more than this address space.
  const Result r = Tool(dir, {"build", dir.File("huge"), "-o", dir.File("huge.scr"), "--stub", dir.File("player")},
                        {.AddressSpace = 1L << 30});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(Contains(r.err, "a saver's limit is 2147483647 bytes")) << r.err;
  EXPECT_FALSE(Contains(r.err, "warning")) << r.err;  // no picture was read to be checked either
  EXPECT_FALSE(fs::exists(dir.File("huge.scr")));
}

// A saver whose texts and extensions carry terminal control sequences.
PackageContent HostileContent() {
  // The lines below rely on the sample having at least two images and one piece of music.
  PackageContent c = test::SampleContent();
  c.ExtraData[kTitleText] = "\x1b[2J\x1b]0;owned\x07";
  // These five bytes have no character in Windows-1252. The tool is expected to turn each into the
  // control character of the same number, such as 0x81 into U+0081.
  c.ExtraData[kAboutTextText] = "C1 \x81\x8d\x8f\x90\x9d end";  // undefined in Windows-1252: U+0081 ...
  c.Images[0].Entry.Ext.Set("\x1b[2J");
  c.Images[1].Entry.Ext.Set(".a\nb");
  c.Images[0].Entry.Text.Set("line\r\nnext\x9d");
  c.Music[0].Entry.Ext.Set("\x1b]8;");
  return c;
}

// Newline is the one byte below 0x20 that may appear; even a tab fails. Bytes are checked as
// UTF-8, where U+0080 to U+009F are written as C2 followed by 80 to 9F: U+009D is C2 9D. Other
// characters that start with C2, such as C2 A9, pass.
void ExpectNothingATerminalActsOn(const std::string& out, const char* mode) {
  for (size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<uint8_t>(out[i]);
    EXPECT_FALSE(b < 0x20 && b != '\n') << mode << ": byte " << int(b) << " at " << i;
    EXPECT_NE(b, 0x7F) << mode;
    // The bound keeps a C2 at the very end of the output from reading past it.
    if (b == 0xC2 && i + 1 < out.size()) {
      const auto next = static_cast<uint8_t>(out[i + 1]);
      EXPECT_FALSE(next >= 0x80 && next <= 0x9F) << mode << ": C1 control at " << i;
    }
  }
}

TEST(InspectEscaping, ControlBytesFromAPackageNeverReachTheTerminal) {
  ScratchDir dir;
  test::WriteSaverFile(dir.File("hostile.scr"), HostileContent());
  const Result text = Tool(dir, {"inspect", dir.File("hostile.scr")});
  ASSERT_EQ(text.code, 0) << text.err;
  ExpectNothingATerminalActsOn(text.out, "text");
  // The doubled backslash looks for the escape spelled out as visible text, not for the control
  // byte, so the content is shown and not merely left out.
  EXPECT_TRUE(Contains(text.out, "\\u001b[2J")) << text.out;
  EXPECT_TRUE(Contains(text.out, "\\u0081\\u008d\\u008f\\u0090\\u009d")) << text.out;

  const Result js = Tool(dir, {"inspect", "--json", dir.File("hostile.scr")});
  ASSERT_EQ(js.code, 0) << js.err;
  ExpectNothingATerminalActsOn(js.out, "json");
  // Still valid JSON, and the escapes give back exactly what the package holds.
  const json j = json::parse(js.out);
  EXPECT_EQ(j["texts"]["Title"], "\x1b[2J\x1b]0;owned\x07");
  // After parsing, the byte 0x81 of the package is the character U+0081, in UTF-8 the two bytes C2
  // 81.
  EXPECT_EQ(j["texts"]["AboutText"], "C1 \xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D end");
  EXPECT_EQ(j["images"][0]["Ext"], "\x1b[2J");
  EXPECT_EQ(j["images"][1]["Ext"], ".a\nb");
  EXPECT_EQ(j["music"][0]["Ext"], "\x1b]8;");
}

TEST(BuildChecks, ExtensionsOutsideThePlainSetAreStoredAsBin) {
  SentFolder f;
  WriteBytes(f.Show("t.wav"), Pattern(100, 4));
  // Both files have ordinary names; the odd extensions come from the "Ext" field, one with a
  // control character and one with a space. The second item sets none and serves as the
  // comparison.
  const json m = {{"items", {{{"file", "a.png"}, {"Ext", ".p\u001bg"}}, {{"file", "sub/c.png"}}}},
                  {"music", {{{"file", "t.wav"}, {"Ext", ".w v"}}}},
                  {"stub", "player"}};
  const std::string manifest = f.Manifest(m);
  const Result r = Tool(f.root, {"build", manifest, "-o", f.root.File("x.scr")});
  ASSERT_EQ(r.code, 0) << r.err;
  // The warning itself must show the control character as an escape, since it is printed to the
  // terminal too.
  EXPECT_TRUE(Contains(r.err, "warning: items[0] (" + f.Show("a.png") + "): extension \".p\\u001bg\"")) << r.err;
  EXPECT_TRUE(Contains(r.err, "warning: music[0] (" + f.Show("t.wav") + "): extension \".w v\"")) << r.err;
  const Package p = ReadPackage(f.root.File("x.scr"));
  // The given "Ext" wins over the file name: a.png is stored as .bin, not as .png. The second item
  // keeps the extension of its file.
  EXPECT_EQ(p.Images[0].Ext.Text(), ".bin");
  EXPECT_EQ(p.Images[1].Ext.Text(), ".png");
  EXPECT_EQ(p.Music[0].Ext.Text(), ".bin");

  // --strict turns the same warning into an error. A new output name is used because x.scr exists
  // by now and would make the check for a missing file useless.
  const Result strict = Tool(f.root, {"build", manifest, "-o", f.root.File("y.scr"), "--strict"});
  EXPECT_EQ(strict.code, 1);
  EXPECT_TRUE(Contains(strict.err, "error: items[0]")) << strict.err;
  EXPECT_FALSE(fs::exists(f.root.File("y.scr")));
}

TEST(BuildChecks, WarnsForEachUndecodablePictureAndEachLinkThePlayerWillNotOpen) {
  SentFolder f;
  // Pattern bytes are no picture, whatever the extension says. e.emf below is filled the same way
  // while d.emf is a real metafile, so a check that went by the extension would fail the test.
  WriteBytes(f.Show("broken.jpg"), Pattern(300, 5));
  WriteBytes(f.Show("m.gif"), Pattern(50, 6));
  WriteBytes(f.Show("c.wmf"), fixtures::BuildWmf({}));  // metafiles the player draws
  WriteBytes(f.Show("d.emf"), fixtures::BuildEmf({}));
  WriteBytes(f.Show("e.emf"), Pattern(200, 7));
  const json m = {{"items",
                   {{{"file", "a.png"}},
                    {{"file", "broken.jpg"}},
                    {{"file", "c.wmf"}},
                    {{"file", "d.emf"}},
                    {{"file", "e.emf"}}}},
                  {"masks", {{{"file", "m.gif"}}}},
                  {"texts",
                   {{"Website", "www.example.org"},
                    {"Exitlink", "file:///etc/passwd"},
                    {"F1link", "javascript:alert(1)"},
                    {"Bannerlink", "mailto:me@example.org?subject=Hi&attach=/home/u/.ssh/id_rsa"}}},
                  {"stub", "player"}};
  const std::string manifest = f.Manifest(m);
  const Result r = Tool(f.root, {"build", manifest, "-o", f.root.File("w.scr")});
  ASSERT_EQ(r.code, 0) << r.err;
  // The website is missing here on purpose: an address without a scheme is accepted. For the
  // mailto link the warning quotes just the dropped "attach" part, not the subject.
  const std::string expected[] = {
      "warning: items[1] (" + f.Show("broken.jpg") + "): the player cannot decode this picture",
      "warning: items[4] (" + f.Show("e.emf") + "): the player cannot decode this picture",
      "warning: masks[0] (" + f.Show("m.gif") + "): the player cannot decode this picture",
      "warning: texts.Exitlink: \"file:///etc/passwd\" will never be opened",
      "warning: texts.F1link: \"javascript:alert(1)\" will never be opened",
      "warning: texts.Bannerlink: the player drops \"attach=/home/u/.ssh/id_rsa\" from this mailto link",
  };
  for (const auto& e : expected) EXPECT_TRUE(Contains(r.err, e)) << e << "\n" << r.err;
  size_t lines = 0;
  // Counts the warnings: each search starts one character after the last hit, and the loop ends
  // when find returns npos.
  for (size_t at = 0; (at = r.err.find("warning:", at)) != std::string::npos; ++at) ++lines;
  // The loop above proves that each expected warning is there; the equal count proves that there
  // are no others.
  EXPECT_EQ(lines, std::size(expected)) << r.err;  // nothing for a.png, the metafiles or the website

  const Result strict = Tool(f.root, {"build", manifest, "-o", f.root.File("s.scr"), "--strict"});
  EXPECT_EQ(strict.code, 1);
  // The same manifest fails under --strict, with the link reported as an error, and no saver is
  // written.
  EXPECT_TRUE(Contains(strict.err, "error: texts.Exitlink")) << strict.err;
  EXPECT_FALSE(fs::exists(f.root.File("s.scr")));
}

}  // namespace
}  // namespace glimmer
