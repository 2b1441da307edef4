/*
 * Exercises getting package items out to disk, from a single range copy or inflation up to the
 * callers that choose a fixed temporary name for each kind of item. The plain tests build a source
 * file by hand and extract a range of it, while the fixture tests write a whole saver, parse it
 * and then alter the parsed package to reach the refusals. Outcomes are checked on disk as well as
 * in the returned value, because a failed extraction must leave neither a partial file nor a
 * changed older one. The temporary folder is shared by the whole process and keeps its files
 * between tests, so a test that checks for absence there has to remove it first.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "Fixtures.h"
#include "package/ItemExtraction.h"
#include "platform/Trace.h"

namespace glimmer {
namespace {

using test::Pattern;
using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;

namespace fs = std::filesystem;

// Records the trace while alive.
class TraceRecorder {
 public:
  // SetTraceHook hands back the hook it replaces, which the destructor reinstalls. The lambda
  // captures this, so the recorder must stay at one address while it is installed, and nested
  // recorders must end in reverse order.
  TraceRecorder() {
    previous_ = SetTraceHook([this](std::string_view t) { texts.emplace_back(t); });
  }
  ~TraceRecorder() { SetTraceHook(std::move(previous_)); }
  std::vector<std::string> texts;

 private:
  TraceHook previous_;
};

// 1048577 is 2 * 524288 + 1, so a last block of one byte follows two full ones. An exact multiple
// gets no empty block at the end, and size 0 gives no blocks at all.
TEST(ItemExtraction, StoredCopyIsMadeOf512KiBBlocks) {
  EXPECT_EQ(StoredCopyBlocks(1048577), (std::vector<int64_t>{524288, 524288, 1}));
  EXPECT_EQ(StoredCopyBlocks(524288), (std::vector<int64_t>{524288}));
  EXPECT_EQ(StoredCopyBlocks(1), (std::vector<int64_t>{1}));
  EXPECT_TRUE(StoredCopyBlocks(0).empty());
}

TEST(ItemExtraction, CopiesAStoredItemOfThreeBlocks) {
  ScratchDir dir;
  const auto data = Pattern(1048577, 9);
  // The item sits between 1000 leading bytes and 50 bytes of 0xEE, so a wrong position or a copy
  // that runs on past Size shows up in the comparison.
  std::vector<uint8_t> file = Pattern(1000, 1);
  file.insert(file.end(), data.begin(), data.end());
  file.resize(file.size() + 50, 0xEE);
  WriteBytes(dir.File("saver"), file);
  TraceRecorder trace;
  // After the compressed flag come the size, the compressed size and the position; a stored item
  // passes 0 as its compressed size.
  EXPECT_TRUE(ExtractItem(dir.File("saver"), dir.File("out"), false, 1048577, 0, 1000));
  EXPECT_EQ(ReadBytes(dir.File("out")), data);
  EXPECT_EQ(trace.texts, std::vector<std::string>{"Loading from file, Position=1000, Size=1048577"});
}

// A copy that cannot complete leaves no file, and an older file of the same
// name stays as it was; ranges are checked before anything is written.
TEST(ItemExtraction, AFailedStoredCopyLeavesNoPartialFile) {
  ScratchDir dir;
  // The source is exactly two blocks long. A request for 1048577 bytes would copy both before
  // missing its last byte, so the range has to be checked up front to leave an older file
  // untouched.
  const auto data = Pattern(1048576, 3);
  WriteBytes(dir.File("saver"), data);
  const struct {
    const char* name;
    int64_t size, position;
    ExtractFailure failure;
  } cases[] = {
      {"one byte past the end", 1048577, 0, ExtractFailure::OutOfRange},
      {"position past the end", 10, 2000000, ExtractFailure::OutOfRange},
      {"negative size", -1, 0, ExtractFailure::OutOfRange},
  };
  for (const auto& c : cases) {
    const ExtractResult r = ExtractItem(dir.File("saver"), dir.File("out"), false, c.size, 0, c.position);
    EXPECT_EQ(r.Failure(), c.failure) << c.name;
    EXPECT_FALSE(fs::exists(dir.File("out"))) << c.name;
    // Written anew in each round, so one case cannot hide damage done by another.
    WriteBytes(dir.File("old"), {1, 2, 3});
    EXPECT_FALSE(ExtractItem(dir.File("saver"), dir.File("old"), false, c.size, 0, c.position)) << c.name;
    EXPECT_EQ(ReadBytes(dir.File("old")), (std::vector<uint8_t>{1, 2, 3})) << c.name;
  }
  // A source that cannot be opened creates nothing.
  EXPECT_EQ(ExtractItem(dir.File("missing"), dir.File("out3"), false, 10, 0, 0).Failure(),
            ExtractFailure::SourceFailed);
  EXPECT_FALSE(fs::exists(dir.File("out3")));
  // Counting the entries also catches a leftover working file under some other name than the
  // destination.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);  // saver, old
}

// A full disk in the middle of a copy: the write error is reported with its
// reason and nothing of the item stays behind, stored or inflated.
TEST(ItemExtraction, AWriteErrorRemovesThePartialFile) {
  ScratchDir dir;
  const auto raw = Pattern(300000, 4);
  const auto packed = DeflateBytes(raw);
  WriteBytes(dir.File("stored"), raw);
  WriteBytes(dir.File("packed"), packed);
  for (bool compressed : {false, true}) {
    const std::string source = dir.File(compressed ? "packed" : "stored");
    ExtractResult r;
    {
      // The limit holds only inside this block. The sources are written before it and the checks
      // run after it, so only the extraction meets the 100000-byte ceiling, well below the 300000
      // bytes it has to write.
      test::FileSizeLimit full(100000);
      r = ExtractItem(source, dir.File("out"), compressed, 300000, static_cast<int64_t>(packed.size()), 0);
    }
    EXPECT_EQ(r.Failure(), ExtractFailure::WriteFailed) << compressed;
    EXPECT_EQ(r.Errno(), EFBIG) << compressed;
    EXPECT_NE(r.Reason().find("File too large"), std::string::npos) << r.Reason();
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2) << compressed;
  }
}

// A zlib stream of 96 MiB of zeros (~100 KB) is inflated in chunks straight
// to the file; a declared size over the caller's limit is refused before
// anything is read or written.
TEST(ItemExtraction, ABombIsInflatedInChunksOrRefusedByItsDeclaredSize) {
  ScratchDir dir;
  constexpr int64_t kSize = int64_t{96} << 20;
  const auto bomb = test::ZeroBomb(kSize);
  ASSERT_LT(bomb.size(), 200000u);
  WriteBytes(dir.File("saver"), bomb);
  const auto csize = static_cast<int64_t>(bomb.size());
  // The limit is inclusive: one byte less than the declared size refuses the item, and a limit
  // equal to it lets the same item through below.
  const ExtractResult refused =
      ExtractItem(dir.File("saver"), dir.File("out"), true, kSize, csize, 0, {kSize - 1});
  EXPECT_EQ(refused.Failure(), ExtractFailure::TooLarge);
  EXPECT_FALSE(fs::exists(dir.File("out")));
  // ru_maxrss is a high-water mark that never falls, so the difference shows only growth beyond
  // the earlier peak. Holding the whole item could add up to 96 MiB; the test allows 16.
  rusage before{}, after{};
  ::getrusage(RUSAGE_SELF, &before);
  EXPECT_TRUE(ExtractItem(dir.File("saver"), dir.File("out"), true, kSize, csize, 0, {kSize}));
  ::getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(dir.File("out"))), kSize);
  // Peak memory (KiB) grows by a few chunks, never by the item.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024);
}

// Links, folders or files already at the destination name are never
// written through; a regular file is replaced only when allowed.
TEST(ItemExtraction, NothingInTheWayIsWrittenThrough) {
  ScratchDir dir;
  const auto data = Pattern(5000, 6);
  WriteBytes(dir.File("saver"), data);
  WriteBytes(dir.File("victim"), {7, 7, 7});
  fs::create_symlink(dir.File("victim"), dir.File("link"));
  // Creating a file through a dangling link would make its target, so the check that nowhere does
  // not exist shows the link was not followed.
  fs::create_symlink(dir.File("nowhere"), dir.File("dangling"));
  fs::create_directory(dir.File("folder"));
  WriteBytes(dir.File("regular"), {1});
  // The replace flag concerns regular files only; links and folders are refused with either value.
  for (bool replace : {true, false}) {
    for (const char* name : {"link", "dangling", "folder"}) {
      const ExtractResult r = ExtractItem(dir.File("saver"), dir.File(name), false, 5000, 0, 0, {kNoSizeLimit, replace});
      EXPECT_EQ(r.Failure(), ExtractFailure::InTheWay) << name;
    }
    EXPECT_EQ(ReadBytes(dir.File("victim")), (std::vector<uint8_t>{7, 7, 7}));
    EXPECT_FALSE(fs::exists(dir.File("nowhere")));
    EXPECT_TRUE(fs::is_symlink(dir.File("link")));
  }
  EXPECT_EQ(ExtractItem(dir.File("saver"), dir.File("regular"), false, 5000, 0, 0, {kNoSizeLimit, false}).Failure(),
            ExtractFailure::InTheWay);
  EXPECT_EQ(ReadBytes(dir.File("regular")), (std::vector<uint8_t>{1}));
  EXPECT_TRUE(ExtractItem(dir.File("saver"), dir.File("regular"), false, 5000, 0, 0, {kNoSizeLimit, true}));
  EXPECT_EQ(ReadBytes(dir.File("regular")), data);
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("regular").c_str(), &st), 0);
  // Mode 0600 keeps the extracted bytes from other users.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A FIFO or device given as the saver is refused at once, without waiting
// for a writer. Run in a child with a watchdog, so that blocking fails the
// test instead of hanging it.
TEST(ItemExtraction, AFifoIsRefusedWithoutBlocking) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // Test failures recorded in the child would be lost with it, so it reports through its exit
  // status alone. Leaving by _exit also skips the destructor of dir, which would otherwise act on
  // the folder the parent still uses.
  if (pid == 0) {
    ::alarm(20);
    bool refused = false;
    try {
      // Opening a FIFO for reading normally waits until someone opens it for writing, and here
      // nobody does.
      FileByteSource src(dir.File("fifo"));
    } catch (const PackageOpenError&) {
      refused = true;
    }
    const ExtractResult r = ExtractItem(dir.File("fifo"), dir.File("out"), false, 1, 0, 0);
    refused = refused && r.Failure() == ExtractFailure::SourceFailed && !fs::exists(dir.File("out"));
    ::_exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // If the alarm ends the child, it dies by a signal and WIFEXITED is false, so blocking counts as
  // a failure.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// The expected length is the smaller of produced and size: 300000 bytes asked for as 70000 give
// 70000, and 1000 asked for as 5000 give 1000.
struct Inflation {
  const char* name;
  size_t produced;  // bytes the stream inflates to
  int64_t size;     // the Size asked for
  size_t expected;
};

TEST(ItemExtraction, InflationStopsAtSizeOrAtTheStreamEnd) {
  const Inflation cases[] = {
      {"shorter than Size", 1000, 5000, 1000},
      {"longer than Size", 300000, 70000, 70000},
      {"exactly Size", 4096, 4096, 4096},
      {"Size 0", 100, 0, 0},
      {"large stream", 3000000, 3000000, 3000000},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    const auto raw = Pattern(c.produced, 5);
    const auto packed = DeflateBytes(raw);
    // The 77 filler bytes make the position non-zero, so the stream is found only if the position
    // is honoured.
    std::vector<uint8_t> file(77, 'x');
    file.insert(file.end(), packed.begin(), packed.end());
    WriteBytes(dir.File("saver"), file);
    TraceRecorder trace;
    EXPECT_TRUE(ExtractItem(dir.File("saver"), dir.File("out"), true, c.size,
                            static_cast<int64_t>(packed.size()), 77))
        << c.name;
    const auto out = ReadBytes(dir.File("out"));
    ASSERT_EQ(out.size(), c.expected) << c.name;
    // Output cut off at Size must still be an exact prefix of the raw data.
    EXPECT_TRUE(std::equal(out.begin(), out.end(), raw.begin())) << c.name;
    EXPECT_EQ(trace.texts, std::vector<std::string>{"Loading from compressed stream, Position=77, Size=" +
                                                    std::to_string(packed.size()) +
                                                    ", UncompressedSize=" + std::to_string(c.size)})
        << c.name;
  }
}

TEST(ItemExtraction, DamagedStreamsLeaveNoNewFile) {
  const auto raw = Pattern(20000, 8);
  const auto good = DeflateBytes(raw);
  struct Damage {
    const char* name;
    std::vector<uint8_t> stream;
    int64_t compressedSize;
  };
  // Bytes 10 to 29 lie behind the two-byte zlib header, so the damage is in the deflate data and
  // not in the header.
  auto flipped = good;
  for (size_t i = 10; i < 30; ++i) flipped[i] ^= 0x5A;
  auto badHeader = good;
  // The low four bits of the first zlib byte name the method, and 8 means deflate; 0x12 gives 2.
  badHeader[0] = 0x12;
  // All the data inflates correctly here and the error appears only at the very end, when the
  // whole output has already been produced. It must still be discarded.
  auto badCheck = good;
  badCheck.back() ^= 1;  // Adler-32 of the whole stream
  std::vector<uint8_t> half(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  // In the last three cases the stream itself is intact and only the declared compressed size is
  // wrong.
  const Damage cases[] = {
      {"flipped bytes", flipped, static_cast<int64_t>(flipped.size())},
      {"bad header", badHeader, static_cast<int64_t>(badHeader.size())},
      {"bad Adler-32", badCheck, static_cast<int64_t>(badCheck.size())},
      {"truncated", half, static_cast<int64_t>(half.size())},
      {"CompressedSize past the end", good, static_cast<int64_t>(good.size()) + 1},
      {"CompressedSize 2^31-1", good, 0x7FFFFFFF},
      {"negative CompressedSize", good, -1},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteBytes(dir.File("saver"), c.stream);
    TraceRecorder trace;
    EXPECT_FALSE(ExtractItem(dir.File("saver"), dir.File("new"), true, 20000, c.compressedSize, 0)) << c.name;
    EXPECT_FALSE(fs::exists(dir.File("new"))) << c.name;
    // The loading message is traced before the attempt and the failure text after it, so a failed
    // item leaves exactly two entries.
    ASSERT_EQ(trace.texts.size(), 2u) << c.name;
    EXPECT_EQ(trace.texts[1], "Baga :(") << c.name;
    // An older file of the same name stays as it was.
    WriteBytes(dir.File("old"), {1, 2, 3});
    ExtractItem(dir.File("saver"), dir.File("old"), true, 20000, c.compressedSize, 0);
    EXPECT_EQ(ReadBytes(dir.File("old")), (std::vector<uint8_t>{1, 2, 3})) << c.name;
  }
}

// Ten bytes claimed as 2^31-1 must not reserve 2 GiB: the buffer grows with what really comes out
// and stays within 64 KiB here. A negative cap gives no result.
TEST(ItemExtraction, InflationMemoryFollowsTheOutputNotTheClaimedSize) {
  const auto raw = Pattern(10, 1);
  const auto packed = DeflateBytes(raw);
  auto out = InflateCapped(packed, 0x7FFFFFFF);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, raw);
  EXPECT_LE(out->capacity(), 64u * 1024u);
  EXPECT_FALSE(InflateCapped(packed, -1));
}

TEST(ItemExtraction, FixedNamesAndRefusedExtensions) {
  EXPECT_EQ(MaskTempName(0), "SSMASK.bmp");
  EXPECT_EQ(MaskTempName(1), "SSMASK.png");
  // Both 2 and 255 give .gif, so a mask type outside the known ones still gets a usable name.
  EXPECT_EQ(MaskTempName(2), "SSMASK.gif");
  EXPECT_EQ(MaskTempName(255), "SSMASK.gif");
  // The extension is appended to a fixed prefix to form a path, so a separator or a double dot
  // could lead out of the temporary folder.
  for (const char* bad : {"/x", ".a\\b", "..", "./..", ".a/"}) {
    EXPECT_FALSE(IsSafeExt(bad)) << bad;
    EXPECT_FALSE(TempFilePath(kItemPrefix, bad)) << bad;
  }
  // An empty extension or a single dot is harmless, since the prefix in front still makes it a
  // plain file name such as SSIMG.
  for (const char* good : {"", ".jpg", ".mpeg", ".a.b", "."}) EXPECT_TRUE(IsSafeExt(good)) << good;
  EXPECT_EQ(*TempFilePath(kItemPrefix, ".mpeg"), TempFolder() + "SSIMG.mpeg");
}

TEST(ItemExtraction, TempFolderIsPrivateAndRemovable) {
  const std::string folder = TempFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  // The folder is made once and remembered until RemoveTempFolder, so paths built from it stay
  // valid only until that call.
  EXPECT_EQ(TempFolder(), folder);
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_NE(folder.find("/glimmerbox-"), std::string::npos);
  WriteBytes(folder + "SSDATA.DAT", {1});
  RemoveTempFolder();
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_NE(TempFolder(), folder);  // a new one on the next use
}

// A name counts only with a decimal pid and a six-character suffix. 0 means no known owner, which
// is why a literal pid of 0 is no owner either; 99999999999 does not fit a 32-bit pid_t.
TEST(TempFolder, NamesCarryTheOwningPid) {
  const struct {
    const char* name;
    pid_t pid;
  } cases[] = {
      {"glimmerbox-1234-AbC9_z", 1234}, {"glimmerbox-7-abcdef", 7},   {"glimmerbox-AbCdEf", 0},
      {"glimmerbox--abcdef", 0},         {"glimmerbox-12x-abcdef", 0}, {"glimmerbox-12-abc", 0},
      {"glimmerbox-0-abcdef", 0},        {"other-12-abcdef", 0},       {"glimmerbox-99999999999-abcdef", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TempFolderOwner(c.name), c.pid) << c.name;
  // TempFolder ends in a slash, so parent_path only strips that slash; without it filename would
  // be empty.
  const fs::path mine = fs::path(TempFolder()).parent_path();
  EXPECT_EQ(TempFolderOwner(mine.filename().string()), ::getpid());
}

// Folders left by a process that died are collected; a running process's
// folder, another user's, links and files of the same pattern are left.
TEST(TempFolder, StaleFoldersOfDeadProcessesAreCollected) {
  ScratchDir dir;
  // A child that has exited and been reaped supplies a pid with no process behind it.
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_GT(dead, 0);
  ::waitpid(dead, nullptr, 0);
  const std::string d = std::to_string(dead);
  const fs::path base = dir.Path();
  fs::create_directories(base / ("glimmerbox-" + d + "-aaaaaa") / "sub");
  WriteBytes((base / ("glimmerbox-" + d + "-aaaaaa") / "SSIMG.jpg").string(), Pattern(100));
  fs::create_directories(base / "victim");
  WriteBytes((base / "victim" / "keep").string(), {1});
  // The six-character ending makes the link match the name pattern, so it can be spared only
  // because it is a link.
  fs::create_symlink(base / "victim", base / ("glimmerbox-" + d + "-link00"));
  // Removing the stale folder must delete this link itself and not follow it, or keep would
  // disappear from victim.
  fs::create_symlink(base / "victim", base / ("glimmerbox-" + d + "-aaaaaa") / "into-victim");
  WriteBytes((base / ("glimmerbox-" + d + "-file00")).string(), {2});
  fs::create_directory(base / "glimmerbox-1-alive0");  // pid 1 runs
  fs::create_directory(base / "glimmerbox-AbCdEf");    // no pid: cannot tell
  // Only root can give a folder to another user, so this case is skipped for everyone else, here
  // and in the checks below.
  if (::geteuid() == 0) {
    fs::create_directory(base / ("glimmerbox-" + d + "-other0"));
    ASSERT_EQ(::chown((base / ("glimmerbox-" + d + "-other0")).c_str(), 54321, 54321), 0);
  }
  // Killed but not reaped yet: a zombie's folder goes too.
  const pid_t zombie = ::fork();
  if (zombie == 0) ::_exit(0);
  ASSERT_GT(zombie, 0);
  siginfo_t info{};
  // WNOWAIT leaves the child as a zombie. Its pid still exists and can be signalled, so a plain
  // test for existence would take it for a running process.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(zombie), &info, WEXITED | WNOWAIT), 0);  // exited, not reaped
  fs::create_directory(base / ("glimmerbox-" + std::to_string(zombie) + "-zombie"));
  // The two are the dead child's real folder and the zombie's; the other matching names must not
  // be counted.
  EXPECT_EQ(RemoveStaleTempFolders(base.string()), 2);
  ::waitpid(zombie, nullptr, 0);
  EXPECT_FALSE(fs::exists(base / ("glimmerbox-" + std::to_string(zombie) + "-zombie")));
  EXPECT_FALSE(fs::exists(base / ("glimmerbox-" + d + "-aaaaaa")));
  EXPECT_EQ(ReadBytes((base / "victim" / "keep").string()), (std::vector<uint8_t>{1}));
  EXPECT_TRUE(fs::is_symlink(base / ("glimmerbox-" + d + "-link00")));
  EXPECT_TRUE(fs::exists(base / ("glimmerbox-" + d + "-file00")));
  EXPECT_TRUE(fs::exists(base / "glimmerbox-1-alive0"));
  EXPECT_TRUE(fs::exists(base / "glimmerbox-AbCdEf"));
  if (::geteuid() == 0) {
    EXPECT_TRUE(fs::exists(base / ("glimmerbox-" + d + "-other0")));
  }
}

// The extracted file is removed by its guard on every way out.
TEST(TempFolder, TempFileGoesUnlessKept) {
  const std::string a = TempFolder() + "guarded-a", b = TempFolder() + "guarded-b";
  try {
    WriteBytes(a, {1});
    // The exception unwinds this scope, and the guard's destructor removes the file before the
    // catch block is entered.
    const TempFile file(a);
    throw std::runtime_error("decoder failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(fs::exists(a));
  {
    WriteBytes(b, {1});
    TempFile file(b);
    file.Keep();
  }
  EXPECT_TRUE(fs::exists(b));
  // Keep gave up the guard's duty, so the test deletes the file itself.
  fs::remove(b);
}

TEST(ItemExtraction, WindowsFolderFollowsXdgDataHome) {
  ScratchDir dir;
  const char* old = std::getenv("XDG_DATA_HOME");
  // The value is copied because setenv may invalidate the pointer getenv returned. Afterwards old
  // serves only to tell an unset variable from an empty one.
  const std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
  EXPECT_EQ(WindowsFolder(), dir.File("glimmerbox"));
  EXPECT_TRUE(fs::is_directory(dir.File("glimmerbox")));
  if (old) {
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

// content holds the original bytes to compare with, and pkg what was parsed back from the file.
// Tests change pkg in memory only, so the saver on disk stays intact.
class SaverExtraction : public ::testing::Test {
 protected:
  void SetUp() override {
    content = test::SampleContent();
    test::WriteSaverFile(dir.File("saver.scr"), content);
    pkg = ReadPackage(dir.File("saver.scr"));
  }
  std::string Saver() const { return dir.File("saver.scr"); }
  ScratchDir dir;
  PackageContent content;
  Package pkg;
};

TEST_F(SaverExtraction, EachCallerGetsItsFixedNameAndItsBytes) {
  // The name is the fixed prefix plus the item's own extension, with its case kept. These three
  // differ only in extension; two items sharing one would use the same file.
  auto a = ExtractImageItem(Saver(), pkg, 0);
  auto b = ExtractImageItem(Saver(), pkg, 1);
  auto v = ExtractImageItem(Saver(), pkg, 2);
  // Same item as the first call, but its own prefix keeps the wallpaper copy from replacing the
  // picture.
  auto w = ExtractImageItem(Saver(), pkg, 0, kWallpaperPrefix);
  ASSERT_TRUE(a && b && v && w);
  EXPECT_EQ(*a, TempFolder() + "SSIMG.jpg");
  EXPECT_EQ(*b, TempFolder() + "SSIMG.PNG");
  EXPECT_EQ(*v, TempFolder() + "SSIMG.mpeg");  // five characters, in full
  EXPECT_EQ(*w, TempFolder() + "SSWIMG.jpg");
  EXPECT_EQ(ReadBytes(*a), content.Images[0].Data);
  EXPECT_EQ(ReadBytes(*b), content.Images[1].Data);
  EXPECT_EQ(ReadBytes(*v), content.Images[2].Data);
  auto m = ExtractMask(Saver(), pkg, 0);
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, TempFolder() + "SSMASK.png");
  EXPECT_EQ(ReadBytes(*m), content.Masks[0].Data);
  for (int i = 0; i < 2; ++i) {
    auto s = ExtractMusic(Saver(), pkg, i);
    ASSERT_TRUE(s);
    EXPECT_EQ(*s, TempFolder() + "SSSND" + content.Music[static_cast<size_t>(i)].Entry.Ext.Text());
    EXPECT_EQ(ReadBytes(*s), content.Music[static_cast<size_t>(i)].Data);
  }
  auto bg = ExtractBackgroundPicture(Saver(), pkg);
  ASSERT_TRUE(bg);
  EXPECT_EQ(*bg, TempFolder() + "SSBG.png");
  EXPECT_EQ(ReadBytes(*bg), content.Background);
  // The preview can be asked for before anything has been parsed: the call reads the trailer
  // itself and leaves it in the package passed in.
  Package fresh;
  auto preview = ExtractPreviewPicture(Saver(), fresh);
  ASSERT_TRUE(preview);
  EXPECT_EQ(*preview, TempFolder() + "SSIMG.BMP");
  EXPECT_EQ(ReadBytes(*preview), content.Preview);
  EXPECT_EQ(fresh.Trailer, pkg.Trailer);
  auto banner = ExtractBannerPicture(Saver(), pkg);
  ASSERT_TRUE(banner);
  EXPECT_EQ(*banner, TempFolder() + "SSIMGkk.BMP");
  EXPECT_EQ(ReadBytes(*banner), content.Banner);
  // Three images give the valid indexes 0 to 2 and two music items 0 and 1; an index outside gives
  // an empty result, not an exception.
  EXPECT_FALSE(ExtractImageItem(Saver(), pkg, 3));
  EXPECT_FALSE(ExtractImageItem(Saver(), pkg, -1));
  EXPECT_FALSE(ExtractMusic(Saver(), pkg, 2));
}

// An item declaring more than it can be is not extracted: a picture file
// larger than the largest picture; a movie or music item declaring more than
// its compressed bytes can inflate to (a bomb), or more than the temporary
// folder has free. Movies and music have no fixed limit.
TEST_F(SaverExtraction, ItemsAreRefusedByWhatTheyAre) {
  EXPECT_EQ(MaxItemSize(ItemKind::Picture), MaxPictureFileSize());
  // Four bytes for each of 2^28 pixels is 1 GiB, the least the picture limit must allow.
  EXPECT_GE(MaxPictureFileSize(), int64_t{4} * (int64_t{1} << 28));
  EXPECT_EQ(MaxItemSize(ItemKind::Video), kNoSizeLimit);
  EXPECT_EQ(MaxItemSize(ItemKind::Flash), kNoSizeLimit);
  // Earlier tests may have left SSIMG files in the shared folder, which would make the absence
  // checks below fail.
  RemoveTempFolder();
  // The sizes are changed in a copy, so pkg can still show at the end that the unaltered items
  // extract.
  Package hostile = pkg;
  hostile.Images[0].Size = 0x7FFFFFFF;  // a picture declaring 2 GiB
  hostile.Images[2].Size = 0x7FFFFFFF;  // 2 GiB from a few bytes
  hostile.Masks[0].Size = 0x7FFFFFFF;
  hostile.Music[0].Size = 0x7FFFFFFF;
  EXPECT_FALSE(ExtractImageItem(Saver(), hostile, 0));
  EXPECT_FALSE(ExtractImageItem(Saver(), hostile, 2));
  EXPECT_FALSE(ExtractMask(Saver(), hostile, 0));
  EXPECT_FALSE(ExtractMusic(Saver(), hostile, 0));
  EXPECT_FALSE(fs::exists(TempFolder() + "SSIMG.jpg"));
  EXPECT_FALSE(fs::exists(TempFolder() + "SSIMG.mpeg"));
  // Within the limits the same items come out whole.
  EXPECT_TRUE(ExtractImageItem(Saver(), pkg, 0));
  EXPECT_TRUE(ExtractMusic(Saver(), pkg, 0));
}

// Two independent checks: the declared size against what the compressed bytes can yield, then
// against the free space. 1 MiB may declare 1032 MiB, but 2 GiB - 1 from it is a ratio of about
// 2048 and Impossible. A 600 MiB item with 500 MiB free is NoSpace, while -1 free bytes skips that
// check.
TEST(DeclaredSize, ABombIsKnownByItsRatioAndTheFreeSpace) {
  constexpr int64_t kGiB = int64_t{1} << 30;
  const struct {
    int64_t size;
    bool compressed;
    int64_t compressedSize;
    int64_t freeBytes;
    ExtractFailure expected;
  } cases[] = {
      {600 << 20, false, 0, 4 * kGiB, ExtractFailure::None},             // a 600 MB movie, stored
      {600 << 20, true, 590 << 20, 4 * kGiB, ExtractFailure::None},      // compressed as media are
      {1032 << 20, true, 1 << 20, 4 * kGiB, ExtractFailure::None},       // deflate's best
      {2 * kGiB - 1, true, 1 << 20, 4 * kGiB, ExtractFailure::Impossible},
      {2 * kGiB - 1, true, 1000, 4 * kGiB, ExtractFailure::Impossible},  // the classic bomb
      {600 << 20, false, 0, 500 << 20, ExtractFailure::NoSpace},
      {600 << 20, true, 590 << 20, 500 << 20, ExtractFailure::NoSpace},
      {600 << 20, false, 0, -1, ExtractFailure::None},  // free space not known
      {0, true, 8, 0, ExtractFailure::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckDeclaredSize(c.size, c.compressed, c.compressedSize, c.freeBytes), c.expected)
        << c.size << " from " << c.compressedSize << ", free " << c.freeBytes;
  }
  EXPECT_EQ(ExtractResult(ExtractFailure::NoSpace).Reason(), "declared size over the free space of the folder");
}

TEST_F(SaverExtraction, MusicStartZeroIsTheMusicTable) {
  pkg.Music[0].Start = 0;
  pkg.Music[0].CompressedSize = 0;
  pkg.Music[0].Size = 576;
  auto s = ExtractMusic(Saver(), pkg, 0);
  ASSERT_TRUE(s);
  const auto bytes = ReadBytes(*s);
  ASSERT_EQ(bytes.size(), 576u);
  MusicEntry first = DecodeMusicEntry(std::span<const uint8_t, kMusicEntrySize>(bytes.data(), kMusicEntrySize));
  EXPECT_EQ(first.Ext.Text(), ".wav");
}

TEST_F(SaverExtraction, RefusedExtensionsAreNotExtracted) {
  // All five bytes are in use, with no terminating zero. Appended to the prefix they would form
  // SSIMG/../x.
  pkg.Images[0].Ext.Bytes = {'/', '.', '.', '/', 'x'};
  EXPECT_FALSE(ExtractImageItem(Saver(), pkg, 0));
  pkg.Music[0].Ext.Bytes = {'.', '.', 0, 0, 0};
  EXPECT_FALSE(ExtractMusic(Saver(), pkg, 0));
  pkg.Trailer.BackgroundExt.Bytes = {'\\', 'a', 0, 0, 0};
  // The same kind of bad extension only skips an image or music item, but for the background it
  // makes the whole package broken.
  EXPECT_THROW(ExtractBackgroundPicture(Saver(), pkg), BrokenPackage);
}

TEST_F(SaverExtraction, BackgroundThatCannotBeExtractedFailsThePackage) {
  pkg.Trailer.BackgroundCompressedSize = 3;  // cuts the stream short
  EXPECT_THROW(ExtractBackgroundPicture(Saver(), pkg), BrokenPackage);
  // A compressed size of 0 means there is no background, which is an empty result and not an
  // error.
  pkg.Trailer.BackgroundCompressedSize = 0;
  EXPECT_FALSE(ExtractBackgroundPicture(Saver(), pkg));
}

// Nothing to show and a broken file are told apart: 500 bytes without a mark, or a package without
// these sections, give an empty result, while a three-byte file throws. The banner from a missing
// file is also just empty.
TEST_F(SaverExtraction, PreviewAndBannerNeedAMarkAndASection) {
  WriteBytes(dir.File("bare"), Pattern(500, 1));
  Package p;
  EXPECT_FALSE(ExtractPreviewPicture(dir.File("bare"), p));
  WriteBytes(dir.File("tiny"), {1, 2, 3});
  EXPECT_THROW(ExtractPreviewPicture(dir.File("tiny"), p), BrokenPackage);
  PackageContent none;
  test::WriteSaverFile(dir.File("none.scr"), none);
  Package q;
  EXPECT_FALSE(ExtractPreviewPicture(dir.File("none.scr"), q));
  EXPECT_FALSE(ExtractBannerPicture(dir.File("none.scr"), q));
  EXPECT_FALSE(ExtractBannerPicture(dir.File("missing"), pkg));
}

}  // namespace
}  // namespace glimmer
