// UserFolders: where this user's own files go (XDG base folders), found
// without trusting a folder that other users could prepare.
#pragma once

#include <optional>
#include <string>

namespace glimmer {

// $HOME when it is an absolute path, else the home folder of the password
// database's entry for this user; nullopt when neither is known.
std::optional<std::string> HomeFolder();

// $<variable> when it is an absolute path, else HomeFolder()/<homeRelative>.
// Throws std::runtime_error when no home is known, or when the folder (or,
// while it is missing, its nearest existing ancestor) is writable by every
// user or owned by someone other than this user or root: another user could
// have prepared what would be created there.
std::string UserBaseFolder(const char* variable, const char* homeRelative);

}  // namespace glimmer
