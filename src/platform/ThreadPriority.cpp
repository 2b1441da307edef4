#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace glimmer {

namespace {

// On Linux a thread is a task of its own: PRIO_PROCESS with its id reaches
// only that thread.
id_t ThisTask() { return static_cast<id_t>(syscall(SYS_gettid)); }

}  // namespace

bool LowerThisThreadPriority(int nice) {
  const id_t task = ThisTask();
  errno = 0;
  const int now = getpriority(PRIO_PROCESS, task);
  if (now == -1 && errno != 0) return false;
  if (now >= nice) return true;  // already as low, or lower
  return setpriority(PRIO_PROCESS, task, nice) == 0;
}

int ThisThreadNice() {
  errno = 0;
  const int now = getpriority(PRIO_PROCESS, ThisTask());
  return now == -1 && errno != 0 ? 0 : now;
}

}  // namespace glimmer
