#pragma once

// How much memory a step asked for at once: the test program that links
// AllocationProbe.cpp routes every operator new through a watch of the
// largest single request. A test of a size limit resets it, runs the step
// and checks that nothing near the claimed size was ever asked for.

#include <cstddef>

namespace testprobe {

void ResetLargestAllocation();
// The largest single request made through operator new, on any thread, since
// the last reset.
std::size_t LargestAllocation();

}  // namespace testprobe
