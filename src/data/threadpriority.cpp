#include "threadpriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kovrano {

namespace {
// The kernel's I/O priority classes (linux/ioprio.h): the ordinary, best-effort class at its
// lowest level, not the idle class, so that the work still ends on a disk that is never idle.
constexpr int kWhoThread = 1; // IOPRIO_WHO_PROCESS, which names a thread by its id
constexpr int kClassShift = 13;
constexpr int kBestEffort = 2;
constexpr int kLowestLevel = 7;
} // namespace

void lowerThreadPriority()
{
    // On Linux a "process" priority given a thread's id is that thread's alone.
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, thread, 19);
    ::syscall(SYS_ioprio_set, kWhoThread, int(thread), (kBestEffort << kClassShift) | kLowestLevel);
}

} // namespace kovrano
