// Background work (preparing the next slide) runs at a lower priority than
// the threads that draw frames on a schedule, so that on a machine with few
// cores a frame is never late because a decode took its core.
#pragma once

namespace glimmer {

// The nice value background threads run at: well below the drawing threads
// inside the process, yet not starved by other programs' ordinary work.
constexpr int kBackgroundNice = 10;
// The nice value of a thread that should only use time nothing else wants.
constexpr int kIdleNice = 19;

// Lowers the calling thread alone (not the process) to nice (never raises
// it). Returns false where the system refuses or has no per-thread
// priority; the thread then goes on as it was. There is no way back up
// without privileges, so call it only on a thread made for background work.
bool LowerThisThreadPriority(int nice = kBackgroundNice);

// The calling thread's nice value (tests).
int ThisThreadNice();

}  // namespace glimmer
