// A reading thread that reads a file forward in blocks, a few blocks ahead
// of the caller, into slots of its own. Each slot has room before its block
// for bytes the caller keeps from the block before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

struct ReadAhead;

// Starts reading at offset; nullptr when no thread or buffer could be had
// (the caller then reads itself).
ReadAhead *ReadAheadStart(int fd, int64_t offset, size_t block, size_t room);
// Ends the thread (after the read in flight) and frees every slot.
void ReadAheadStop(ReadAhead *a);
// The next block in file order, waiting for it: the slot (its block starts
// room bytes in), the bytes read (0 at the end of the file, -1 on an error)
// and the offset they came from. The slot stays the caller's until given back.
uint8_t *ReadAheadTake(ReadAhead *a, ssize_t *got, int64_t *offset);
void ReadAheadGive(ReadAhead *a, uint8_t *slot);
// Drops what was read ahead and goes on from offset.
void ReadAheadSeek(ReadAhead *a, int64_t offset);
