// The writer on disk: items read from files while writing, the saver
// replaced only whole, and the player's mark.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "Fixtures.h"
#include "package/PackageReader.h"
#include "package/PackageWriter.h"
#include "package/PlayerMark.h"

namespace glimmer {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Pattern;
using test::ReadBytes;
using test::SampleContent;
using test::ScratchDir;
using test::WriteBytes;

// SampleContent with every piece of data moved into a file of dir.
PackageContent FileBacked(const ScratchDir& dir) {
  PackageContent c = SampleContent();
  int n = 0;
  // Writes first, then empties the vector, so the writer can only get the bytes from the file. The
  // shared counter gives each piece its own name, data-0 onwards. The content returned holds paths
  // into dir, which must outlive its use.
  auto move = [&](std::vector<uint8_t>& data, std::string& file) {
    file = dir.File("data-" + std::to_string(n++));
    WriteBytes(file, data);
    data.clear();
  };
  for (auto& i : c.Images) move(i.Data, i.File);
  for (auto& m : c.Masks) move(m.Data, m.File);
  for (auto& s : c.Music) move(s.Data, s.File);
  move(c.FlashControl, c.FlashControlFile);
  move(c.Preview, c.PreviewFile);
  move(c.Banner, c.BannerFile);
  move(c.Background, c.BackgroundFile);
  return c;
}

// A set, because directory iteration has no fixed order and two listings should compare equal
// whatever it was.
std::set<std::string> Listing(const ScratchDir& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.Path())) names.insert(e.path().filename().string());
  return names;
}

TEST(PackageWriter, ItemsReadFromFilesGiveTheSameSaver) {
  ScratchDir dir;
  const auto expected = WritePackage(SampleContent());
  const PackageContent files = FileBacked(dir);
  EXPECT_EQ(WritePackage(files), expected);

  WriteBytes(dir.File("stub"), test::FakeStub());
  // The return value counts the package alone, without the stub in front of it.
  EXPECT_EQ(WriteSaver(dir.File("stub"), dir.File("out.scr"), files), static_cast<int64_t>(expected.size()));
  auto saver = test::FakeStub();
  saver.insert(saver.end(), expected.begin(), expected.end());
  EXPECT_EQ(ReadBytes(dir.File("out.scr")), saver);
  EXPECT_TRUE(IsSaverFile(dir.File("out.scr")));
  // The stub carries the player's mark but has no package behind it, so it does not count as a
  // saver.
  EXPECT_FALSE(IsSaverFile(dir.File("stub")));
}

TEST(PackageWriter, StoredSizeIsThePackageSizeWithoutCompression) {
  ScratchDir dir;
  PackageContent c = FileBacked(dir);
  // Compressed sizes are known only once the data has been deflated, so the forecast is compared
  // with everything stored raw.
  for (auto& i : c.Images) i.Compress = false;
  for (auto& m : c.Masks) m.Compress = false;
  for (auto& s : c.Music) s.Compress = false;
  c.BackgroundFile.clear();  // the background is always deflated
  EXPECT_EQ(StoredPackageSize(c), static_cast<int64_t>(WritePackage(c).size()));
  // Sizes are taken from the files, so a missing one must be an error instead of counting as zero.
  c.Images[0].File = dir.File("missing");
  EXPECT_THROW(StoredPackageSize(c), std::runtime_error);
}

TEST(PackageWriter, AFailedWriteKeepsTheOldFileAndRemovesTheTemporaryOne) {
  ScratchDir dir;
  WriteBytes(dir.File("stub"), test::FakeStub());
  test::WriteSaverFile(dir.File("out.scr"), SampleContent());
  const PackageContent files = FileBacked(dir);
  const auto old = ReadBytes(dir.File("out.scr"));
  // Taken once the stub, the old saver and all data files exist, so anything extra after the
  // failed write is a leftover temporary file.
  const auto before = Listing(dir);

  // Fails after every item has gone into the temporary file.
  PackageContent late = files;
  // A text's length is stored in two bytes, 65535 at most, so 70000 characters cannot be written.
  late.ExtraData[kAboutTextText] = std::string(70000, 'x');
  EXPECT_THROW(WriteSaver(dir.File("stub"), dir.File("out.scr"), late), std::length_error);
  EXPECT_EQ(ReadBytes(dir.File("out.scr")), old);
  EXPECT_EQ(Listing(dir), before);

  PackageContent missing = files;
  fs::remove(missing.Music.back().File);
  // The message must name the missing file and the system's reason, which EXPECT_THROW could not
  // check.
  try {
    WriteSaver(dir.File("stub"), dir.File("out.scr"), missing);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(missing.Music.back().File + ": No such file or directory"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(ReadBytes(dir.File("out.scr")), old);
}

TEST(PackageWriter, OnlyASaverIsReplacedUnlessAsked) {
  ScratchDir dir;
  WriteBytes(dir.File("stub"), test::FakeStub());
  WriteBytes(dir.File("notes.txt"), Bytes("my notes"));
  const auto package = WritePackage(SampleContent());
  EXPECT_THROW(WriteSaver(dir.File("stub"), dir.File("notes.txt"), package), OutputNotASaver);
  EXPECT_EQ(ReadBytes(dir.File("notes.txt")), Bytes("my notes"));
  WriteSaver(dir.File("stub"), dir.File("notes.txt"), package, true);
  EXPECT_TRUE(IsSaverFile(dir.File("notes.txt")));
  WriteSaver(dir.File("stub"), dir.File("notes.txt"), package);  // now a saver: replaced
  // A symlink at the output is replaced itself; what it pointed to stays.
  fs::create_symlink(dir.File("notes.txt"), dir.File("link.scr"));
  // The link leads to a file that is a saver by now, yet that does not carry over to the link:
  // without the fourth argument the call still refuses.
  EXPECT_THROW(WriteSaver(dir.File("stub"), dir.File("link.scr"), package), OutputNotASaver);
}

TEST(PlayerMark, FoundOnlyInAnElfFileCarryingIt) {
  ScratchDir dir;
  EXPECT_EQ(PlayerMark(), std::string(kPlayerMarkRecord, kPlayerMarkSize));
  const std::vector<uint8_t> mark(kPlayerMarkRecord, kPlayerMarkRecord + kPlayerMarkSize);
  // Puts ELF header bytes in front and the mark at offset at. The mark must fit, at +
  // kPlayerMarkSize no more than size, because the copy does not enlarge the vector.
  auto elfWith = [&](size_t at, size_t size) {
    std::vector<uint8_t> f = Pattern(size, 7);
    std::copy(std::begin("\x7f" "ELF"), std::begin("\x7f" "ELF") + 4, f.begin());
    std::copy(mark.begin(), mark.end(), f.begin() + static_cast<long>(at));
    return f;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool carries;
  };
  std::vector<uint8_t> noElf = elfWith(100, 1000);
  noElf[1] = 'X';
  // The read block case places the mark at 65529, with seven bytes before 65536 and the rest after
  // it; a search that looks at each block separately would miss it.
  const Case cases[] = {
      {"fake stub", test::FakeStub(), true},
      {"mark at the very end", elfWith(200000 - kPlayerMarkSize, 200000), true},
      {"mark across a read block", elfWith(65536 - 7, 200000), true},
      {"no mark", Pattern(200000, 7), false},
      {"mark but no ELF header", noElf, false},
      {"mark cut short", [&] {
         auto f = elfWith(1000 - kPlayerMarkSize, 1000);
         f.pop_back();
         return f;
       }(), false},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    WriteBytes(dir.File("f"), c.bytes);
    EXPECT_EQ(CarriesPlayerMark(dir.File("f")), c.carries) << c.name;
  }
  // An assertion, since without the fifo the next check would also get false, as for a missing
  // file, and prove nothing.
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  EXPECT_FALSE(CarriesPlayerMark(dir.File("fifo")));  // and does not block
  EXPECT_FALSE(CarriesPlayerMark(dir.Path().string()));
  EXPECT_FALSE(CarriesPlayerMark(dir.File("missing")));
}

}  // namespace
}  // namespace glimmer
