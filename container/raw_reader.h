// Block reads from a file descriptor with a small look-ahead.
#pragma once

#include <cstddef>
#include <cstdint>

struct RawReader {
    int fd;
    uint8_t *buf;
    size_t cap;
    size_t pos;     // first valid byte
    size_t end;     // one past the last valid byte
    int64_t base;   // file offset of buf[0]
    int state;      // 0 reading, 1 end of file, -1 read error
    // Called before the buffered bytes move or are read over (a caller
    // that holds pointers into them, as an output writing them in place).
    void (*moving)(void *cookie);
    void *movingCookie;
};

// Starts at the descriptor's current position. Returns false when no
// buffer could be allocated.
bool RawOpen(RawReader *r, int fd, size_t cap);
// RawOpen again on a reader that may be open: a buffer of the same size is
// kept (its bytes dropped), so that a reader restarted often allocates once.
bool RawReopen(RawReader *r, int fd, size_t cap);
void RawClose(RawReader *r);
// Makes at least n bytes (n <= cap) available at RawPtr; false if the file
// ends (or a read fails) first, with whatever did arrive still available.
bool RawEnsure(RawReader *r, size_t n);
inline size_t RawAvail(const RawReader *r) { return r->end - r->pos; }
inline const uint8_t *RawPtr(const RawReader *r) { return r->buf + r->pos; }
inline int64_t RawOffset(const RawReader *r) { return r->base + (int64_t)r->pos; }
// Skips n bytes, also past the buffered ones.
void RawSkip(RawReader *r, uint64_t n);
