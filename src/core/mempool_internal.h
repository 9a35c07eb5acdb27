// Library-internal control of the memory pool: creation and destruction by the lifecycle,
// and a switch that lets tests make a chosen request fail.
#pragma once

bool qzbMemPoolCreate();
void qzbMemPoolDestroy();

// Makes the n-th getBytes request from now fail (n >= 1); 0 turns the switch off.
void qzbMemPoolFailRequest(int n);

// Blocks handed out and not yet given back (pooled and heap), for leak checks in tests.
long qzbMemPoolBlocksInUse();

// The smallest block the pool hands out: any request, even of one byte, may read and write
// this many bytes from its start.
inline constexpr unsigned int qzbMemPoolSmallestBlock = 16;
// The block of every request above the smallest block, up to this size.
inline constexpr unsigned int qzbMemPoolSecondBlock = 64;
