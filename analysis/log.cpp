#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/analysis.h"

static bool logEnabled = true;
static int logFd = -1;

void SetLogEnabled(bool enabled) { logEnabled = enabled; }

void ToggleLog()
{
    if (logFd >= 0) {
        close(logFd);
        logFd = -1;
        return;
    }
    if (!logEnabled)
        return;
    // Created where it is missing. Nothing is ever written into it, so an
    // existing file is left as it is: emptying it could only destroy a file
    // that is someone else's. A link is not followed, and anything but a
    // regular file (a FIFO would block the open) is let be.
    int fd = open("protokol.txt", O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
    }
    logFd = fd;
}

bool LogIsOpen() { return logFd >= 0; }
