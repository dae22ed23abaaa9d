#include "decoder/large_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace {

constexpr size_t kHugePage = 2u << 20;
constexpr size_t kPage = 4096;
constexpr size_t kMapped = 64u << 10;  // zeroed buffers are mapped from here on
// Room before the bytes handed out: the mapping's length, or 0 for a block
// from the heap. 64 keeps the bytes aligned for any vector load.
constexpr size_t kHeader = 64;
// Under the address sanitizer every buffer comes from its heap, which
// checks the bounds of each (and caps a buffer's size as the tests ask).
#ifdef __SANITIZE_ADDRESS__
constexpr bool kMapping = false;
#else
constexpr bool kMapping = true;
#endif

void *Mapped(size_t bytes)
{
    size_t length = (bytes + kHeader + kPage - 1) / kPage * kPage;
    // A tail of more than half a huge page gets a whole one: less than
    // 1 MiB unused against up to 256 faults.
    if (length >= kHugePage && length % kHugePage > kHugePage / 2)
        length = (length + kHugePage - 1) / kHugePage * kHugePage;
    // Mapped with a huge page's room to spare, then cut to start on a
    // huge-page boundary: only whole aligned 2 MiB get huge pages.
    size_t reserve = length + kHugePage;
    void *p = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    uintptr_t raw = reinterpret_cast<uintptr_t>(p);
    uintptr_t start = (raw + kHugePage - 1) & ~(uintptr_t)(kHugePage - 1);
    if (start > raw)
        munmap(p, start - raw);
    size_t after = raw + reserve - (start + length);
    if (after > 0)
        munmap(reinterpret_cast<void *>(start + length), after);
    auto *base = reinterpret_cast<unsigned char *>(start);
    if (length >= kHugePage)
        madvise(base, length, MADV_HUGEPAGE);  // a hint: without it, small pages
    *reinterpret_cast<size_t *>(base) = length;
    return base + kHeader;
}

void *Heap(size_t bytes)
{
    auto *base = static_cast<unsigned char *>(aligned_alloc(kHeader, (bytes + 2 * kHeader - 1) / kHeader * kHeader));
    if (!base)
        return nullptr;
    *reinterpret_cast<size_t *>(base) = 0;
    return base + kHeader;
}

}  // namespace

void *LargeBufferAlloc(size_t bytes)
{
    if (kMapping && bytes >= kHugePage)
        if (void *p = Mapped(bytes))
            return p;
    return Heap(bytes);
}

void *ZeroedBufferAlloc(size_t bytes)
{
    if (kMapping && bytes >= kMapped)
        if (void *p = Mapped(bytes))
            return p;  // anonymous pages read as zero
    void *p = Heap(bytes);
    if (p)
        memset(p, 0, bytes);
    return p;
}

void LargeBufferFree(void *p)
{
    if (!p)
        return;
    unsigned char *base = static_cast<unsigned char *>(p) - kHeader;
    size_t length = *reinterpret_cast<size_t *>(base);
    if (length)
        munmap(base, length);
    else
        free(base);
}
