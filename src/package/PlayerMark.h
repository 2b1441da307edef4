// The player's mark: a record every glimmerbox-player binary carries
// (src/app/PlayerMark.cpp), so that the tool copies only a Glimmerbox player
// as a saver's program, whatever the file is called.
#pragma once

#include <string>
#include <string_view>

namespace glimmer {

// The record as the player's binary holds it.
inline constexpr char kPlayerMarkRecord[] = "\x7fGLIMMERBOX-PLAYER-MARK\x7f" "1";
inline constexpr size_t kPlayerMarkSize = sizeof kPlayerMarkRecord - 1;

// The mark built at run time: a program that only searches for the mark
// (the tool) must not carry it as one piece, or it would pass for a player.
std::string PlayerMark();

// True when path is a regular ELF file that carries the mark. Never blocks
// on a FIFO or device.
bool CarriesPlayerMark(const std::string& path);

}  // namespace glimmer
