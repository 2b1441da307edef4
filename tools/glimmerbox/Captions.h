// build --caption: an item's caption made from a pattern with the photo's
// date taken and its names ({date}, {date:FORMAT}, {file}, {folder}).
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace glimmer::tool {

// What a caption can say about one picture file.
struct CaptionFacts {
  std::optional<std::tm> Date;  // taken, else the file's time; none when neither is known
  std::string File;             // the file's name without its extension
  std::string Folder;           // the name of the folder that holds it
};

// Throws std::invalid_argument for an unknown token or an unmatched brace.
void CheckCaptionPattern(const std::string& pattern);
// {date} is the date as YYYY-MM-DD, {date:FORMAT} formatted by strftime
// (month and day names in English), {file} and {folder} the names; "{{" and
// "}}" stand for braces. A token whose fact is missing gives "".
std::string ExpandCaption(const std::string& pattern, const CaptionFacts& facts);
// The facts of a picture file: the EXIF date taken of a JPEG, else the
// file's modification time, in local time.
CaptionFacts FactsOfFile(const std::filesystem::path& file);
// UTF-8 caption as package text: Windows-1252, characters it lacks as '?',
// cut to the 251 bytes an item's caption holds.
std::string CaptionPackageText(const std::string& utf8);

}  // namespace glimmer::tool
