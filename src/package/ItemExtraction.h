// Item extraction: copies one item of the saver file (stored bytes or one
// zlib stream) into a file of a fixed name in the private temporary folder,
// where decoders and the media player open it by name.
//
// The temporary folder is private to the process (created with mkdtemp
// under $TMPDIR, mode 0700) and removed when the process exits normally.
// Extensions from the package that contain '/', '\' or ".." are refused:
// such an item is not extracted at all.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "package/PackageReader.h"

namespace glimmer {

// Stored data is copied in blocks of this size.
inline constexpr int64_t kExtractBlockSize = 524288;

// Copies Size bytes at Position (stored), or inflates the zlib stream of
// CompressedSize bytes at Position, keeping at most Size bytes (compressed).
// Failures are silent apart from the trace; the return value says whether
// the copy completed, for callers that report (the tool). A damaged or
// truncated stream leaves no new destination file; a failed stored copy
// leaves the whole blocks copied before the failure.
bool ExtractItem(const std::string& sourceFile, const std::string& destFile, bool compressed, int64_t size,
                 int64_t compressedSize, int64_t position);

// The block sizes a stored copy of size bytes is made of.
std::vector<int64_t> StoredCopyBlocks(int64_t size);

// Inflates one zlib stream, stopping when size bytes have been produced or
// the stream ends. Memory grows with the bytes actually produced, never to a
// claimed size up front. nullopt for damaged or truncated data.
std::optional<std::vector<uint8_t>> InflateCapped(std::span<const uint8_t> stream, int64_t size);
// The inverse, for the writer and tests (zlib format, best compression).
std::vector<uint8_t> DeflateBytes(std::span<const uint8_t> data);

// The private temporary folder, with its trailing '/'. Created on first use;
// throws std::system_error when it cannot be created.
std::string TempFolder();
// Removes the temporary folder and its files now (it is recreated on the
// next TempFolder call). Also runs at normal exit.
void RemoveTempFolder();
// $XDG_DATA_HOME/glimmerbox ($HOME/.local/share/glimmerbox when unset),
// without a trailing '/'; created when missing.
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
// TempFolder() + prefix + ext; nullopt when ext is refused.
std::optional<std::string> TempFilePath(std::string_view prefix, std::string_view ext);

// Extraction by caller, positions as the tables give them. Each returns the
// destination path (after a silent failure the file may be missing or
// short, which its decoder then finds), or nullopt when the index is out of
// range or the extension is refused.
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
