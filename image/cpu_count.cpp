#include "vesk/image/cpu_count.h"

#include <sched.h>

#include <algorithm>
#include <thread>

unsigned vesk::UsableCpuCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // A machine of more CPUs than the set holds answers EINVAL: then all of
    // them, as the standard library counts them.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
    return std::max(std::thread::hardware_concurrency(), 1u);
}
