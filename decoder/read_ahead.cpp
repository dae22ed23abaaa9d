#include "decoder/read_ahead.h"

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// Enough blocks in flight that neither side waits for the other to wake
// up, as long as both keep the same pace on average.
constexpr int kSlots = 4;
constexpr size_t kAlign = 64;

enum class Slot { Free, Reading, Full, Taken };

}  // namespace

struct ReadAhead {
    int fd;
    size_t block, room;
    uint8_t *mem[kSlots] = {};
    Slot state[kSlots] = {};
    ssize_t got[kSlots] = {};
    int64_t at[kSlots] = {};
    int fill = 0;          // the slot the thread reads into next
    int take = 0;          // the slot the caller takes next
    int64_t next = 0;      // where the thread reads next
    bool ended = false;    // the thread met the end of the file or an error
    unsigned epoch = 0;    // counts seeks; a read from before one is dropped
    bool quit = false;
    std::mutex lock;
    std::condition_variable changed;
    std::thread thread;
};

namespace {

void Run(ReadAhead *a)
{
    std::unique_lock<std::mutex> hold(a->lock);
    for (;;) {
        a->changed.wait(hold, [a] { return a->quit || (!a->ended && a->state[a->fill] == Slot::Free); });
        if (a->quit)
            return;
        int s = a->fill;
        int64_t offset = a->next;
        unsigned epoch = a->epoch;
        a->state[s] = Slot::Reading;
        hold.unlock();
        ssize_t got;
        do
            got = pread(a->fd, a->mem[s] + a->room, a->block, (off_t)offset);
        while (got < 0 && errno == EINTR);
        hold.lock();
        if (epoch != a->epoch) {  // a seek came meanwhile
            a->state[s] = Slot::Free;
            continue;
        }
        a->got[s] = got < 0 ? -1 : got;
        a->at[s] = offset;
        a->state[s] = Slot::Full;
        a->fill = (s + 1) % kSlots;
        if (got > 0)
            a->next = offset + got;
        else
            a->ended = true;
        a->changed.notify_all();
    }
}

void FreeSlots(ReadAhead *a)
{
    for (uint8_t *m : a->mem)
        free(m);
    delete a;
}

}  // namespace

ReadAhead *ReadAheadStart(int fd, int64_t offset, size_t block, size_t room)
{
    ReadAhead *a = new (std::nothrow) ReadAhead;
    if (!a)
        return nullptr;
    a->fd = fd;
    a->block = block;
    a->room = (room + kAlign - 1) / kAlign * kAlign;  // reads land aligned
    a->next = offset;
    for (uint8_t *&m : a->mem) {
        m = static_cast<uint8_t *>(aligned_alloc(kAlign, (a->room + block + kAlign - 1) / kAlign * kAlign));
        if (!m) {
            FreeSlots(a);
            return nullptr;
        }
    }
    try {
        a->thread = std::thread(Run, a);
    } catch (const std::system_error &) {
        FreeSlots(a);
        return nullptr;
    }
    return a;
}

void ReadAheadStop(ReadAhead *a)
{
    if (!a)
        return;
    {
        std::lock_guard<std::mutex> hold(a->lock);
        a->quit = true;
        a->changed.notify_all();
    }
    a->thread.join();  // a read in flight finishes first
    FreeSlots(a);
}

uint8_t *ReadAheadTake(ReadAhead *a, ssize_t *got, int64_t *offset)
{
    std::unique_lock<std::mutex> hold(a->lock);
    int s = a->take;
    a->changed.wait(hold, [a, s] { return a->state[s] == Slot::Full; });
    a->state[s] = Slot::Taken;
    a->take = (s + 1) % kSlots;
    *got = a->got[s];
    *offset = a->at[s];
    return a->mem[s];
}

void ReadAheadGive(ReadAhead *a, uint8_t *slot)
{
    std::lock_guard<std::mutex> hold(a->lock);
    for (int s = 0; s < kSlots; s++)
        if (a->mem[s] == slot)
            a->state[s] = Slot::Free;
    a->changed.notify_all();
}

void ReadAheadSeek(ReadAhead *a, int64_t offset)
{
    std::lock_guard<std::mutex> hold(a->lock);
    a->epoch++;
    for (int s = 0; s < kSlots; s++)
        if (a->state[s] == Slot::Full)
            a->state[s] = Slot::Free;
    // The slot being read (if any) is freed by the thread when it sees the
    // new epoch; reading and taking go on from the first slot after the
    // one the caller holds.
    a->fill = a->take;
    a->next = offset;
    a->ended = false;
    a->changed.notify_all();
}
