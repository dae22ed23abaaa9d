#include "container/raw_reader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The kernel copies from the page cache into a buffer several times slower
// when the two are not aligned alike, so every read lands at an address
// whose place in its page is the file offset's place in its page (and
// ends at a page boundary of both).
constexpr size_t kAlign = 4096;

}  // namespace

bool RawOpen(RawReader *r, int fd, size_t cap)
{
    r->fd = fd;
    r->cap = cap;
    r->buf = static_cast<uint8_t *>(aligned_alloc(kAlign, (cap + 2 * kAlign - 1) / kAlign * kAlign));
    r->pos = r->end = 0;
    off_t at = fd >= 0 ? lseek(fd, 0, SEEK_CUR) : -1;
    r->base = at < 0 ? 0 : at;
    r->state = (r->buf && fd >= 0) ? 0 : -1;
    r->moving = nullptr;
    r->movingCookie = nullptr;
    return r->buf != nullptr;
}

bool RawReopen(RawReader *r, int fd, size_t cap)
{
    if (!r->buf || r->cap != cap) {
        RawClose(r);
        return RawOpen(r, fd, cap);
    }
    r->fd = fd;
    r->pos = r->end = 0;
    off_t at = fd >= 0 ? lseek(fd, 0, SEEK_CUR) : -1;
    r->base = at < 0 ? 0 : at;
    r->state = fd >= 0 ? 0 : -1;
    return true;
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
    if (r->moving)
        r->moving(r->movingCookie);
    // The bytes kept go just below where the read lands.
    size_t have = r->end - r->pos;
    uint64_t next = (uint64_t)(r->base + (int64_t)r->end);  // the file offset the read starts at
    size_t pad = (size_t)((next - have) % kAlign);
    if (r->pos != pad) {
        memmove(r->buf + pad, r->buf + r->pos, have);
        r->base += (int64_t)r->pos - (int64_t)pad;
        r->pos = pad;
        r->end = pad + have;
    }
    while (r->end - r->pos < n && r->state == 0) {
        ssize_t got = read(r->fd, r->buf + r->end, r->cap + kAlign - r->end);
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
    if (r->state == 0 && lseek(r->fd, target, SEEK_SET) < 0)
        r->state = -1;
}
