// Editing the `programs:` resource of an xscreensaver settings file (the
// user's ~/.xscreensaver, or the system's app-defaults file where it is
// spelled `*programs:`). The value is one hack per physical line, each
// ending in an escaped newline and a line continuation ("\n\"). Edits touch
// only the lines of the one entry, so every other line stays byte-identical.
#pragma once

#include <optional>
#include <string>

namespace glimmer::tool {

// The line that lists a hack: an optional quoted label, then the command.
// Quotes and backslashes in the label are dropped.
std::string ProgramLine(const std::string& label, const std::string& command);

// A path as one word of an sh command line: as it is when that is safe,
// single-quoted otherwise.
std::string ShellWord(const std::string& path);

// True when an entry of the list runs program (its first command word,
// unquoted, equals program).
bool HasProgram(const std::string& file, const std::string& program);

// The file with line added as the list's first entry; a file without the
// resource gets one at its end. resource: "programs" or "*programs".
std::string AddProgram(const std::string& file, const std::string& line, const std::string& resource);

// The file without the entries that run program; nullopt when none does.
std::optional<std::string> RemoveProgram(const std::string& file, const std::string& program);

// The `*programs:` block of the system's app-defaults text, as the lines of
// a user's settings file (`programs:`); empty when there is none.
std::string ProgramsFromDefaults(const std::string& appDefaults);

}  // namespace glimmer::tool
