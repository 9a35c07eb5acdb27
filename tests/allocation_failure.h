// Test support: makes one allocation through the global operator new fail with
// std::bad_alloc, so that a test can reach the paths where memory runs out in code that
// allocates through the standard library (the memory pool has a failure switch of its own).
// The setting belongs to the calling thread.
#pragma once

// The allocation after the next `count` ones throws std::bad_alloc (once); a negative count
// turns the failure off.
void failAllocationAfter(long count);
// True while the failure set up is still to come (fewer allocations were made since).
bool allocationFailurePending();
