/*
 * Converts the package's fixed-size records between bytes and structs, reads and writes their two
 * kinds of text field, and maps extensions and text indices to kinds and names. Each Visit
 * template lists a record's fields with their byte offsets and is instantiated once with Reader
 * and once with Writer; Decode and Encode set up that object over the bytes and run the visit.
 * Values are carried over as they are, without range checks, so negative counts or sizes reach the
 * caller.
 */
#include "package/PackageFormat.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "gfx/ByteOrder.h"

namespace glimmer {
namespace {

// One field list per record drives both directions, so decoding and
// encoding cannot drift apart.
struct Reader {
  // Start of the record. Offsets are not checked against its length, so each field list has to
  // stay within the size its Decode function takes.
  const uint8_t* p;
  void I32(size_t off, int32_t& v) { v = le::I32(p + off); }
  void U32(size_t off, uint32_t& v) { v = le::U32(p + off); }
  void U8(size_t off, uint8_t& v) { v = p[off]; }
  template <size_t N>
  void Bytes(size_t off, std::array<uint8_t, N>& v) {
    // N comes from the field's own array, so the copied length follows the struct: the 5 bytes of
    // BackgroundExt at 108 end where Reserved113 begins.
    std::memcpy(v.data(), p + off, N);
  }
};

// Mirrors Reader method for method, since the same Visit templates must compile with both. Values
// are taken by const reference because Encode visits a const record.
struct Writer {
  uint8_t* p;
  void I32(size_t off, const int32_t& v) { le::PutI32(p + off, v); }
  void U32(size_t off, const uint32_t& v) { le::PutU32(p + off, v); }
  void U8(size_t off, const uint8_t& v) { p[off] = v; }
  template <size_t N>
  void Bytes(size_t off, const std::array<uint8_t, N>& v) {
    std::memcpy(p + off, v.data(), N);
  }
};

template <class IO, class T>
void VisitTrailer(IO& io, T& t) {
  // Offsets are written out, so the compiler's own padding of the struct plays no part. The list
  // must cover every byte, reserved ones too: a gap would be lost on decoding and encoded as zero.
  // The last field takes 51 bytes from 113 and ends at 164, kTrailerSize.
  io.I32(0, t.PackageSize);
  io.I32(4, t.Reserved4);
  io.I32(8, t.ImageCount);
  io.I32(12, t.MusicCount);
  io.I32(16, t.MaskCount);
  io.I32(20, t.Seconds);
  io.I32(24, t.DisplayOrder);
  io.I32(28, t.ImageSectionSize);
  io.I32(32, t.BackgroundCompressedSize);
  io.I32(36, t.BackgroundSize);
  io.I32(40, t.MaskSectionSize);
  io.I32(44, t.PreviewSize);
  io.I32(48, t.MusicSectionSize);
  io.I32(52, t.Reserved52);
  io.I32(56, t.BannerSize);
  io.I32(60, t.FlashControlSize);
  io.U32(64, t.BackgroundColor1);
  io.U32(68, t.BackgroundColor2);
  io.I32(72, t.GradientStyle);
  io.I32(76, t.BackgroundPictureMode);
  io.U8(80, t.RandomColors);
  io.U8(81, t.RandomGradient);
  io.U8(82, t.RenewBackground);
  io.U8(83, t.Reserved83);
  io.I32(84, t.Stretch);
  io.U8(88, t.Loop);
  io.U8(89, t.Mute);
  io.U8(90, t.ShuffleMelody);
  io.U8(91, t.DesktopStart);
  io.U8(92, t.FirstItemOnce);
  io.U8(93, t.PlayOneRandom);
  io.U8(94, t.ExitMouseMove);
  io.U8(95, t.ExitMouseButton);
  io.U8(96, t.ExitKeyboard);
  io.U8(97, t.ExitESC);
  io.U8(98, t.HideGeneralTab);
  io.U8(99, t.HidePositionTab);
  io.U8(100, t.HideEffectsTab);
  io.U8(101, t.HideSoundTab);
  io.U8(102, t.HideBehaviorTab);
  io.U8(103, t.Reserved103);
  io.I32(104, t.EffectSpeed);
  io.Bytes(108, t.BackgroundExt.Bytes);
  io.Bytes(113, t.Reserved113);
}

template <class IO, class T>
void VisitImageEntry(IO& io, T& e) {
  // The text fields take 252 bytes each: TextFont runs from 36 to 288 and Text from 296 to 548.
  // Filter at 572 closes the record at 576.
  io.I32(0, e.Start);
  io.I32(4, e.Size);
  io.I32(8, e.CompressedSize);
  io.Bytes(12, e.Ext.Bytes);
  io.Bytes(17, e.Padding17);
  io.I32(20, e.TextPosition);
  io.U32(24, e.TextColor);
  io.I32(28, e.TextMargin);
  io.U32(32, e.TextBackColor);
  io.Bytes(36, e.TextFont.Bytes);
  io.I32(288, e.TextStyle);
  io.I32(292, e.TextSize);
  io.Bytes(296, e.Text.Bytes);
  io.I32(548, e.TextTransparent);
  io.I32(552, e.TextMultiLine);
  io.I32(556, e.TextShadow);
  io.I32(560, e.Duration);
  io.I32(564, e.ItemStretch);
  io.I32(568, e.MaskIndex);
  io.I32(572, e.Filter);
}

template <class IO, class T>
void VisitMaskEntry(IO& io, T& e) {
  // Three padding bytes after Format fill the record up to 16.
  io.I32(0, e.Start);
  io.I32(4, e.Size);
  io.I32(8, e.CompressedSize);
  io.U8(12, e.Format);
  io.Bytes(13, e.Padding13);
}

template <class IO, class T>
void VisitMusicEntry(IO& io, T& e) {
  // The reserved 559 bytes from 17 on bring the record to 576, the same size as an image entry.
  io.I32(0, e.Start);
  io.I32(4, e.Size);
  io.I32(8, e.CompressedSize);
  io.Bytes(12, e.Ext.Bytes);
  io.Bytes(17, e.Reserved17);
}

// The byte count is part of the span's type, so a buffer of another fixed size does not compile.
template <class T, size_t N>
T Decode(std::span<const uint8_t, N> bytes, void (*visit)(Reader&, T&)) {
  T value;
  Reader r{bytes.data()};
  visit(r, value);
  return value;
}

template <size_t N, class T>
std::array<uint8_t, N> Encode(const T& value, void (*visit)(Writer&, const T&)) {
  // Zeroed first, so a byte that no field covers would come out as 0 and not as leftover memory. N
  // is named by the caller, while T follows from value.
  std::array<uint8_t, N> out{};
  Writer w{out.data()};
  visit(w, value);
  return out;
}

std::string Upper(std::string_view s) {
  std::string r(s);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char above 127 can have.
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

}  // namespace

std::string ExtField::Text() const {
  // Without a zero byte find returns end(), so all five bytes are taken with no special case.
  // Bytes behind a zero are not part of the text but still count in operator==.
  auto end = std::find(Bytes.begin(), Bytes.end(), uint8_t{0});
  return std::string(Bytes.begin(), end);
}

void ExtField::Set(std::string_view ext) {
  // Checked before anything is changed, so a refused extension leaves the field as it was.
  if (ext.size() > Bytes.size()) throw std::length_error("extension longer than 5 bytes: " + std::string(ext));
  Bytes.fill(0);
  std::memcpy(Bytes.data(), ext.data(), ext.size());
}

std::string ShortString252::Text() const {
  // The cap keeps the read inside the array: one length byte and 251 characters make 252. The
  // length alone decides, so zero bytes within the text are kept.
  size_t n = std::min<size_t>(Bytes[0], kMaxLength);
  return std::string(reinterpret_cast<const char*>(Bytes.data() + 1), n);
}

void ShortString252::Set(std::string_view s) {
  // The limit also makes the cast below exact, as 251 fits in one byte.
  if (s.size() > kMaxLength) throw std::length_error("text longer than 251 bytes");
  Bytes.fill(0);
  Bytes[0] = static_cast<uint8_t>(s.size());
  std::memcpy(Bytes.data() + 1, s.data(), s.size());
}

PackageTrailer DecodeTrailer(std::span<const uint8_t, kTrailerSize> bytes) {
  return Decode<PackageTrailer>(bytes, VisitTrailer<Reader, PackageTrailer>);
}

std::array<uint8_t, kTrailerSize> EncodeTrailer(const PackageTrailer& t) {
  // The record type is const here so that the visited fields bind to Writer's const references;
  // Decode uses the same template with a non-const record.
  return Encode<kTrailerSize>(t, VisitTrailer<Writer, const PackageTrailer>);
}

ImageEntry DecodeImageEntry(std::span<const uint8_t, kImageEntrySize> bytes) {
  return Decode<ImageEntry>(bytes, VisitImageEntry<Reader, ImageEntry>);
}

std::array<uint8_t, kImageEntrySize> EncodeImageEntry(const ImageEntry& e) {
  return Encode<kImageEntrySize>(e, VisitImageEntry<Writer, const ImageEntry>);
}

MaskEntry DecodeMaskEntry(std::span<const uint8_t, kMaskEntrySize> bytes) {
  return Decode<MaskEntry>(bytes, VisitMaskEntry<Reader, MaskEntry>);
}

std::array<uint8_t, kMaskEntrySize> EncodeMaskEntry(const MaskEntry& e) {
  return Encode<kMaskEntrySize>(e, VisitMaskEntry<Writer, const MaskEntry>);
}

MusicEntry DecodeMusicEntry(std::span<const uint8_t, kMusicEntrySize> bytes) {
  return Decode<MusicEntry>(bytes, VisitMusicEntry<Reader, MusicEntry>);
}

std::array<uint8_t, kMusicEntrySize> EncodeMusicEntry(const MusicEntry& e) {
  return Encode<kMusicEntrySize>(e, VisitMusicEntry<Writer, const MusicEntry>);
}

// The dot is part of the comparison: ".mp4" is a video, while "mp4" falls through to Picture, as
// do an empty and an unknown extension. ExtractImageItem picks its size limit by this answer.
ItemKind KindOfExt(std::string_view ext) {
  const std::string u = Upper(ext);
  if (u == ".SWF" || u == ".FLA") return ItemKind::Flash;
  // Besides the Windows formats, the containers of phones, cameras and the web.
  static constexpr std::string_view kVideo[] = {".ASF", ".WMV", ".AVI", ".MPEG", ".MPG", ".MP4",
                                                ".M4V", ".MOV", ".MKV", ".WEBM", ".OGV"};
  if (std::find(std::begin(kVideo), std::end(kVideo), u) != std::end(kVideo)) return ItemKind::Video;
  return ItemKind::Picture;
}

const char* ItemKindName(ItemKind kind) {
  switch (kind) {
    case ItemKind::Flash: return "flash";
    case ItemKind::Video: return "video";
    // Leaves the switch for the return below, which also serves a value outside the enum.
    case ItemKind::Picture: break;
  }
  return "picture";
}

std::string ExtraDataName(int index) {
  switch (index) {
    case kTitleText: return "Title";
    case kAboutTextText: return "AboutText";
    case kWebsiteText: return "Website";
    case kF1linkText: return "F1link";
    case kExitlinkText: return "Exitlink";
    case kBannerlinkText: return "Bannerlink";
    case kEffectText: return "Effect";
    // The number counts from 1, so index 3 gives "Reserved4".
    default: return "Reserved" + std::to_string(index + 1);
  }
}

}  // namespace glimmer
