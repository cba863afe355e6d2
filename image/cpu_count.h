// How many CPUs this process may run on: what its affinity mask allows (as
// `taskset` or a container's cpuset sets it), which std::thread's
// hardware_concurrency does not heed.
#pragma once

namespace vesk {

// At least 1.
unsigned UsableCpuCount();

}  // namespace vesk
