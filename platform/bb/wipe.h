// Wiping memory that held a secret, for every component (the terminal reader of the system
// services as well as the string services' secret buffers).
#pragma once

#include <cstddef>

// Overwrites `size` bytes at `data` with zeros in a way the compiler keeps.
void np_wipe(void* data, std::size_t size);
