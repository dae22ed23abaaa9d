// Buffers of a picture's size (frame stores, the frame buffer): a fresh
// process pays a page fault for every 4 KiB it touches, about 2.5 us each,
// thousands per HD frame. Buffers of 2 MiB and more are mapped at a 2 MiB
// boundary and marked for huge pages, so that each 2 MiB costs one fault.
#pragma once

#include <cstddef>

// At least 64-byte aligned, contents undefined; null when there is no memory.
void *LargeBufferAlloc(size_t bytes);
// The same, all zero. From 64 KiB on the pages come zeroed from the kernel
// and each costs its fault only when first touched (a decoder's buffer
// that a stream fills only in part costs only that part).
void *ZeroedBufferAlloc(size_t bytes);
// Frees what LargeBufferAlloc gave (null does nothing).
void LargeBufferFree(void *p);
