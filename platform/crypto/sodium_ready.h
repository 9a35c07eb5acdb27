// libsodium's one-time start.
#pragma once

// Starts libsodium once per process (safe from any thread); false when it cannot start.
bool np_sodium_ready();
