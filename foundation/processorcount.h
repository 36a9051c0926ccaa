#pragma once

// The processors this process may run on: the CPU affinity mask's count (what `taskset`, a container's
// cpuset or a CI runner limits it to), never less than one. QThread::idealThreadCount() counts every
// processor of the machine, and pools sized by it oversubscribe a process limited to fewer.
int usableProcessorCount();
