/*
 * Finds, reads and edits the programs value of an xscreensaver settings text held in memory; no
 * disk access happens here. Each public call splits the text into lines, lets FindBlock locate the
 * value by its trailing backslashes, works on that line range and joins the lines again. Matching
 * goes through ProgramOf, which reduces an entry to its unquoted command word, so a path quoted by
 * ShellWord compares equal to the plain path. The edits must keep one rule: lines inside the value
 * end in a backslash, and its last line does not.
 */
#include "ProgramsList.h"

#include <cctype>
#include <vector>

namespace glimmer::tool {

namespace {

struct Line {
  std::string Text;  // without its newline
  bool Newline = true;
};

// Newline is false only for a final line without a line feed. "a\nb" gives {"a", true}, {"b",
// false}, while "a\n" gives just {"a", true}, with no empty line after it. JoinLines therefore
// restores the text byte for byte.
std::vector<Line> SplitLines(const std::string& file) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < file.size()) {
    const size_t end = file.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back({file.substr(start), false});
      break;
    }
    lines.push_back({file.substr(start, end - start), true});
    start = end + 1;
  }
  return lines;
}

std::string JoinLines(const std::vector<Line>& lines) {
  std::string out;
  for (const Line& l : lines) {
    out += l.Text;
    if (l.Newline) out += '\n';
  }
  return out;
}

// Works because SplitLines has removed the line feed, which leaves the continuation backslash as
// the last character.
bool Continues(const std::string& text) { return !text.empty() && text.back() == '\\'; }

size_t SkipBlanks(const std::string& s, size_t i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return i;
}

// The resource a line starts, or "" ("programs", "*programs",
// "XScreenSaver.programs" all count).
std::string ResourceOf(const std::string& text) {
  const size_t i = SkipBlanks(text, 0);
  const size_t colon = text.find(':', i);
  if (colon == std::string::npos) return {};
  const std::string name = text.substr(i, colon - i);
  const std::string tail = "programs";
  // Only the end of the name is compared here; the head check below then turns away names such as
  // "myprograms".
  if (name.size() < tail.size() || name.compare(name.size() - tail.size(), tail.size(), tail) != 0) return {};
  const std::string head = name.substr(0, name.size() - tail.size());
  if (head.empty() || head == "*" || head == "XScreenSaver." || head == "XScreenSaver*") return name;
  return {};
}

// [first, last] line indexes of the programs block, or nullopt.
std::optional<std::pair<size_t, size_t>> FindBlock(const std::vector<Line>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& text = lines[i].Text;
    const size_t start = SkipBlanks(text, 0);
    if (start < text.size() && (text[start] == '!' || text[start] == '#')) continue;  // a comment
    if (ResourceOf(lines[i].Text).empty()) continue;
    // A block is at least its header line. It grows while the current last line continues, and
    // stops at the end of the text even if that line still ends in a backslash.
    size_t last = i;
    while (Continues(lines[last].Text) && last + 1 < lines.size()) ++last;
    return std::make_pair(i, last);
  }
  return std::nullopt;
}

// The first command word of one entry's text (the part of a line after any
// resource name), unquoted; "" when there is none.
std::string ProgramOf(const std::string& entry) {
  // Example: - GL: "My Box" '/opt/my box/run' -root. The steps skip the dash that marks a disabled
  // entry, the visual and the label, and the word becomes /opt/my box/run.
  size_t i = SkipBlanks(entry, 0);
  if (i < entry.size() && entry[i] == '-') i = SkipBlanks(entry, i + 1);
  // A visual ("GL:", "default-n:") comes before the label and command.
  size_t j = i;
  while (j < entry.size() && (std::isalnum(static_cast<unsigned char>(entry[j])) || entry[j] == '-')) ++j;
  // Without a colon straight after the word, i stays put: in "glbox -root" the scan stops at the
  // space, so glbox is still read as the command.
  if (j > i && j < entry.size() && entry[j] == ':') i = SkipBlanks(entry, j + 1);
  if (i < entry.size() && entry[i] == '"') {
    const size_t close = entry.find('"', i + 1);
    if (close == std::string::npos) return {};
    i = SkipBlanks(entry, close + 1);
  }
  std::string word;
  while (i < entry.size()) {
    const char c = entry[i];
    if (c == ' ' || c == '\t') break;
    // Must come before the general backslash case below, which would turn a command directly
    // followed by the escaped newline, glbox\n, into "glboxn".
    if (c == '\\' && i + 1 < entry.size() && entry[i + 1] == 'n') break;  // the escaped newline
    if (c == '\'') {
      const size_t close = entry.find('\'', i + 1);
      if (close == std::string::npos) return {};
      // Quoted and unquoted pieces join into one word, as in sh: 'it'\''s' is read as it, then an
      // escaped quote, then s, giving it's. This undoes what ShellWord writes.
      word += entry.substr(i + 1, close - i - 1);
      i = close + 1;
      continue;
    }
    if (c == '\\' && i + 1 < entry.size()) {
      word += entry[i + 1];
      i += 2;
      continue;
    }
    word += c;
    ++i;
  }
  return word;
}

// The entry part of a block line: after the resource name on the first.
std::string EntryText(const std::string& text, bool first) {
  // Only the header carries a resource name. On later lines a colon belongs to the entry, for
  // example after a visual, and must stay.
  if (!first) return text;
  // FindBlock accepts a header only if it has a colon, so the search succeeds for the lines passed
  // here.
  const size_t colon = text.find(':');
  return text.substr(colon + 1);
}

bool LineRuns(const std::string& text, bool first, const std::string& program) {
  return ProgramOf(EntryText(text, first)) == program;
}

}  // namespace

// The result ends in the escaped newline plus a continuation backslash; AddProgram removes that
// backslash when the entry closes the value. Line breaks are dropped from the label too, since one
// would split the entry over two lines.
std::string ProgramLine(const std::string& label, const std::string& command) {
  std::string clean;
  for (char c : label)
    if (c != '"' && c != '\\' && c != '\n' && c != '\r') clean += c;
  std::string line = "\t\t\t\t";
  if (!clean.empty()) line += "\"" + clean + "\"  ";
  return line + command + "\t\t\t    \\n\\";
}

std::string ShellWord(const std::string& path) {
  // An empty path counts as unsafe and becomes '', so it still stands as a word on the command
  // line.
  bool safe = !path.empty();
  for (char c : path)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' || c == '-' || c == '+' ||
          c == ',' || c == '='))
      safe = false;
  if (safe) return path;
  std::string out = "'";
  // A single quote cannot occur inside single quotes, so it closes the string, adds an escaped
  // quote and reopens it: it's becomes 'it'\''s'.
  for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool HasProgram(const std::string& file, const std::string& program) {
  const std::vector<Line> lines = SplitLines(file);
  const auto block = FindBlock(lines);
  if (!block) return false;
  // The header is tested as well, because a one-line value such as "programs: glbox -root" holds
  // its entry there.
  for (size_t i = block->first; i <= block->second; ++i)
    if (LineRuns(lines[i].Text, i == block->first, program)) return true;
  return false;
}

std::string AddProgram(const std::string& file, const std::string& line, const std::string& resource) {
  std::vector<Line> lines = SplitLines(file);
  const auto block = FindBlock(lines);
  if (!block) {
    // An unterminated last line would otherwise run into the new header.
    if (!lines.empty()) lines.back().Newline = true;
    lines.push_back({resource + ":\t\t\t\t\t\t\t\t      \\", true});
    std::string last = line;
    if (Continues(last)) last.pop_back();  // the only entry ends the value
    lines.push_back({last, true});
    return JoinLines(lines);
  }
  Line& header = lines[block->first];
  if (!Continues(header.Text)) {
    // A one-line value: it becomes the first of several.
    const std::string value = EntryText(header.Text, true);
    const bool empty = SkipBlanks(value, 0) == value.size();
    // The old value stays on the header line, now followed by an escaped newline and a
    // continuation, and the new entry below closes the value. A blank value gets only the
    // continuation.
    header.Text += empty ? "\t\\" : " \\n\\";
    std::string last = line;
    if (Continues(last)) last.pop_back();
    // The insertion may move the vector's storage, so the header reference must not be used after
    // it.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(block->first) + 1, {last, true});
    return JoinLines(lines);
  }
  // The header already continues, so the new entry keeps its own backslash to lead on to the
  // entries after it.
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(block->first) + 1, {line, true});
  return JoinLines(lines);
}

std::optional<std::string> RemoveProgram(const std::string& file, const std::string& program) {
  std::vector<Line> lines = SplitLines(file);
  const auto block = FindBlock(lines);
  if (!block) return std::nullopt;
  bool removed = false;
  size_t last = block->second;
  for (size_t i = block->second + 1; i-- > block->first + 1;) {
    if (!LineRuns(lines[i].Text, false, program)) continue;
    if (i == last) {
      // The value's last line: the one before it now ends the value.
      std::string& before = lines[i - 1].Text;
      // Only the final backslash goes; the escaped newline before it stays. Left in place, it
      // would pull the next line of the file into the value.
      if (Continues(before)) before.pop_back();
    }
    --last;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    removed = true;
  }
  if (!removed) return std::nullopt;
  return JoinLines(lines);
}

std::string ProgramsFromDefaults(const std::string& appDefaults) {
  const std::vector<Line> lines = SplitLines(appDefaults);
  const auto block = FindBlock(lines);
  if (!block) return {};
  std::vector<Line> out(lines.begin() + static_cast<std::ptrdiff_t>(block->first),
                        lines.begin() + static_cast<std::ptrdiff_t>(block->second) + 1);
  std::string& header = out.front().Text;
  // Replaces whatever precedes the colon, so "*programs:" becomes "programs:" and the rest of the
  // header is kept.
  header = "programs" + header.substr(header.find(':'));
  // The block may end on an unterminated last line; the returned text still ends in a line feed.
  out.back().Newline = true;
  return JoinLines(out);
}

}  // namespace glimmer::tool
