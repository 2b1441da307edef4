#include "package/ItemExtraction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>

#include "package/Trace.h"

namespace glimmer {
namespace {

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
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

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

bool WriteFull(int fd, const uint8_t* src, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd, src + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

int OpenSource(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }
int CreateDest(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

bool ExtractStored(const std::string& sourceFile, const std::string& destFile, int64_t size, int64_t position) {
  Trace("Loading from file, Position=" + std::to_string(position) + ", Size=" + std::to_string(size));
  if (size < 0 || position < 0) return false;
  Fd src(OpenSource(sourceFile));
  if (!src.ok()) return false;
  Fd dst(CreateDest(destFile));
  if (!dst.ok()) return false;
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min(size, kExtractBlockSize)));
  int64_t pos = position;
  for (int64_t block : StoredCopyBlocks(size)) {
    const auto n = static_cast<size_t>(block);
    if (!ReadFull(src.get(), buffer.data(), n, pos)) return false;
    if (!WriteFull(dst.get(), buffer.data(), n)) return false;
    pos += block;
  }
  return dst.Close();
}

bool ExtractCompressed(const std::string& sourceFile, const std::string& destFile, int64_t size,
                       int64_t compressedSize, int64_t position) {
  Trace("Loading from compressed stream, Position=" + std::to_string(position) +
        ", Size=" + std::to_string(compressedSize) + ", UncompressedSize=" + std::to_string(size));
  auto fail = [] {
    Trace("Baga :(");
    return false;
  };
  try {
    Fd src(OpenSource(sourceFile));
    if (!src.ok()) return fail();
    struct stat st {};
    if (::fstat(src.get(), &st) != 0) return fail();
    // Checked before the compressed bytes are allocated.
    if (size < 0 || compressedSize < 0 || position < 0 || position > st.st_size ||
        compressedSize > st.st_size - position) {
      return fail();
    }
    std::vector<uint8_t> packed(static_cast<size_t>(compressedSize));
    if (!ReadFull(src.get(), packed.data(), packed.size(), position)) return fail();
    src.Close();
    auto data = InflateCapped(packed, size);
    if (!data) return fail();
    packed = {};
    Fd dst(CreateDest(destFile));
    if (!dst.ok()) return fail();
    if (!WriteFull(dst.get(), data->data(), data->size())) return fail();
    if (!dst.Close()) return fail();
    return true;
  } catch (const std::bad_alloc&) {
    return fail();
  }
}

// The per-process temporary folder. Removed at exit by the process that made
// it only, so that a forked child leaves it alone.
class TempDir {
 public:
  ~TempDir() { Remove(); }

  std::string Path() {
    std::lock_guard lock(mutex_);
    if (path_.empty()) Create();
    return path_;
  }

  void Remove() {
    std::lock_guard lock(mutex_);
    if (!path_.empty() && owner_ == ::getpid()) {
      std::error_code ec;
      std::filesystem::remove_all(path_, ec);
    }
    path_.clear();
  }

 private:
  void Create() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp && tmp[0] == '/') ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string pattern = base + "/glimmerbox-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "cannot create a temporary folder in " + base);
    }
    ::chmod(pattern.c_str(), 0700);
    path_ = pattern + "/";
    owner_ = ::getpid();
  }

  std::mutex mutex_;
  std::string path_;
  pid_t owner_ = 0;
};

TempDir& TheTempDir() {
  static TempDir dir;
  return dir;
}

}  // namespace

std::vector<int64_t> StoredCopyBlocks(int64_t size) {
  std::vector<int64_t> blocks;
  for (int64_t remaining = size; remaining > 0; remaining -= kExtractBlockSize) {
    blocks.push_back(std::min(remaining, kExtractBlockSize));
  }
  return blocks;
}

bool ExtractItem(const std::string& sourceFile, const std::string& destFile, bool compressed, int64_t size,
                 int64_t compressedSize, int64_t position) {
  if (compressed) return ExtractCompressed(sourceFile, destFile, size, compressedSize, position);
  try {
    return ExtractStored(sourceFile, destFile, size, position);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::optional<std::vector<uint8_t>> InflateCapped(std::span<const uint8_t> stream, int64_t size) {
  if (size < 0) return std::nullopt;
  std::vector<uint8_t> out;
  if (size == 0) return out;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return std::nullopt;
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, inflateEnd);
  const auto cap = static_cast<size_t>(size);
  constexpr size_t kFirstChunk = 64 * 1024;
  const uint8_t* in = stream.data();
  size_t inLeft = stream.size();
  size_t produced = 0;
  while (true) {
    if (produced == out.size()) {
      if (produced == cap) break;  // buffer full: the rest of the stream is not needed
      const size_t grown = std::min(cap, std::max(kFirstChunk, produced * 2));
      out.resize(grown);
    }
    if (zs.avail_in == 0 && inLeft > 0) {
      const size_t chunk = std::min<size_t>(inLeft, std::numeric_limits<uInt>::max());
      zs.next_in = const_cast<Bytef*>(in);
      zs.avail_in = static_cast<uInt>(chunk);
      in += chunk;
      inLeft -= chunk;
    }
    const size_t room = std::min<size_t>(out.size() - produced, std::numeric_limits<uInt>::max());
    zs.next_out = out.data() + produced;
    zs.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&zs, Z_NO_FLUSH);
    produced += room - zs.avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc == Z_OK) continue;
    if (rc == Z_BUF_ERROR && zs.avail_out == 0) continue;  // output full: grow or stop
    return std::nullopt;  // damaged data, or the input ended before the stream did
  }
  out.resize(produced);
  out.shrink_to_fit();
  return out;
}

std::vector<uint8_t> DeflateBytes(std::span<const uint8_t> data) {
  uLongf bound = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(bound);
  if (compress2(out.data(), &bound, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("zlib compression failed");
  }
  out.resize(bound);
  return out;
}

std::string TempFolder() { return TheTempDir().Path(); }

void RemoveTempFolder() { TheTempDir().Remove(); }

std::string WindowsFolder() {
  std::filesystem::path base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home && home[0] ? home : "/tmp") / ".local" / "share";
  }
  const auto folder = base / "glimmerbox";
  std::error_code ec;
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

std::string MaskTempName(uint8_t format) { return "SSMASK" + MaskExt(format); }

bool IsSafeExt(std::string_view ext) {
  return ext.find('/') == std::string_view::npos && ext.find('\\') == std::string_view::npos &&
         ext.find("..") == std::string_view::npos;
}

std::optional<std::string> TempFilePath(std::string_view prefix, std::string_view ext) {
  if (!IsSafeExt(ext)) return std::nullopt;
  return TempFolder() + std::string(prefix) + std::string(ext);
}

std::optional<std::string> ExtractImageItem(const std::string& exePath, const Package& pkg, int index,
                                            std::string_view prefix) {
  if (index < 0 || static_cast<size_t>(index) >= pkg.Images.size()) return std::nullopt;
  const ImageEntry& e = pkg.Images[static_cast<size_t>(index)];
  auto dest = TempFilePath(prefix, e.Ext.Text());
  if (!dest) return std::nullopt;
  ExtractItem(exePath, *dest, e.Compressed(), e.Size, e.CompressedSize, pkg.PositionOf(e));
  return dest;
}

std::optional<std::string> ExtractMask(const std::string& exePath, const Package& pkg, int index) {
  if (index < 0 || static_cast<size_t>(index) >= pkg.Masks.size()) return std::nullopt;
  const MaskEntry& e = pkg.Masks[static_cast<size_t>(index)];
  std::string dest = TempFolder() + MaskTempName(e.Format);
  ExtractItem(exePath, dest, e.Compressed(), e.Size, e.CompressedSize, pkg.PositionOf(e));
  return dest;
}

std::optional<std::string> ExtractMusic(const std::string& exePath, const Package& pkg, int index) {
  if (index < 0 || static_cast<size_t>(index) >= pkg.Music.size()) return std::nullopt;
  const MusicEntry& e = pkg.Music[static_cast<size_t>(index)];
  auto dest = TempFilePath(kMusicPrefix, e.Ext.Text());
  if (!dest) return std::nullopt;
  ExtractItem(exePath, *dest, e.Compressed(), e.Size, e.CompressedSize, pkg.PositionOf(e));
  return dest;
}

std::optional<std::string> ExtractBackgroundPicture(const std::string& exePath, const Package& pkg) {
  const PackageTrailer& t = pkg.Trailer;
  if (t.BackgroundCompressedSize == 0) return std::nullopt;
  auto dest = TempFilePath(kBackgroundPrefix, t.BackgroundExt.Text());
  if (!dest) throw BrokenPackage("background extension refused");
  if (!ExtractItem(exePath, *dest, true, t.BackgroundSize, t.BackgroundCompressedSize, pkg.BackgroundStart())) {
    throw BrokenPackage("background picture cannot be extracted");
  }
  return dest;
}

std::optional<std::string> ExtractPreviewPicture(const std::string& exePath, Package& pkg) {
  {
    FileByteSource src(exePath);
    if (!ReadTrailerIfMarked(src, pkg)) return std::nullopt;
  }
  if (pkg.Trailer.PreviewSize <= 0) return std::nullopt;
  std::string dest = TempFolder() + std::string(kPreviewTempName);
  ExtractItem(exePath, dest, false, pkg.Trailer.PreviewSize, pkg.Trailer.PreviewSize, pkg.PreviewStart());
  return dest;
}

std::optional<std::string> ExtractBannerPicture(const std::string& exePath, const Package& pkg) noexcept {
  try {
    if (pkg.Trailer.BannerSize <= 0) return std::nullopt;
    std::string dest = TempFolder() + std::string(kBannerTempName);
    if (!ExtractItem(exePath, dest, false, pkg.Trailer.BannerSize, pkg.Trailer.BannerSize, pkg.BannerStart())) {
      return std::nullopt;
    }
    return dest;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace glimmer
