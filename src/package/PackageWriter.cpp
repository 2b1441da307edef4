/*
 * Builds a package and writes it either to memory or behind a copy of the player stub in a new
 * saver file. Layout produces the bytes in the order in which Package computes its offsets, and
 * fills the trailer's sizes and counts as it goes. It writes through a Sink, whose positions count
 * from the start of the package, so the same code serves both targets. For files, WriteSaverWith
 * checks the target, copies the stub into a TempOutput, lets a callback append the package and
 * only then commits. An exception before the rename removes the temporary file and leaves the
 * existing output alone.
 */
#include "package/PackageWriter.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "gfx/ByteOrder.h"
#include "package/ItemExtraction.h"
#include "package/UniqueFd.h"

namespace glimmer {
namespace {

// Sizes and positions are stored as signed 32-bit numbers, so the largest one is 2147483647.
constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();

// Every narrowing of a size, count or position goes through here, so a value that is too large
// stops the write instead of wrapping into a wrong number in the package.
int32_t Checked32(int64_t v, const char* what) {
  if (v < 0 || v > kMaxPosition) throw std::length_error(std::string(what) + " does not fit a 32-bit position");
  return static_cast<int32_t>(v);
}

// Takes the reason from errno, so it must be called right after the failed call, before another
// can overwrite it.
std::runtime_error SystemError(const std::string& what, const std::string& path) {
  return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

int64_t SizeOfRegular(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw SystemError("cannot open", path);
  // Only a regular file has a st_size that says how many bytes reading it will give.
  if (!S_ISREG(st.st_mode)) throw std::runtime_error("cannot read " + path + ": not a regular file");
  return st.st_size;
}

// Where the package goes: memory (fixtures) or the saver's temporary file.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Append(std::span<const uint8_t> bytes) = 0;
  // Overwrites bytes already appended (the tables, once their items are in).
  virtual void Patch(int64_t pos, std::span<const uint8_t> bytes) = 0;
  // Bytes of package so far.
  virtual int64_t Size() const = 0;
};

class VectorSink final : public Sink {
 public:
  void Append(std::span<const uint8_t> bytes) override { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
  // The range must lie within bytes already appended: the copy overwrites in place and does not
  // grow the vector.
  void Patch(int64_t pos, std::span<const uint8_t> bytes) override {
    std::copy(bytes.begin(), bytes.end(), out_.begin() + pos);
  }
  int64_t Size() const override { return static_cast<int64_t>(out_.size()); }
  // Moves the buffer out, so it is the last call on the sink.
  std::vector<uint8_t> Take() { return std::move(out_); }

 private:
  std::vector<uint8_t> out_;
};

// A temporary file beside the output, renamed over it by Commit; removed
// when destroyed uncommitted.
class TempOutput {
 public:
  explicit TempOutput(std::string outPath) : out_(std::move(outPath)) {
    const std::filesystem::path p(out_);
    // The temporary file sits in the output's own folder because rename works only within one file
    // system. For "dir/a.scr" the pattern is "dir/.a.scr.tmp-XXXXXX"; mkostemp replaces the X's in
    // temp_ itself, which leaves the real name there for the rename or unlink.
    temp_ = (FolderOf(out_) / ("." + p.filename().string() + ".tmp-XXXXXX")).string();
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    // Throwing here skips the destructor, which is fine because no file was created.
    if (fd_ < 0) throw SystemError("cannot write", out_);
  }
  ~TempOutput() {
    // After a commit the temporary name is gone and the descriptor is closed, so there is nothing
    // to clean up.
    if (committed_) return;
    if (fd_ >= 0) ::close(fd_);
    ::unlink(temp_.c_str());
  }
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;

  void Write(std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
      // write may take only part of the bytes: if it accepts 4 of 10, the loop goes on with the
      // remaining 6. An interrupted call is simply repeated.
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail();
      bytes = bytes.subspan(static_cast<size_t>(n));
    }
  }
  void WriteAt(int64_t pos, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
      // pwrite leaves the file offset alone, so a table can be patched in the middle and the next
      // Write still continues at the end.
      const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), pos);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail();
      bytes = bytes.subspan(static_cast<size_t>(n));
      pos += n;
    }
  }
  void Commit(mode_t mode) {
    // The mode is set explicitly because mkostemp creates the file readable and writable by its
    // owner only. The data is synced before the rename, so the output name does not come to stand
    // for contents that are not yet on disk.
    if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) Fail();
    const int closed = ::close(fd_);
    // Cleared before the result is looked at, so that the destructor does not close the same
    // descriptor again when Fail throws.
    fd_ = -1;
    if (closed != 0 || ::rename(temp_.c_str(), out_.c_str()) != 0) Fail();
    committed_ = true;
    // The rename itself reaches the disk with the folder.
    const UniqueFd dir(::open(FolderOf(out_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Done as far as possible: the output is already in place, so a folder that cannot be opened
    // or synced is not reported as an error.
    if (dir.Get() >= 0) ::fsync(dir.Get());
  }

 private:
  static std::filesystem::path FolderOf(const std::string& path) {
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    // A bare file name such as "a.scr" has an empty parent path, which stands for the current
    // folder.
    return dir.empty() ? std::filesystem::path(".") : dir;
  }
  [[noreturn]] void Fail() {
    // A write that returns 0 need not set errno; EIO keeps the message from giving "Success" as
    // the reason.
    if (errno == 0) errno = EIO;
    throw SystemError("cannot write", out_);
  }

  std::string out_;
  std::string temp_;
  int fd_ = -1;
  bool committed_ = false;
};

// The package part of the saver's temporary file, after the stub.
class FileSink final : public Sink {
 public:
  // Must be created after the stub has been written, since Append continues at the file's current
  // end. The TempOutput is only referenced and has to outlive the sink.
  FileSink(TempOutput& out, int64_t stubSize) : out_(out), stubSize_(stubSize) {}
  void Append(std::span<const uint8_t> bytes) override {
    // The limit covers stub and package together and is tested before writing, so the file never
    // grows past it through this sink.
    if (stubSize_ + size_ + static_cast<int64_t>(bytes.size()) > kMaxSaverSize) {
      throw std::length_error("the saver would be 2 GiB or larger (a saver's limit is " +
                              std::to_string(kMaxSaverSize) + " bytes)");
    }
    out_.Write(bytes);
    size_ += static_cast<int64_t>(bytes.size());
  }
  // Package positions become file positions by adding the stub: with a stub of 1000 bytes,
  // position 50 is file offset 1050.
  void Patch(int64_t pos, std::span<const uint8_t> bytes) override { out_.WriteAt(stubSize_ + pos, bytes); }
  int64_t Size() const override { return size_; }

 private:
  TempOutput& out_;
  int64_t stubSize_;
  int64_t size_ = 0;
};

// Data given in memory or read from its file for as long as it is needed.
class Loaded {
 public:
  // A file name takes precedence over data in memory. Without one the caller's vector is only
  // viewed, not copied, so it must outlive this object.
  Loaded(const std::vector<uint8_t>& data, const std::string& file) {
    if (file.empty()) {
      view_ = data;
    } else {
      owned_ = ReadSourceFile(file);
      view_ = owned_;
    }
  }
  std::span<const uint8_t> Bytes() const { return view_; }

 private:
  std::vector<uint8_t> owned_;
  std::span<const uint8_t> view_;
};

// Chooses between file and memory as Loaded does, but asks only for the file's size, without
// reading it.
int64_t SizeOf(const std::vector<uint8_t>& data, const std::string& file) {
  return file.empty() ? static_cast<int64_t>(data.size()) : SizeOfRegular(file);
}

int32_t AppendSection(Sink& out, const std::vector<uint8_t>& data, const std::string& file, const char* what) {
  const Loaded bytes(data, file);
  out.Append(bytes.Bytes());
  return Checked32(static_cast<int64_t>(bytes.Bytes().size()), what);
}

// One section: the table, then every item's data, one item in memory at a
// time; the table is written again once the positions and sizes are known.
// base is the position the entries' Start counts from. Returns the
// section's size.
template <class Item, size_t N, std::array<uint8_t, N> (*Encode)(const decltype(Item::Entry)&)>
int32_t Section(Sink& out, const std::vector<Item>& items, int64_t base) {
  const int64_t sectionStart = out.Size();
  // A zeroed table is appended first to reserve its space, because the items' positions and
  // compressed sizes are not known yet. With no items it is empty and the section's size is 0.
  std::vector<uint8_t> table(items.size() * N);
  out.Append(table);
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    // A copy: the caller's content stays unchanged, and the fields not set below are written as
    // given.
    auto entry = item.Entry;
    const Loaded data(item.Data, item.File);
    entry.Size = Checked32(static_cast<int64_t>(data.Bytes().size()), "item");
    // Taken before the item is appended, so it is where its data begins. With two 20-byte records
    // and a section starting at 500, the first item gets 540 for base 0, or 40 when base is 500.
    entry.Start = Checked32(out.Size() - base, "item position");
    if (item.Compress) {
      const auto packed = DeflateBytes(data.Bytes());
      // Size keeps the unpacked length, CompressedSize the length actually stored. An item stored
      // as it is gets 0 here, whatever value the caller's entry held.
      entry.CompressedSize = Checked32(static_cast<int64_t>(packed.size()), "item");
      out.Append(packed);
    } else {
      entry.CompressedSize = 0;
      out.Append(data.Bytes());
    }
    const auto encoded = Encode(entry);
    std::copy(encoded.begin(), encoded.end(), table.begin() + static_cast<long>(i * N));
  }
  // Overwrites the reserved space, which has exactly the same length, so no item data moves.
  out.Patch(sectionStart, table);
  return Checked32(out.Size() - sectionStart, "section");
}

void Layout(const PackageContent& c, Sink& out) {
  // Works on a copy of the caller's trailer. Sizes and counts are replaced by measured values, and
  // the other settings pass through. The order of the appends below has to stay in step with the
  // offset functions in Package.
  PackageTrailer t = c.Trailer;
  t.FlashControlSize = AppendSection(out, c.FlashControl, c.FlashControlFile, "Flash control file");
  t.PreviewSize = AppendSection(out, c.Preview, c.PreviewFile, "preview picture");
  t.BannerSize = AppendSection(out, c.Banner, c.BannerFile, "banner picture");

  t.ImageCount = Checked32(static_cast<int64_t>(c.Images.size()), "ImageCount");
  // Base 0 makes image and mask positions count from the start of the package, as
  // Package::PositionOf expects.
  t.ImageSectionSize = Section<ImageItem, kImageEntrySize, EncodeImageEntry>(out, c.Images, 0);
  t.MaskCount = Checked32(static_cast<int64_t>(c.Masks.size()), "MaskCount");
  t.MaskSectionSize = Section<MaskItem, kMaskEntrySize, EncodeMaskEntry>(out, c.Masks, 0);

  t.BackgroundCompressedSize = 0;
  t.BackgroundSize = 0;
  {
    const Loaded background(c.Background, c.BackgroundFile);
    // An empty background adds no bytes and leaves both sizes at 0; it is not run through
    // compression, which would produce some output even for no input.
    if (!background.Bytes().empty()) {
      const auto packed = DeflateBytes(background.Bytes());
      t.BackgroundSize = Checked32(static_cast<int64_t>(background.Bytes().size()), "background picture");
      t.BackgroundCompressedSize = Checked32(static_cast<int64_t>(packed.size()), "background picture");
      out.Append(packed);
    }
  }

  t.MusicCount = Checked32(static_cast<int64_t>(c.Music.size()), "MusicCount");
  // out.Size() is evaluated before Section appends anything, so it is the start of the music
  // section, from which music positions are counted.
  t.MusicSectionSize = Section<MusicItem, kMusicEntrySize, EncodeMusicEntry>(out, c.Music, out.Size());

  for (const std::string& text : c.ExtraData) {
    // The length field has 16 bits. Without this check a text of 65536 bytes would be written with
    // length 0, and everything after it would be read from the wrong place.
    if (text.size() > kMaxExtraDataText) throw std::length_error("ExtraData text longer than 65535 bytes");
    uint8_t len[2];
    le::PutU16(len, static_cast<uint16_t>(text.size()));
    out.Append(len);
    out.Append(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }

  // Trailer and mark are not appended yet, so their size is added here. The reader subtracts
  // PackageSize from the file size to find the start, which works only if the tail is counted.
  t.PackageSize = Checked32(out.Size() + static_cast<int64_t>(kTailSize), "package");
  out.Append(EncodeTrailer(t));
  out.Append(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(kPackageMark.data()), kPackageMarkSize));
}

// Refuses to replace what is not a saver unless asked to.
void CheckReplaceable(const std::string& outPath, bool replaceAnyFile) {
  struct stat st {};
  // lstat looks at a symbolic link itself rather than its target, because the rename would replace
  // the link.
  if (::lstat(outPath.c_str(), &st) != 0) return;  // nothing there (or the write reports why)
  if (S_ISDIR(st.st_mode)) throw std::runtime_error("cannot write " + outPath + ": it is a folder");
  // Renaming over a device or FIFO would replace the node itself (/dev/null).
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    throw std::runtime_error("cannot write " + outPath + ": it is a device, FIFO or socket, not a file");
  }
  // Comes after the folder and device checks, so those targets are refused even when any file may
  // be replaced.
  if (replaceAnyFile) return;
  // A symbolic link is refused here even if it points to a saver, since it is not a regular file
  // itself.
  if (!S_ISREG(st.st_mode) || !IsSaverFile(outPath)) {
    throw OutputNotASaver(outPath + " exists and is not a saver; it was left as it is");
  }
}

// Copies the stub in blocks; returns its size.
int64_t CopyStub(const std::string& stubPath, TempOutput& out, bool& executable) {
  struct stat st {};
  const UniqueFd in = OpenRegularFile(stubPath, st);
  // One execute bit, for owner, group or others, is enough for the saver to be made executable.
  executable = (st.st_mode & 0111) != 0;
  std::vector<uint8_t> block(1 << 20);
  int64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(in.Get(), block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw SystemError("cannot read", stubPath);
    if (n == 0) break;
    // Counts the bytes actually read, not the size reported on opening, so that package positions
    // match what was written.
    total += n;
    if (total > kMaxSaverSize) throw std::length_error("the stub " + stubPath + " is 2 GiB or larger");
    out.Write(std::span<const uint8_t>(block.data(), static_cast<size_t>(n)));
  }
  return total;
}

mode_t SaverMode(bool executable) {
  // The mask can be read only by setting it, so it is set to 0 and put back at once. With a mask
  // of 022 an executable saver gets 0755 and any other 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return (executable ? 0777 : 0666) & ~mask;
}

template <class Fill>
int64_t WriteSaverWith(const std::string& stubPath, const std::string& outPath, bool replaceAnyFile, Fill fill) {
  CheckReplaceable(outPath, replaceAnyFile);
  // Declared before the sink that refers to it. If the copy or fill throws, its destructor removes
  // the temporary file.
  TempOutput out(outPath);
  bool executable = false;
  const int64_t stubSize = CopyStub(stubPath, out, executable);
  FileSink sink(out, stubSize);
  fill(sink, stubSize);
  out.Commit(SaverMode(executable));
  // The size of the package alone, without the stub.
  return sink.Size();
}

}  // namespace

std::vector<uint8_t> WritePackage(const PackageContent& content) {
  VectorSink out;
  Layout(content, out);
  return out.Take();
}

int64_t StoredPackageSize(const PackageContent& c) {
  // Counts every item uncompressed, with its table record. Files are measured, not read, and the
  // sum is 64-bit so that it can exceed the limit without wrapping.
  int64_t size = SizeOf(c.FlashControl, c.FlashControlFile) + SizeOf(c.Preview, c.PreviewFile) +
                 SizeOf(c.Banner, c.BannerFile) + SizeOf(c.Background, c.BackgroundFile);
  for (const auto& i : c.Images) size += static_cast<int64_t>(kImageEntrySize) + SizeOf(i.Data, i.File);
  for (const auto& m : c.Masks) size += static_cast<int64_t>(kMaskEntrySize) + SizeOf(m.Data, m.File);
  for (const auto& s : c.Music) size += static_cast<int64_t>(kMusicEntrySize) + SizeOf(s.Data, s.File);
  // The 2 is the length field in front of each text.
  for (const auto& text : c.ExtraData) size += 2 + static_cast<int64_t>(text.size());
  return size + static_cast<int64_t>(kTailSize);
}

void CheckSaverSize(const std::string& stubPath, const PackageContent& content) {
  // Runs before the output is touched or anything is compressed, so content that is too large
  // fails early. FileSink checks the real bytes again while writing.
  const int64_t total = SizeOfRegular(stubPath) + StoredPackageSize(content);
  if (total > kMaxSaverSize) {
    throw std::length_error("the player and the items come to " + std::to_string(total) +
                            " bytes before compression; a saver's limit is " + std::to_string(kMaxSaverSize) +
                            " bytes (2 GiB)");
  }
}

int64_t WriteSaver(const std::string& stubPath, const std::string& outPath, const PackageContent& content,
                   bool replaceAnyFile) {
  CheckSaverSize(stubPath, content);
  return WriteSaverWith(stubPath, outPath, replaceAnyFile, [&](Sink& sink, int64_t) { Layout(content, sink); });
}

void WriteSaver(const std::string& stubPath, const std::string& outPath, std::span<const uint8_t> package,
                bool replaceAnyFile) {
  // The bytes are appended as given, without Layout. The size limit is enforced by
  // FileSink::Append.
  WriteSaverWith(stubPath, outPath, replaceAnyFile, [&](Sink& sink, int64_t) { sink.Append(package); });
}

bool IsSaverFile(const std::string& path) {
  struct stat st {};
  const UniqueFd fd = OpenRegularFileIfAny(path, st);
  if (fd.Get() < 0) return false;
  // Rules out a negative offset for the read below, and files too short to hold a trailer as well
  // as the mark.
  if (st.st_size < static_cast<off_t>(kTailSize)) return false;
  char mark[kPackageMarkSize];
  // Only the closing mark is compared; the trailer's values are not examined. A short or failed
  // read counts as not a saver.
  return ::pread(fd.Get(), mark, sizeof mark, st.st_size - static_cast<off_t>(kPackageMarkSize)) ==
             static_cast<ssize_t>(sizeof mark) &&
         std::string_view(mark, sizeof mark) == kPackageMark;
}

std::vector<uint8_t> ReadSourceFile(const std::string& path) {
  struct stat st {};
  const UniqueFd fd = OpenRegularFile(path, st);
  std::vector<uint8_t> data;
  // The reported size only saves reallocations. The loop reads until the end of the file, so the
  // result has the bytes actually read even if the file's size changes meanwhile.
  data.reserve(static_cast<size_t>(st.st_size));
  uint8_t block[65536];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw SystemError("cannot read", path);
    if (n == 0) break;
    data.insert(data.end(), block, block + n);
  }
  return data;
}

}  // namespace glimmer
