// The registry of named temporaries and the signal handlers that remove them.

#include "output/temp_cleanup.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace {

// Fixed slots, so that the handler only reads memory that stays put: a
// slot's path is valid while its flag is set.
constexpr int kSlots = 64;
char paths[kSlots][PATH_MAX];
std::atomic<bool> inUse[kSlots];
std::mutex slotsLock;  // between registering threads; the handler takes none

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction before[3];
std::once_flag installed;

void RemoveAndPassOn(int signo)
{
    for (int i = 0; i < kSlots; i++)
        if (inUse[i].load())
            unlink(paths[i]);
    for (int k = 0; k < 3; k++) {
        if (kSignals[k] != signo)
            continue;
        const struct sigaction &old = before[k];
        if (old.sa_flags & SA_SIGINFO) {
            if (old.sa_sigaction) {
                old.sa_sigaction(signo, nullptr, nullptr);
                return;
            }
        } else if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) {
            old.sa_handler(signo);
            return;
        }
    }
    signal(signo, SIG_DFL);
    raise(signo);
}

void Install()
{
    for (int k = 0; k < 3; k++) {
        sigaction(kSignals[k], nullptr, &before[k]);
        if (!(before[k].sa_flags & SA_SIGINFO) && before[k].sa_handler == SIG_IGN)
            continue;  // a process started to ignore it (nohup) keeps ignoring it
        struct sigaction sa;
        memset(&sa, 0, sizeof sa);
        sa.sa_handler = RemoveAndPassOn;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(kSignals[k], &sa, nullptr);
    }
}

}  // namespace

bool RegisterTempFile(const char *path)
{
    if (strlen(path) >= PATH_MAX)
        return false;
    std::call_once(installed, Install);
    std::lock_guard<std::mutex> lock(slotsLock);
    for (int i = 0; i < kSlots; i++) {
        if (inUse[i].load())
            continue;
        strcpy(paths[i], path);
        inUse[i].store(true);
        return true;
    }
    return false;
}

void ForgetTempFile(const char *path)
{
    std::lock_guard<std::mutex> lock(slotsLock);
    for (int i = 0; i < kSlots; i++)
        if (inUse[i].load() && strcmp(paths[i], path) == 0) {
            inUse[i].store(false);
            return;
        }
}

TempSignalsBlocked::TempSignalsBlocked()
{
    sigset_t block;
    sigemptyset(&block);
    for (int s : kSignals)
        sigaddset(&block, s);
    pthread_sigmask(SIG_BLOCK, &block, &saved_);
}

TempSignalsBlocked::~TempSignalsBlocked()
{
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}
