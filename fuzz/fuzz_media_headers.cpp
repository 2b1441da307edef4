// Feeds arbitrary bytes to the readers of outside files that the player
// parses without running them: a Flash control's PE export table and a Flash
// movie's header (plain, zlib or LZMA). Damaged input may only raise
// PeFormatError or SwfError.
#include <cstddef>
#include <cstdint>
#include <span>

#include "media/SwfHeader.h"
#include "package/PeExports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  try {
    glimmer::PeExportNames(bytes);
  } catch (const glimmer::PeFormatError&) {
  }
  try {
    const glimmer::SwfMovie movie = glimmer::ParseSwfMovie(bytes);
    if (movie.Width < 0 || movie.Height < 0 || movie.FrameCount < 0) __builtin_trap();
  } catch (const glimmer::SwfError&) {
  }
  return 0;
}
