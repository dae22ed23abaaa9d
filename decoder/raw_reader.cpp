/*
 * Reads a descriptor through one fixed buffer: the unread bytes lie from pos to end, and base is
 * the file offset of the buffer's first byte. State 0 allows reading; 1 (end of file) and -1
 * (error) stop it, though bytes already buffered can still be used.
 */
#include "decoder/raw_reader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

bool RawOpen(RawReader *r, int fd, size_t cap)
{
    r->fd = fd;
    r->cap = cap;
    r->buf = static_cast<uint8_t *>(malloc(cap));
    r->pos = r->end = 0;
    off_t at = fd >= 0 ? lseek(fd, 0, SEEK_CUR) : -1;
    r->base = at < 0 ? 0 : at;
    r->state = (r->buf && fd >= 0) ? 0 : -1;
    return r->buf != nullptr;
}

void RawClose(RawReader *r)
{
    free(r->buf);
    r->buf = nullptr;
    r->pos = r->end = r->cap = 0;
}

bool RawEnsure(RawReader *r, size_t n)
{
    if (r->end - r->pos >= n)
        return true;
    if (n > r->cap || r->state != 0)
        return false;
    // Moving the unread bytes to the front makes room for n, but invalidates pointers taken into
    // the buffer before.
    if (r->pos > 0) {
        size_t have = r->end - r->pos;
        memmove(r->buf, r->buf + r->pos, have);
        r->base += (int64_t)r->pos;
        r->pos = 0;
        r->end = have;
    }
    while (r->end - r->pos < n && r->state == 0) {
        ssize_t got = read(r->fd, r->buf + r->end, r->cap - r->end);
        if (got > 0)
            r->end += (size_t)got;
        else if (got == 0)
            r->state = 1;
        else if (errno != EINTR)
            r->state = -1;
    }
    return r->end - r->pos >= n;
}

void RawSkip(RawReader *r, uint64_t n)
{
    size_t have = r->end - r->pos;
    if (n <= have) {
        r->pos += (size_t)n;
        return;
    }
    // Past the buffer: move the descriptor instead of reading what is dropped.
    int64_t target = RawOffset(r) + (int64_t)n;
    r->pos = r->end = 0;
    r->base = target;
    // With 10 bytes left at offset 100, skipping 50 seeks to 150. A seek beyond the file's end
    // succeeds; the next read meets the end.
    if (r->state == 0 && lseek(r->fd, target, SEEK_SET) < 0)
        r->state = -1;
}
