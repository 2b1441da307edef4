// Item extraction: copies one item of the saver file (stored bytes or one
// zlib stream) into a file of a fixed name in the private temporary folder,
// where decoders and the media player open it by name; the tool writes the
// same way into a folder of the user's.
//
// A zlib stream is inflated in chunks straight into the file, so memory
// never grows with an item's size. A declared size over the caller's limit,
// over what the stored bytes can inflate to, or over the free space of the
// destination's folder is refused before anything is written (a
// decompression bomb is known by what it is); a copy that fails for any reason
// (damaged data, a range past the end of the file, a write error such as a
// full disk) removes the file it was writing. Extensions from the package
// that contain '/', '\' or ".." are refused: such an item is not extracted.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "package/PackageReader.h"
#include "package/TempFolder.h"

namespace glimmer {

// Stored data is copied in blocks of this size.
inline constexpr int64_t kExtractBlockSize = 524288;
// No limit on the declared size.
inline constexpr int64_t kNoSizeLimit = INT64_MAX;
// The extract tool's default limit for any item (the player has none for
// movies, Flash movies and music: they are refused only by what they are).
inline constexpr int64_t kMaxMediaItemSize = int64_t{512} << 20;
// Deflate codes at most 258 bytes in 2 bits: no zlib stream inflates to
// more than 1032 times its size (plus its few bytes of framing).
inline constexpr int64_t kMaxInflateRatio = 1032;

enum class ExtractFailure {
  None,
  TooLarge,       // declared size over the limit
  Impossible,     // declared size more than the stored bytes can inflate to
  NoSpace,        // declared size over the free space of the destination's folder
  OutOfRange,     // negative sizes or a range past the end of the saver
  Damaged,        // a damaged or truncated zlib stream
  SourceFailed,   // the saver cannot be opened or read, or is not a regular file
  InTheWay,       // something other than a replaceable regular file has the name
  CannotCreate,   // the file cannot be created
  WriteFailed,    // a write or close failed (no space, ...)
};

// What a copy came to; true when the file is complete.
class ExtractResult {
 public:
  ExtractResult() = default;
  ExtractResult(ExtractFailure failure, int error = 0) : failure_(failure), errno_(error) {}
  explicit operator bool() const { return failure_ == ExtractFailure::None; }
  ExtractFailure Failure() const { return failure_; }
  int Errno() const { return errno_; }
  // Why, in words, with the system's message where there is one.
  std::string Reason() const;

 private:
  ExtractFailure failure_ = ExtractFailure::None;
  int errno_ = 0;
};

struct ExtractOptions {
  int64_t MaxSize = kNoSizeLimit;
  // An existing regular file of the destination name is replaced (never a
  // link, folder or device); otherwise any existing entry is in the way.
  bool ReplaceFile = true;
};

// Copies Size bytes at Position (stored), or inflates the zlib stream of
// CompressedSize bytes at Position, keeping at most Size bytes (compressed).
// The bytes go to a new file beside the destination, renamed over it once
// complete: nothing planted at the name is ever opened or written through,
// and on failure no file is left and an older one stays as it was.
ExtractResult ExtractItem(const std::string& sourceFile, const std::string& destFile, bool compressed,
                          int64_t size, int64_t compressedSize, int64_t position, const ExtractOptions& options = {});

// Whether an item of the declared size (compressed: inflated from
// compressedSize bytes) may be written where freeBytes are free (negative:
// not known); None, Impossible or NoSpace.
ExtractFailure CheckDeclaredSize(int64_t size, bool compressed, int64_t compressedSize, int64_t freeBytes);

// The block sizes a stored copy of size bytes is made of.
std::vector<int64_t> StoredCopyBlocks(int64_t size);

// Inflates one zlib stream, stopping when size bytes have been produced or
// the stream ends. Memory grows with the bytes actually produced, never to a
// claimed size up front. nullopt for damaged or truncated data.
std::optional<std::vector<uint8_t>> InflateCapped(std::span<const uint8_t> stream, int64_t size);
// The inverse, for the writer and tests (zlib format, best compression).
std::vector<uint8_t> DeflateBytes(std::span<const uint8_t> data);

// The most bytes an item of a kind may declare in the player: a picture
// file bigger than the largest picture's pixels is no picture it could show;
// movies and music have no fixed limit.
int64_t MaxItemSize(ItemKind kind);
int64_t MaxPictureFileSize();

// $XDG_DATA_HOME/glimmerbox ($HOME/.local/share/glimmerbox when unset),
// without a trailing '/'; created when missing. Throws std::runtime_error
// when the user's data folder is refused (see UserBaseFolder).
std::string WindowsFolder();

// Fixed temporary file names.
inline constexpr std::string_view kItemPrefix = "SSIMG";        // + ImageEntry.Ext
inline constexpr std::string_view kWallpaperPrefix = "SSWIMG";  // + ImageEntry.Ext
inline constexpr std::string_view kBackgroundPrefix = "SSBG";   // + BackgroundExt
inline constexpr std::string_view kMusicPrefix = "SSSND";       // + MusicEntry.Ext
inline constexpr std::string_view kPreviewTempName = "SSIMG.BMP";
inline constexpr std::string_view kBannerTempName = "SSIMGkk.BMP";
inline constexpr std::string_view kDataTempName = "SSDATA.DAT";
// ".bmp", ".png" or ".gif" for MaskEntry.Format 0, 1, other.
std::string MaskExt(uint8_t format);
// "SSMASK" + MaskExt(format).
std::string MaskTempName(uint8_t format);

// False for an extension containing '/', '\' or "..".
bool IsSafeExt(std::string_view ext);
// True for an extension of A-Z a-z 0-9 '.' '_' '-' only, without "..": one
// that can name a file anywhere and be printed as it is.
bool IsPlainExt(std::string_view ext);
// TempFolder() + prefix + ext; nullopt when ext is refused.
std::optional<std::string> TempFilePath(std::string_view prefix, std::string_view ext);

// Extraction by caller, positions as the tables give them, each capped by
// MaxItemSize of its kind. Each returns the destination path of a complete
// file, or nullopt when the index is out of range, the extension is refused
// or the copy failed (no file is left then).
// Item i as "SSIMG" + Ext (prefix kWallpaperPrefix for the wallpaper source).
std::optional<std::string> ExtractImageItem(const std::string& exePath, const Package& pkg, int index,
                                            std::string_view prefix = kItemPrefix);
std::optional<std::string> ExtractMask(const std::string& exePath, const Package& pkg, int index);
std::optional<std::string> ExtractMusic(const std::string& exePath, const Package& pkg, int index);
// The background picture into "SSBG" + BackgroundExt; nullopt when the
// package has none (BackgroundCompressedSize 0). Throws BrokenPackage when it
// cannot be extracted, as that fails the package reading.
std::optional<std::string> ExtractBackgroundPicture(const std::string& exePath, const Package& pkg);
// The preview picture into "SSIMG.BMP": reads trailer and mark itself into
// pkg; nullopt for a wrong mark or an empty section. Errors other than those
// reach the caller (PackageOpenError, BrokenPackage for a file too short).
std::optional<std::string> ExtractPreviewPicture(const std::string& exePath, Package& pkg);
// The banner picture into "SSIMGkk.BMP"; nullopt when there is none or on
// any error.
std::optional<std::string> ExtractBannerPicture(const std::string& exePath, const Package& pkg) noexcept;

}  // namespace glimmer
