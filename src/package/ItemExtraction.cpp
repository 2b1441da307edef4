/*
 * Takes one item out of a saver, stored or zlib-compressed, into a file, and inflates or deflates
 * bytes held in memory. The functions that take a Package turn a table entry or trailer section
 * into a name, a size limit and a position, and hand these to ExtractItem, which runs Extract.
 * Extract makes its checks first, then fills a sibling file and renames it into place.
 * InflateChunks serves both the file and the memory route, which differ only in their pull and
 * push callbacks. Failures travel as ExtractResult values until the Package functions turn them
 * into nullopt or, for the background, BrokenPackage.
 */
#include "package/ItemExtraction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>

#include "gfx/ImageCodec.h"
#include "platform/Trace.h"
#include "platform/UserFolders.h"

namespace glimmer {
namespace {

// Owns one descriptor and closes it on every way out of a scope, exceptions included. Copying is
// barred because two owners would close the same number twice, and the second close could hit a
// file opened in between. A negative number means nothing is held.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Hands the descriptor to the caller, who must close it; the destructor then finds -1 and does
  // nothing.
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes early so that the outcome can be seen, which the destructor drops. The number is
  // forgotten before ::close, so neither a second call nor the destructor closes it again, even
  // when this one fails. Holding nothing counts as success.
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Reads exactly n bytes from the absolute position pos, or fails. pread may return less than
// asked, so it is repeated from where it stopped: for 1000 bytes at 5000, a first return of 600
// leads to a call for 400 at 5600. Reaching the end of the file early is a failure; n of 0
// succeeds without a read. The descriptor's own offset is neither used nor moved.
bool ReadFull(int fd, uint8_t* dst, size_t n, int64_t pos) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fd, dst + done, n - done, static_cast<off_t>(pos + static_cast<int64_t>(done)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

// Sets errno when it fails; a short write of 0 bytes counts as no space.
bool WriteFull(int fd, const uint8_t* src, size_t n) {
  size_t done = 0;
  while (done < n) {
    // Writing goes on at the descriptor's own offset, so successive calls append, and a partial
    // write is followed by one for the rest.
    ssize_t w = ::write(fd, src + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w == 0) errno = ENOSPC;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

// The saver, opened without blocking on a FIFO or device, regular files only.
int OpenSource(const std::string& path, int64_t& fileSize) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  // The type is asked of the open descriptor, not of the path, so the answer holds for the very
  // file that will be read, even if the name passes to another one meanwhile.
  if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  fileSize = st.st_size;
  // O_NONBLOCK was wanted only for the open itself and is taken off before the descriptor is
  // handed on; failing to do so is not treated as an error.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd.Release();
}

// The destination may be replaced only when nothing is there, or a regular
// file that the options allow to replace.
ExtractResult CheckDest(const std::string& path, const ExtractOptions& options) {
  struct stat st {};
  // lstat looks at the name itself, so a link counts as a link whatever it points to, and ends as
  // InTheWay below. ENOENT is the one error taken to mean that the name is free.
  if (::lstat(path.c_str(), &st) != 0) {
    return errno == ENOENT ? ExtractResult{} : ExtractResult{ExtractFailure::CannotCreate, errno};
  }
  if (!options.ReplaceFile || !S_ISREG(st.st_mode)) return {ExtractFailure::InTheWay, EEXIST};
  return {};
}

// A new file beside the destination ("." + name + random letters), made
// with O_EXCL so that nothing planted there is ever opened.
ExtractResult CreateSibling(const std::string& dest, std::string& sibling, int& fd) {
  const std::filesystem::path p(dest);
  // The same folder keeps both names on one file system, which rename needs. A destination
  // "t/SSBG.jpg" gives the template "t/.SSBG.jpg.XXXXXX".
  sibling = (p.parent_path() / ("." + p.filename().string() + ".XXXXXX")).string();
  // mkostemp replaces the six X in place, so sibling afterwards holds the real name, the one the
  // caller has to rename or unlink. The file is created for its owner only, and a rename keeps
  // that mode.
  fd = ::mkostemp(sibling.data(), O_CLOEXEC);
  if (fd < 0) return {ExtractFailure::CannotCreate, errno};
  return {};
}

// Inflates one zlib stream in chunks: pull(buffer, capacity) gives the next
// compressed bytes (0 at the end, negative on a read error), push(bytes, n)
// takes output and returns a failure to stop. At most size bytes are pushed;
// a stream that ends sooner is complete.
template <class Pull, class Push>
ExtractResult InflateChunks(Pull pull, Push push, int64_t size) {
  // With no output wanted the stream is not read at all, and pull is not called.
  if (size == 0) return {};
  constexpr size_t kInChunk = 64 * 1024, kOutChunk = 256 * 1024;
  // The zeroed struct gives zlib its default allocator and an empty input, as inflateInit expects.
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return {ExtractFailure::Damaged};
  // Calls inflateEnd on every return below, and when a callback or a vector throws. zs itself
  // lives on the stack; the guard only releases what zlib allocated for it.
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, inflateEnd);
  std::vector<uint8_t> in(kInChunk), out(kOutChunk);
  int64_t left = size;
  bool inputEnded = false;
  while (left > 0) {
    // New input is fetched only when the last chunk is used up, because it goes into the same
    // buffer that next_in points into. After the input has ended inflate is still called, as it
    // may hold output not yet delivered.
    if (zs.avail_in == 0 && !inputEnded) {
      const int64_t n = pull(in.data(), in.size());
      if (n < 0) return {ExtractFailure::SourceFailed, errno};
      inputEnded = n == 0;
      zs.next_in = in.data();
      zs.avail_in = static_cast<uInt>(n);
    }
    // Offering zlib no more room than is left keeps the output within size. For size 300000 the
    // room is 262144 at first and, once that is filled, 37856.
    const size_t room = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(out.size())));
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const size_t produced = room - zs.avail_out;
    // Output is passed on before rc is looked at, since the call that reports the end of the
    // stream can also deliver its last bytes.
    if (produced > 0) {
      ExtractResult pushed = push(out.data(), produced);
      if (!pushed) return pushed;
      left -= static_cast<int64_t>(produced);
    }
    // Input behind the end of the stream is ignored.
    if (rc == Z_STREAM_END) break;
    if (rc == Z_OK) continue;
    // Output room used up: go on while Size allows, else stop.
    if (rc == Z_BUF_ERROR && zs.avail_out == 0) continue;
    // Damaged data, or the input ended before the stream did.
    if (rc != Z_BUF_ERROR || inputEnded) return {ExtractFailure::Damaged};
  }
  return {};
}

ExtractResult CopyStored(int src, int dst, int64_t size, int64_t position) {
  // One buffer fits every block: the largest is kExtractBlockSize, or size itself when that is
  // less. For size 0 the buffer and the block list are both empty, and so is the file.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min(size, kExtractBlockSize)));
  int64_t pos = position;
  for (int64_t block : StoredCopyBlocks(size)) {
    const auto n = static_cast<size_t>(block);
    if (!ReadFull(src, buffer.data(), n, pos)) return {ExtractFailure::SourceFailed, errno};
    if (!WriteFull(dst, buffer.data(), n)) return {ExtractFailure::WriteFailed, errno};
    pos += block;
  }
  return {};
}

ExtractResult CopyInflated(int src, int dst, int64_t size, int64_t compressedSize, int64_t position) {
  int64_t pos = position;
  // Cannot overflow, because Extract has already checked that the range lies inside the file.
  const int64_t end = position + compressedSize;
  auto pull = [&](uint8_t* buffer, size_t capacity) -> int64_t {
    // Stops at the item's end, so zlib never sees bytes of the next item. A compressedSize of
    // 100000 is handed over as 65536 and 34464 bytes, then 0, which InflateChunks takes as the end
    // of input.
    const auto n = static_cast<size_t>(std::min<int64_t>(end - pos, static_cast<int64_t>(capacity)));
    if (!ReadFull(src, buffer, n, pos)) return -1;
    pos += static_cast<int64_t>(n);
    return static_cast<int64_t>(n);
  };
  auto push = [&](const uint8_t* bytes, size_t n) -> ExtractResult {
    if (!WriteFull(dst, bytes, n)) return {ExtractFailure::WriteFailed, errno};
    return {};
  };
  return InflateChunks(pull, push, size);
}

// The free bytes of the folder that path goes into; -1 when not known.
int64_t FreeBytesFor(const std::string& path) {
  struct statvfs st {};
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // A bare file name has an empty parent path, which statvfs would reject, so the current folder
  // is asked instead.
  if (::statvfs(folder.empty() ? "." : folder.c_str(), &st) != 0) return -1;
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize; blocks kept back for
  // root are left out.
  return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

ExtractResult Extract(const std::string& sourceFile, const std::string& destFile, bool compressed, int64_t size,
                      int64_t compressedSize, int64_t position, const ExtractOptions& options) {
  // Signs come first, because the comparisons and casts to size_t further on rely on non-negative
  // values. For a stored item compressedSize has no effect and is not checked.
  if (size < 0 || position < 0 || (compressed && compressedSize < 0)) return {ExtractFailure::OutOfRange};
  if (size > options.MaxSize) return {ExtractFailure::TooLarge};
  if (const ExtractFailure f = CheckDeclaredSize(size, compressed, compressedSize, FreeBytesFor(destFile));
      f != ExtractFailure::None) {
    return {f};
  }
  int64_t fileSize = 0;
  Fd src(OpenSource(sourceFile, fileSize));
  if (!src.ok()) return {ExtractFailure::SourceFailed, errno};
  // Checked before the destination is made, stored items too.
  const int64_t length = compressed ? compressedSize : size;
  // Testing position first keeps the difference from going negative, and subtracting avoids the
  // overflow that position + length could have. In a file of 1000 bytes, position 900 leaves 100,
  // so a length of 200 is refused.
  if (position > fileSize || length > fileSize - position) return {ExtractFailure::OutOfRange};
  if (ExtractResult ok = CheckDest(destFile, options); !ok) return ok;
  std::string sibling;
  int dstFd = -1;
  // A failure here has no file to clean up. Past this point a failed result has to reach the
  // unlink below, so new steps should set result rather than return.
  if (ExtractResult created = CreateSibling(destFile, sibling, dstFd); !created) return created;
  Fd dst(dstFd);
  ExtractResult result = compressed ? CopyInflated(src.get(), dst.get(), size, compressedSize, position)
                                    : CopyStored(src.get(), dst.get(), size, position);
  // Closed before the rename, as close may report a write error that came late. errno is stored at
  // once, before the cleanup calls can change it.
  if (result && !dst.Close()) result = {ExtractFailure::WriteFailed, errno};
  // rename replaces a link planted at the name, never what it points to.
  if (result && ::rename(sibling.c_str(), destFile.c_str()) != 0) result = {ExtractFailure::CannotCreate, errno};
  if (!result) {
    dst.Close();
    ::unlink(sibling.c_str());
  }
  return result;
}

}  // namespace

std::string ExtractResult::Reason() const {
  // Adds the system's message only when an errno was recorded. InTheWay carries EEXIST but has a
  // text of its own without it.
  auto withErrno = [this](std::string text) {
    return errno_ != 0 ? text + ": " + std::strerror(errno_) : text;
  };
  switch (failure_) {
    case ExtractFailure::None: return "complete";
    case ExtractFailure::TooLarge: return "declared size over the limit";
    case ExtractFailure::Impossible: return "declared size more than its compressed data can hold";
    case ExtractFailure::NoSpace: return "declared size over the free space of the folder";
    case ExtractFailure::OutOfRange: return "size or position past the end of the package";
    case ExtractFailure::Damaged: return "damaged compressed data";
    case ExtractFailure::SourceFailed: return withErrno("the saver cannot be read");
    case ExtractFailure::InTheWay: return "something else of that name is in the way";
    case ExtractFailure::CannotCreate: return withErrno("cannot be created");
    case ExtractFailure::WriteFailed: return withErrno("write failed");
  }
  return "failed";
}

// Judges the declared numbers alone, without touching a file. For a compressed item, size is the
// inflated size, and that is what is held against the free space; a size equal to freeBytes still
// passes.
ExtractFailure CheckDeclaredSize(int64_t size, bool compressed, int64_t compressedSize, int64_t freeBytes) {
  constexpr int64_t kFraming = 64;  // zlib's header, block headers and check value, generously
  // The first comparison keeps the product below from overflowing; a compressedSize too big for it
  // skips the ratio test. With 1000 compressed bytes the most allowed is (1000 + 64) * 1032 =
  // 1098048.
  if (compressed && compressedSize < (INT64_MAX / kMaxInflateRatio) - kFraming &&
      size > (compressedSize + kFraming) * kMaxInflateRatio) {
    return ExtractFailure::Impossible;
  }
  if (freeBytes >= 0 && size > freeBytes) return ExtractFailure::NoSpace;
  return ExtractFailure::None;
}

std::vector<int64_t> StoredCopyBlocks(int64_t size) {
  std::vector<int64_t> blocks;
  // A size of 1200000 gives 524288, 524288 and 151424. Zero or a negative size gives an empty
  // list.
  for (int64_t remaining = size; remaining > 0; remaining -= kExtractBlockSize) {
    blocks.push_back(std::min(remaining, kExtractBlockSize));
  }
  return blocks;
}

ExtractResult ExtractItem(const std::string& sourceFile, const std::string& destFile, bool compressed,
                          int64_t size, int64_t compressedSize, int64_t position, const ExtractOptions& options) {
  if (compressed) {
    Trace("Loading from compressed stream, Position=" + std::to_string(position) +
          ", Size=" + std::to_string(compressedSize) + ", UncompressedSize=" + std::to_string(size));
  } else {
    Trace("Loading from file, Position=" + std::to_string(position) + ", Size=" + std::to_string(size));
  }
  ExtractResult result;
  // Running out of memory becomes an ordinary failed result with ENOMEM; other exceptions from
  // Extract pass through to the caller.
  try {
    result = Extract(sourceFile, destFile, compressed, size, compressedSize, position, options);
  } catch (const std::bad_alloc&) {
    result = {ExtractFailure::WriteFailed, ENOMEM};
  }
  // Traced for a compressed item whatever the failure was, a missing saver or a full disk as much
  // as damaged data.
  if (!result && compressed) Trace("Baga :(");
  return result;
}

std::optional<std::vector<uint8_t>> InflateCapped(std::span<const uint8_t> stream, int64_t size) {
  if (size < 0) return std::nullopt;
  std::vector<uint8_t> out;
  size_t taken = 0;
  auto pull = [&](uint8_t* buffer, size_t capacity) -> int64_t {
    // taken counts the bytes already handed over; once it reaches the stream's size, n is 0, which
    // signals the end of input.
    const size_t n = std::min(capacity, stream.size() - taken);
    std::memcpy(buffer, stream.data() + taken, n);
    taken += n;
    return static_cast<int64_t>(n);
  };
  auto push = [&](const uint8_t* bytes, size_t n) -> ExtractResult {
    // InflateChunks pushes at most size bytes in total, so out cannot outgrow size.
    out.insert(out.end(), bytes, bytes + n);
    return {};
  };
  if (!InflateChunks(pull, push, size)) return std::nullopt;
  out.shrink_to_fit();
  return out;
}

std::vector<uint8_t> DeflateBytes(std::span<const uint8_t> data) {
  // compress2 uses bound both ways: it goes in as the capacity of out and comes back as the length
  // written, to which out is then cut.
  uLongf bound = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(bound);
  if (compress2(out.data(), &bound, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("zlib compression failed");
  }
  out.resize(bound);
  return out;
}

// The second term is 16 MiB, 16777216 bytes. The same cap serves slide pictures, masks, the
// background, the preview and the banner.
int64_t MaxPictureFileSize() {
  // Four bytes per pixel and room for headers, palettes and metadata.
  return kMaxPicturePixels * 4 + (int64_t{16} << 20);
}

// Flash and video items get no fixed limit here, but Extract still holds them to
// CheckDeclaredSize.
int64_t MaxItemSize(ItemKind kind) { return kind == ItemKind::Picture ? MaxPictureFileSize() : kNoSizeLimit; }

std::string WindowsFolder() {
  const auto folder = std::filesystem::path(UserBaseFolder("XDG_DATA_HOME", ".local/share")) / "glimmerbox";
  std::error_code ec;
  // With an error_code a failed creation does not throw, so the path is returned in that case too.
  std::filesystem::create_directories(folder, ec);
  return folder.string();
}

std::string MaskExt(uint8_t format) {
  switch (format) {
    case 0: return ".bmp";
    case 1: return ".png";
    default: return ".gif";
  }
}

// There is one name per format, so extracting a second mask of the same format replaces the first
// file.
std::string MaskTempName(uint8_t format) { return "SSMASK" + MaskExt(format); }

bool IsSafeExt(std::string_view ext) {
  return ext.find('/') == std::string_view::npos && ext.find('\\') == std::string_view::npos &&
         ext.find("..") == std::string_view::npos;
}

// Stricter than IsSafeExt: ".a b" passes there but fails here because of the space. The ranges are
// spelled out so that the locale has no say in them. An empty extension passes both.
bool IsPlainExt(std::string_view ext) {
  const bool plainChars = std::all_of(ext.begin(), ext.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  });
  return plainChars && ext.find("..") == std::string_view::npos;
}

std::optional<std::string> TempFilePath(std::string_view prefix, std::string_view ext) {
  // Only ext is checked; prefix is used as it stands, so it must not be text taken from a package.
  if (!IsSafeExt(ext)) return std::nullopt;
  return TempFolder() + std::string(prefix) + std::string(ext);
}

std::optional<std::string> ExtractImageItem(const std::string& exePath, const Package& pkg, int index,
                                            std::string_view prefix) {
  if (index < 0 || static_cast<size_t>(index) >= pkg.Images.size()) return std::nullopt;
  const ImageEntry& e = pkg.Images[static_cast<size_t>(index)];
  // Items with the same prefix and extension share one path, so a file must be used before the
  // next such item is extracted over it.
  auto dest = TempFilePath(prefix, e.Ext.Text());
  if (!dest) return std::nullopt;
  // The limit follows from the extension alone, not the content: an extension KindOfExt does not
  // know is capped as a picture.
  const ExtractOptions options{MaxItemSize(KindOfExt(e.Ext.Text()))};
  if (!ExtractItem(exePath, *dest, e.Compressed(), e.Size, e.CompressedSize, pkg.PositionOf(e), options)) {
    return std::nullopt;
  }
  return dest;
}

std::optional<std::string> ExtractMask(const std::string& exePath, const Package& pkg, int index) {
  if (index < 0 || static_cast<size_t>(index) >= pkg.Masks.size()) return std::nullopt;
  const MaskEntry& e = pkg.Masks[static_cast<size_t>(index)];
  std::string dest = TempFolder() + MaskTempName(e.Format);
  const ExtractOptions options{MaxPictureFileSize()};
  if (!ExtractItem(exePath, dest, e.Compressed(), e.Size, e.CompressedSize, pkg.PositionOf(e), options)) {
    return std::nullopt;
  }
  return dest;
}

std::optional<std::string> ExtractMusic(const std::string& exePath, const Package& pkg, int index) {
  if (index < 0 || static_cast<size_t>(index) >= pkg.Music.size()) return std::nullopt;
  const MusicEntry& e = pkg.Music[static_cast<size_t>(index)];
  auto dest = TempFilePath(kMusicPrefix, e.Ext.Text());
  if (!dest) return std::nullopt;
  // Default options: music has no fixed limit, yet the ratio and free space checks still apply.
  if (!ExtractItem(exePath, *dest, e.Compressed(), e.Size, e.CompressedSize, pkg.PositionOf(e))) {
    return std::nullopt;
  }
  return dest;
}

std::optional<std::string> ExtractBackgroundPicture(const std::string& exePath, const Package& pkg) {
  const PackageTrailer& t = pkg.Trailer;
  // Only 0 means that there is no background. A negative size goes on to Extract, is refused there
  // as OutOfRange and so ends in BrokenPackage.
  if (t.BackgroundCompressedSize == 0) return std::nullopt;
  auto dest = TempFilePath(kBackgroundPrefix, t.BackgroundExt.Text());
  if (!dest) throw BrokenPackage("background extension refused");
  if (!ExtractItem(exePath, *dest, true, t.BackgroundSize, t.BackgroundCompressedSize, pkg.BackgroundStart(),
                   {MaxPictureFileSize()})) {
    throw BrokenPackage("background picture cannot be extracted");
  }
  return dest;
}

std::optional<std::string> ExtractPreviewPicture(const std::string& exePath, Package& pkg) {
  {
    // Fills pkg.Trailer, which the size test and PreviewStart() below depend on. The block ends
    // src's life before ExtractItem opens the same file itself.
    FileByteSource src(exePath);
    if (!ReadTrailerIfMarked(src, pkg)) return std::nullopt;
  }
  if (pkg.Trailer.PreviewSize <= 0) return std::nullopt;
  std::string dest = TempFolder() + std::string(kPreviewTempName);
  // The preview is stored, so its one size is passed twice; the second is not used for a stored
  // item.
  if (!ExtractItem(exePath, dest, false, pkg.Trailer.PreviewSize, pkg.Trailer.PreviewSize, pkg.PreviewStart(),
                   {MaxPictureFileSize()})) {
    return std::nullopt;
  }
  return dest;
}

std::optional<std::string> ExtractBannerPicture(const std::string& exePath, const Package& pkg) noexcept {
  // An exception leaving a noexcept function would end the program, so anything thrown in here
  // becomes nullopt. Unlike the preview, the banner needs a pkg whose trailer has already been
  // read.
  try {
    if (pkg.Trailer.BannerSize <= 0) return std::nullopt;
    std::string dest = TempFolder() + std::string(kBannerTempName);
    if (!ExtractItem(exePath, dest, false, pkg.Trailer.BannerSize, pkg.Trailer.BannerSize, pkg.BannerStart(),
                     {MaxPictureFileSize()})) {
      return std::nullopt;
    }
    return dest;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace glimmer
