/*
 * Builds the caption text of an item from a pattern. One parser walks the pattern and hands
 * literal text and tokens to two callbacks, so checking a pattern and expanding it accept the same
 * syntax. The expansion fills the tokens from facts that are gathered separately from the picture
 * file. Its result is still UTF-8; recoding and cutting to the stored length is a separate last
 * step.
 */
#include "Captions.h"

#include <sys/stat.h>

#include <stdexcept>

#include "gfx/Exif.h"
#include "gfx/ImageCodec.h"
#include "gfx/Orientation.h"
#include "package/PackageFormat.h"
#include "package/Windows1252.h"

namespace glimmer::tool {
namespace {
namespace fs = std::filesystem;

constexpr const char* kDefaultDateFormat = "%Y-%m-%d";

// Calls token(name, format) for each token and text(chars) for the rest;
// throws on a malformed pattern.
template <typename OnText, typename OnToken>
void ParsePattern(const std::string& pattern, OnText text, OnToken token) {
  for (size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    // Doubled braces are tested before tokens, so "{{" cannot open one: "{{{file}}}" gives "{",
    // the file token, then "}".
    if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
      text(std::string(1, c));
      i += 2;
    } else if (c == '}') {
      throw std::invalid_argument("--caption: '}' without '{' (write '}}' for a brace)");
    } else if (c == '{') {
      // A token ends at the first '}', so a date format cannot contain a brace.
      const size_t end = pattern.find('}', i);
      if (end == std::string::npos) throw std::invalid_argument("--caption: '{' without '}' (write '{{' for a brace)");
      const std::string inner = pattern.substr(i + 1, end - i - 1);
      const size_t colon = inner.find(':');
      const std::string name = inner.substr(0, colon);
      // Only the date takes a format: "{file:x}" is refused. The split is at the first colon, so
      // "{date:%H:%M}" keeps "%H:%M" whole.
      const bool known = name == "date" || ((name == "file" || name == "folder") && colon == std::string::npos);
      if (!known)
        throw std::invalid_argument("--caption: unknown token {" + inner + "}; use {date}, {date:FORMAT}, {file} or {folder}");
      token(name, colon == std::string::npos ? std::string(kDefaultDateFormat) : inner.substr(colon + 1));
      i = end + 1;
    } else {
      const size_t next = pattern.find_first_of("{}", i);
      text(pattern.substr(i, next - i));
      i = next == std::string::npos ? pattern.size() : next;
    }
  }
}

std::string FormatDate(const std::tm& date, const std::string& format) {
  if (format.empty()) return "";
  char buffer[256];
  // strftime's 0 is both "too long" and "empty"; either leaves no text.
  const size_t n = std::strftime(buffer, sizeof buffer, format.c_str(), &date);
  return std::string(buffer, n);
}

// Judges by the lead byte alone. A stray continuation byte counts as 1, so a caller's loop still
// moves on through malformed text.
size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

void CheckCaptionPattern(const std::string& pattern) {
  // The callbacks do nothing; only the parser's exceptions matter here.
  ParsePattern(pattern, [](const std::string&) {}, [](const std::string&, const std::string&) {});
}

std::string ExpandCaption(const std::string& pattern, const CaptionFacts& facts) {
  std::string out;
  ParsePattern(
      pattern, [&](const std::string& t) { out += t; },
      [&](const std::string& name, const std::string& format) {
        if (name == "file") out += facts.File;
        else if (name == "folder") out += facts.Folder;
        else if (facts.Date) out += FormatDate(*facts.Date, format);
      });
  return out;
}

CaptionFacts FactsOfFile(const fs::path& file) {
  CaptionFacts f;
  f.File = file.stem().string();
  f.Folder = file.parent_path().filename().string();
  // The EXIF segment comes before the scan, well inside the file's head.
  constexpr size_t kHeadBytes = 256 * 1024;
  // An exception while reading or parsing leaves Date empty, which lets the modification time
  // below take over.
  try {
    f.Date = ExifDateTaken(JpegExifPayload(ReadFileBytes(file.string(), kHeadBytes)));
  } catch (const std::exception&) {
  }
  struct stat st{};
  if (!f.Date && ::stat(file.c_str(), &st) == 0) {
    std::tm local{};
    if (localtime_r(&st.st_mtime, &local) != nullptr) f.Date = local;
  }
  return f;
}

std::string CaptionPackageText(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    // The minimum keeps a sequence cut off at the end of the text from reaching past it.
    const size_t n = std::min(Utf8Length(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
    const std::optional<std::string> c = Utf8ToWindows1252(utf8.substr(i, n));
    const std::string piece = c ? *c : "?";
    // The limit counts output bytes, not input bytes: "é" is two bytes of UTF-8 but one here.
    // Stopping before the append keeps the result within the limit.
    if (out.size() + piece.size() > ShortString252::kMaxLength) break;
    out += piece;
    i += n;
  }
  return out;
}

}  // namespace glimmer::tool
