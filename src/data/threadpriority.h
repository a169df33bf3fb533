#pragma once
// Work that nobody waits for at the counter (a backup taken by itself) runs on a thread that
// gives way to the rest of the machine: whenever the bill screen and that thread both want the
// processor, the bill screen has it; a disk scheduler that weighs priorities serves the bill
// screen's commits first too.

namespace kovrano {

// Lowers the calling thread's processor priority to the lowest (nice 19) and its disk priority to
// the lowest of the ordinary class, for the rest of the thread's life; the other threads of the
// program keep theirs. A thread may not raise its priority again, so this is only for a thread
// that does nothing else.
void lowerThreadPriority();

} // namespace kovrano
