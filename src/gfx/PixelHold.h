// PixelHold: pixel memory that the window system may still read after it
// has shown it. A Wayland compositor keeps a wl_shm buffer until another
// replaces it and it has said so with a release: a replaced buffer must not
// be drawn into before then. The presenter marks a block held while the
// window system has it; whoever draws into a screen buffer waits for the
// let-go of a replaced one. The buffer a surface shows now is held too, but
// not waited for: nothing may replace it while the caller waits, and a
// publication of part of the screen draws into it as it stands.
#pragma once

#include <chrono>

namespace glimmer {

// Main thread (the presenter). base now shows on a surface, held until its
// let-go; Replaced: another buffer has taken its place on the surface.
void HoldPixels(const void* base);
void ReplacedPixels(const void* base);
void LetGoPixels(const void* base);

// Any thread: waits until the memory at base is not held as a replaced
// buffer, at most timeout (a window system that never lets go, or a main
// thread that is itself waiting, cannot stall the caller for ever). True
// when it may be drawn into.
bool WaitPixelsFree(const void* base, std::chrono::milliseconds timeout);

}  // namespace glimmer
