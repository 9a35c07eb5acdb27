// Library-internal control of the memory pool: creation and destruction by the lifecycle,
// and a switch that lets tests make a chosen request fail.
#pragma once

bool qzbMemPoolCreate();
void qzbMemPoolDestroy();

// Makes the n-th getBytes request from now fail (n >= 1); 0 turns the switch off.
void qzbMemPoolFailRequest(int n);

// Blocks handed out and not yet given back (pooled and heap), for leak checks in tests.
long qzbMemPoolBlocksInUse();
