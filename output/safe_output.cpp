// Outputs built under a temporary name and renamed into place.

#include "output/safe_output.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char kOverwritesSourceText[] = "output file would overwrite the source file";
const char kNotRegularFileText[] = "not a regular file";

namespace {

// "DIR/.NAME.XXXXXX" beside target; a shorter pattern when NAME is so long
// that the temporary name would not fit a folder entry.
std::string TempPattern(const std::string &target)
{
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.size() + 8 > NAME_MAX)
        name = "zunt";
    return dir + "." + name + ".XXXXXX";
}

OutputStatus Fail(SafeOutput *out, OutputStatus status, int error)
{
    out->status = status;
    out->error = error;
    return status;
}

}  // namespace

OutputStatus CheckOutputTarget(const char *target, int sourceFd)
{
    struct stat source, at;
    // Followed through links: a link to the source is the source.
    if (sourceFd >= 0 && fstat(sourceFd, &source) == 0 && stat(target, &at) == 0 &&
        at.st_dev == source.st_dev && at.st_ino == source.st_ino)
        return OutputStatus::overwritesSource;
    // A link itself is replaced by the rename; anything else but a regular
    // file would be lost or cannot be replaced.
    if (lstat(target, &at) == 0 && !S_ISREG(at.st_mode) && !S_ISLNK(at.st_mode))
        return OutputStatus::notRegularFile;
    return OutputStatus::ok;
}

OutputStatus OutputOpen(SafeOutput *out, const char *target, int sourceFd)
{
    *out = SafeOutput();
    out->target = target;
    if (!*target)
        return Fail(out, OutputStatus::failed, ENOENT);
    OutputStatus check = CheckOutputTarget(target, sourceFd);
    if (check != OutputStatus::ok)
        return Fail(out, check, 0);

    std::string pattern = TempPattern(out->target);
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail(out, OutputStatus::failed, errno);
    out->temp = pattern;
    // A replaced file keeps its permissions; a new one gets what creating it
    // directly would have given (mkostemp makes it private).
    struct stat old;
    mode_t mode;
    if (lstat(target, &old) == 0 && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    out->stream = fdopen(fd, "wb");
    if (!out->stream) {
        int error = errno;
        close(fd);
        OutputDiscard(out);
        return Fail(out, OutputStatus::failed, error);
    }
    return OutputStatus::ok;
}

bool OutputWrite(SafeOutput *out, const void *bytes, size_t n)
{
    if (!out->stream || out->status != OutputStatus::ok)
        return false;
    if (n == 0 || fwrite(bytes, 1, n, out->stream) == n)
        return true;
    Fail(out, OutputStatus::failed, errno ? errno : EIO);
    return false;
}

bool OutputFlush(SafeOutput *out)
{
    if (!out->stream || out->status != OutputStatus::ok)
        return false;
    // A full disk often shows only when the buffered bytes are flushed.
    int error = 0;
    if (fflush(out->stream) != 0)
        error = errno ? errno : EIO;
    else if (fsync(fileno(out->stream)) != 0 && errno != EINVAL && errno != EROFS)
        error = errno;
    if (error)
        Fail(out, OutputStatus::failed, error);
    return !error;
}

OutputStatus OutputCommit(SafeOutput *out)
{
    if (!out->stream) {
        if (out->status == OutputStatus::ok)
            Fail(out, OutputStatus::failed, EBADF);
        OutputDiscard(out);
        return out->status;
    }
    int error = OutputFlush(out) ? 0 : out->error;
    if (fclose(out->stream) != 0 && !error)
        error = errno ? errno : EIO;
    out->stream = nullptr;
    if (!error && rename(out->temp.c_str(), out->target.c_str()) != 0)
        error = errno;
    if (error) {
        OutputDiscard(out);
        return Fail(out, OutputStatus::failed, error);
    }
    out->temp.clear();
    return OutputStatus::ok;
}

void OutputDiscard(SafeOutput *out)
{
    if (out->stream) {
        fclose(out->stream);
        out->stream = nullptr;
    }
    if (!out->temp.empty()) {
        unlink(out->temp.c_str());
        out->temp.clear();
    }
}

const char *OutputErrorText(const SafeOutput &out)
{
    return OutputStatusText(out.status, out.error);
}

const char *OutputStatusText(OutputStatus status, int error)
{
    switch (status) {
    case OutputStatus::ok:
        return "";
    case OutputStatus::overwritesSource:
        return kOverwritesSourceText;
    case OutputStatus::notRegularFile:
        return kNotRegularFileText;
    case OutputStatus::failed:
        break;
    }
    return strerror(error ? error : EIO);
}
