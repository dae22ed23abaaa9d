// Outputs built in a file without a name, or under a hidden one, and put in
// place when complete.

#include "output/safe_output.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "output/temp_cleanup.h"

const char kOverwritesSourceText[] = "output file would overwrite the source file";
const char kNotRegularFileText[] = "not a regular file";

namespace {

bool allowUnnamed = true;

std::string FolderOf(const std::string &target)
{
    size_t slash = target.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : target.substr(0, slash);
}

std::string NameOf(const std::string &target)
{
    size_t slash = target.rfind('/');
    return slash == std::string::npos ? target : target.substr(slash + 1);
}

// "DIR/.NAME.XXXXXX" beside target; a shorter pattern when NAME is so long
// that the hidden name would not fit a folder entry.
std::string HiddenPattern(const std::string &target)
{
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string name = NameOf(target);
    if (name.size() + 8 > NAME_MAX)
        name = "zunt";
    return dir + "." + name + ".XXXXXX";
}

// A hidden name beside target that nothing holds yet: *name, and the
// still open file created under it (-1 on failure, errno set).
int CreateHidden(const std::string &target, std::string *name)
{
    std::string pattern = HiddenPattern(target);
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        *name = pattern;
    return fd;
}

// Gives the unnamed file fd the hidden name *name beside target.
bool LinkHidden(int fd, const std::string &target, std::string *name)
{
    char proc[64];
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string candidate = HiddenPattern(target);
        unsigned char random[6];
        if (getrandom(random, sizeof random, 0) != (ssize_t)sizeof random)
            for (unsigned char &r : random)
                r = (unsigned char)(attempt * 37 + getpid() + (&r - random));
        for (size_t i = 0; i < 6; i++)
            candidate[candidate.size() - 6 + i] = kLetters[random[i] % (sizeof kLetters - 1)];
        if (linkat(AT_FDCWD, proc, AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            linkat(fd, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH) == 0) {
            *name = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

// An unnamed file in folder, or -1 where the file system cannot make one or
// it could not be linked later (no /proc).
int OpenUnnamed(const std::string &folder)
{
    static const bool procThere = access("/proc/self/fd", X_OK) == 0;
    if (!allowUnnamed || !procThere)
        return -1;
    return open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

// A replaced file's permission bits when this user owns it; otherwise what
// creating the file directly would give. Set-ID and sticky bits never carry
// over: the content is new, and the owner may be someone else.
mode_t TargetMode(const char *target)
{
    struct stat old;
    if (lstat(target, &old) == 0 && S_ISREG(old.st_mode) && old.st_uid == geteuid())
        return old.st_mode & 0777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

OutputStatus Fail(SafeOutput *out, OutputStatus status, int error)
{
    if (out->status == OutputStatus::ok) {
        out->status = status;
        out->error = error;
    }
    return out->status;
}

// Bytes appended before the disk is asked to start writing them: the
// commit's fsync then finds little left, and the disk works while the job
// goes on.
constexpr uint64_t kWritebackStep = 8u << 20;

// Room taken on the disk ahead of a growing output, once it has passed a
// writeback step: the file system then allocates a block of it at once
// rather than page by page. What is left over goes at the commit.
constexpr uint64_t kRoomAhead = 64u << 20;

void TakeRoomAhead(SafeOutput *out)
{
    if (out->noRoomAhead || out->onFile < kWritebackStep || out->onFile + kRoomAhead / 2 <= out->reserved)
        return;
    uint64_t from = std::max(out->reserved, out->onFile);
    // Only a help: a disk without the room shows at the writes as before.
    if (fallocate(out->fd, FALLOC_FL_KEEP_SIZE, (off_t)from, (off_t)kRoomAhead) == 0)
        out->reserved = from + kRoomAhead;
    else
        out->noRoomAhead = true;
}

void Appended(SafeOutput *out, size_t n)
{
    out->onFile += n;
    TakeRoomAhead(out);
    if (out->onFile - out->writingFrom < kWritebackStep)
        return;
    // Only a hint: a failure shows again at the commit's fsync.
    sync_file_range(out->fd, (off_t)out->writingFrom, (off_t)(out->onFile - out->writingFrom), SYNC_FILE_RANGE_WRITE);
    out->writingFrom = out->onFile;
}

// Writes n bytes at the file's end, or at offset when it is not -1.
bool WriteAll(SafeOutput *out, const unsigned char *p, size_t n, int64_t offset = -1)
{
    while (n > 0) {
        ssize_t k = offset < 0 ? write(out->fd, p, n) : pwrite(out->fd, p, n, (off_t)offset);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0) {
            Fail(out, OutputStatus::failed, k < 0 ? errno : ENOSPC);
            return false;
        }
        p += k;
        n -= (size_t)k;
        if (offset >= 0)
            offset += k;
        else
            Appended(out, (size_t)k);
    }
    return true;
}

// Writes count spans in order, IOV_MAX at a time, going on after a short write.
bool WriteSpans(SafeOutput *out, iovec *v, size_t count)
{
    while (count > 0) {
        ssize_t k = writev(out->fd, v, (int)std::min<size_t>(count, IOV_MAX));
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0) {
            Fail(out, OutputStatus::failed, k < 0 ? errno : ENOSPC);
            return false;
        }
        size_t done = (size_t)k;
        Appended(out, done);
        while (count > 0 && done >= v->iov_len) {
            done -= v->iov_len;
            v++;
            count--;
        }
        if (done > 0) {
            v->iov_base = static_cast<char *>(v->iov_base) + done;
            v->iov_len -= done;
        }
    }
    return true;
}

// The buffered bytes; or, with spans pending (which then take in the
// buffer's bytes too), the spans.
bool FlushBuffer(SafeOutput *out)
{
    size_t n = out->buffered;
    out->buffered = 0;
    if (out->pending.empty())
        return WriteAll(out, out->buffer.get(), n);
    bool ok = WriteSpans(out, out->pending.data(), out->pending.size());
    out->pending.clear();
    return ok;
}

// Spans gathered before one writev; a split's block of 1 MiB brings about
// five hundred payloads of a program stream.
constexpr size_t kPendingSpans = 1024;
// Shorter spans are copied into the buffer (and written from there in
// their place): a transport stream's payloads of 184 bytes cost the kernel
// more as spans of their own than as a copy.
constexpr size_t kCopiedBelow = 1024;

void AddSpan(SafeOutput *out, const void *p, size_t n)
{
    if (!out->pending.empty()) {
        iovec &last = out->pending.back();
        if (static_cast<const char *>(last.iov_base) + last.iov_len == p) {
            last.iov_len += n;
            return;
        }
    }
    out->pending.push_back(iovec{const_cast<void *>(p), n});
}

// Closes the file, giving it its hidden name first when it has none.
bool CloseNamed(SafeOutput *out)
{
    if (out->temp.empty()) {
        if (!LinkHidden(out->fd, out->target, &out->temp)) {
            Fail(out, OutputStatus::failed, errno);
            return false;
        }
        RegisterTempFile(out->temp.c_str());
    }
    int fd = out->fd;
    out->fd = -1;
    if (close(fd) != 0 && errno != EINTR) {
        Fail(out, OutputStatus::failed, errno);
        return false;
    }
    return true;
}

void ForgetTemp(SafeOutput *out)
{
    ForgetTempFile(out->temp.c_str());
    out->temp.clear();
}

}  // namespace

SafeOutput::SafeOutput(SafeOutput &&other) noexcept { *this = std::move(other); }

SafeOutput &SafeOutput::operator=(SafeOutput &&other) noexcept
{
    if (this == &other)
        return *this;
    OutputDiscard(this);
    error = other.error;
    status = other.status;
    target = std::move(other.target);
    size = other.size;
    fd = other.fd;
    temp = std::move(other.temp);
    mode = other.mode;
    buffer = std::move(other.buffer);
    buffered = other.buffered;
    pending = std::move(other.pending);
    onFile = other.onFile;
    writingFrom = other.writingFrom;
    reserved = other.reserved;
    noRoomAhead = other.noRoomAhead;
    other.fd = -1;
    other.temp.clear();
    other.buffered = 0;
    other.pending.clear();
    return *this;
}

SafeOutput::~SafeOutput() { OutputDiscard(this); }

OutputStatus CheckOutputTarget(const char *target, int sourceFd, int *error)
{
    auto failed = [&](int e) {
        if (error)
            *error = e;
        return OutputStatus::failed;
    };
    if (!*target)
        return failed(ENOENT);
    std::string name = NameOf(target);
    if (strlen(target) >= PATH_MAX || name.size() > NAME_MAX)
        return failed(ENAMETOOLONG);
    struct stat source, at;
    // Followed through links: a link to the source is the source.
    if (sourceFd >= 0 && fstat(sourceFd, &source) == 0 && stat(target, &at) == 0 &&
        at.st_dev == source.st_dev && at.st_ino == source.st_ino)
        return OutputStatus::overwritesSource;
    // A link itself is replaced; anything else but a regular file would be
    // lost or cannot be replaced.
    bool exists = lstat(target, &at) == 0;
    if (exists && !S_ISREG(at.st_mode) && !S_ISLNK(at.st_mode))
        return OutputStatus::notRegularFile;
    if (!exists && errno != ENOENT)
        return failed(errno);
    if (name.empty())
        return failed(EISDIR);
    // The file is made in the target's folder and renamed there.
    std::string folder = FolderOf(target);
    struct stat dir;
    if (stat(folder.c_str(), &dir) != 0)
        return failed(errno);
    if (!S_ISDIR(dir.st_mode))
        return failed(ENOTDIR);
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return failed(errno);
    // In a sticky folder only the file's or the folder's owner replaces it.
    uid_t me = geteuid();
    if (exists && (dir.st_mode & S_ISVTX) && me != 0 && at.st_uid != me && dir.st_uid != me)
        return failed(EPERM);
    return OutputStatus::ok;
}

OutputStatus CheckOutputTargets(std::span<const std::string> targets, int sourceFd, size_t *failed, int *error)
{
    std::set<std::string> seen;
    for (size_t i = 0; i < targets.size(); i++) {
        *failed = i;
        OutputStatus status = CheckOutputTarget(targets[i].c_str(), sourceFd, error);
        if (status != OutputStatus::ok)
            return status;
        if (!seen.insert(targets[i]).second) {
            if (error)
                *error = EEXIST;
            return OutputStatus::failed;
        }
    }
    return OutputStatus::ok;
}

OutputStatus OutputOpen(SafeOutput *out, const char *target, int sourceFd)
{
    *out = SafeOutput();
    out->target = target;
    int error = 0;
    OutputStatus check = CheckOutputTarget(target, sourceFd, &error);
    if (check != OutputStatus::ok)
        return Fail(out, check, error);
    out->mode = TargetMode(target);
    out->buffer.reset(new (std::nothrow) unsigned char[kOutputBufferSize]);
    if (!out->buffer)
        return Fail(out, OutputStatus::failed, ENOMEM);

    out->fd = OpenUnnamed(FolderOf(out->target));
    if (out->fd < 0) {
        out->fd = CreateHidden(out->target, &out->temp);
        if (out->fd < 0)
            return Fail(out, OutputStatus::failed, errno);
        RegisterTempFile(out->temp.c_str());
    }
    if (fchmod(out->fd, out->mode) != 0) {
        int e = errno;
        OutputDiscard(out);
        return Fail(out, OutputStatus::failed, e);
    }
    return OutputStatus::ok;
}

bool OutputReserve(SafeOutput *out, uint64_t n)
{
    if (out->fd < 0 || out->status != OutputStatus::ok)
        return false;
    if (n > 0 && fallocate(out->fd, FALLOC_FL_KEEP_SIZE, 0, (off_t)n) != 0) {
        if (errno != EOPNOTSUPP && errno != ENOSYS) {
            Fail(out, OutputStatus::failed, errno);
            return false;
        }
        out->noRoomAhead = true;
        return true;
    }
    out->reserved = std::max(out->reserved, n);
    return true;
}

bool OutputWrite(SafeOutput *out, const void *bytes, size_t n)
{
    if (out->fd < 0 || out->status != OutputStatus::ok)
        return false;
    // Bytes pending in place go before these.
    if (!out->pending.empty() && !FlushBuffer(out))
        return false;
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    out->size += n;
    if (out->buffered + n <= kOutputBufferSize) {
        memcpy(out->buffer.get() + out->buffered, p, n);
        out->buffered += n;
        return true;
    }
    // Fill the buffer up and write it; what is left of a large block goes
    // straight to the file.
    size_t first = kOutputBufferSize - out->buffered;
    memcpy(out->buffer.get() + out->buffered, p, first);
    out->buffered = kOutputBufferSize;
    if (!FlushBuffer(out))
        return false;
    p += first;
    n -= first;
    if (n >= kOutputBufferSize)
        return WriteAll(out, p, n);
    memcpy(out->buffer.get(), p, n);
    out->buffered = n;
    return true;
}

bool OutputWriteInPlace(SafeOutput *out, const void *bytes, size_t n)
{
    if (out->fd < 0 || out->status != OutputStatus::ok)
        return false;
    if (n == 0)
        return true;
    // The bytes copied before go first.
    if (out->pending.empty() && out->buffered > 0)
        AddSpan(out, out->buffer.get(), out->buffered);
    if (n < kCopiedBelow) {
        if (out->buffered + n > kOutputBufferSize && !FlushBuffer(out))
            return false;
        unsigned char *to = out->buffer.get() + out->buffered;
        memcpy(to, bytes, n);
        out->buffered += n;
        AddSpan(out, to, n);
    } else {
        AddSpan(out, bytes, n);
    }
    out->size += n;
    return out->pending.size() < kPendingSpans || FlushBuffer(out);
}

bool OutputWritePending(SafeOutput *out)
{
    if (out->fd < 0 || out->status != OutputStatus::ok)
        return false;
    return out->pending.empty() || FlushBuffer(out);
}

bool OutputPatch(SafeOutput *out, uint64_t offset, const void *bytes, size_t n)
{
    if (out->fd < 0 || out->status != OutputStatus::ok)
        return false;
    if (!out->pending.empty() && !FlushBuffer(out))
        return false;
    if (offset > out->size || n > out->size - offset) {
        Fail(out, OutputStatus::failed, EINVAL);
        return false;
    }
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    uint64_t inBuffer = out->size - out->buffered;  // the file offset of buffer[0]
    // The part that is on the file already.
    if (offset < inBuffer) {
        size_t k = (size_t)std::min<uint64_t>(n, inBuffer - offset);
        if (!WriteAll(out, p, k, (int64_t)offset))
            return false;
        p += k;
        n -= k;
        offset += k;
    }
    if (n > 0)
        memcpy(out->buffer.get() + (offset - inBuffer), p, n);
    return true;
}

bool OutputFlush(SafeOutput *out)
{
    if (out->fd < 0 || out->status != OutputStatus::ok)
        return false;
    if (!FlushBuffer(out))
        return false;
    // Room taken beyond the bytes written goes back.
    if (out->reserved > out->size && ftruncate(out->fd, (off_t)out->size) != 0) {
        Fail(out, OutputStatus::failed, errno);
        return false;
    }
    // A full disk on some file systems shows only here.
    if (fsync(out->fd) != 0 && errno != EINVAL && errno != EROFS) {
        Fail(out, OutputStatus::failed, errno);
        return false;
    }
    return true;
}

OutputStatus OutputCommit(SafeOutput *out)
{
    SafeOutput *one[] = {out};
    return OutputCommitAll(one);
}

OutputStatus OutputCommitAll(std::span<SafeOutput *const> outputs, size_t *failed)
{
    // A signal now would find a half-committed job; it waits until the end.
    TempSignalsBlocked hold;
    size_t bad = outputs.size();
    auto giveUp = [&](size_t i) {
        if (failed)
            *failed = i;
        OutputStatus status = outputs[i]->status == OutputStatus::ok ? OutputStatus::failed : outputs[i]->status;
        int error = outputs[i]->error ? outputs[i]->error : EIO;
        for (SafeOutput *o : outputs)
            OutputDiscard(o);
        outputs[i]->status = status;
        outputs[i]->error = error;
        return status;
    };
    // Everything on the disk, under a hidden name, before any target moves.
    for (size_t i = 0; i < outputs.size() && bad == outputs.size(); i++) {
        SafeOutput *o = outputs[i];
        if (o->fd < 0)
            Fail(o, OutputStatus::failed, EBADF);
        if (!OutputFlush(o) || !CloseNamed(o))
            bad = i;
    }
    if (bad < outputs.size())
        return giveUp(bad);

    if (outputs.size() == 1) {
        SafeOutput *o = outputs[0];
        if (rename(o->temp.c_str(), o->target.c_str()) != 0) {
            Fail(o, OutputStatus::failed, errno);
            return giveUp(0);
        }
        ForgetTemp(o);
        return OutputStatus::ok;
    }

    // Each old file steps aside under a hidden name, then its new one takes
    // the name; a failure puts back what moved so far.
    std::vector<std::string> old(outputs.size());
    size_t done = 0;
    for (; done < outputs.size(); done++) {
        SafeOutput *o = outputs[done];
        struct stat at;
        if (lstat(o->target.c_str(), &at) == 0) {
            int fd = CreateHidden(o->target, &old[done]);
            if (fd < 0 || (close(fd), rename(o->target.c_str(), old[done].c_str()) != 0)) {
                Fail(o, OutputStatus::failed, errno);
                if (fd >= 0)
                    unlink(old[done].c_str());
                old[done].clear();
                break;
            }
        }
        if (rename(o->temp.c_str(), o->target.c_str()) != 0) {
            Fail(o, OutputStatus::failed, errno);
            if (!old[done].empty() && rename(old[done].c_str(), o->target.c_str()) == 0)
                old[done].clear();
            break;
        }
        ForgetTemp(o);
    }
    if (done < outputs.size()) {
        for (size_t j = done; j-- > 0;) {
            const std::string &target = outputs[j]->target;
            if (old[j].empty())
                unlink(target.c_str());
            else
                rename(old[j].c_str(), target.c_str());
        }
        return giveUp(done);
    }
    for (const std::string &name : old)
        if (!name.empty())
            unlink(name.c_str());
    return OutputStatus::ok;
}

void OutputDiscard(SafeOutput *out)
{
    if (out->fd >= 0) {
        close(out->fd);
        out->fd = -1;
    }
    if (!out->temp.empty()) {
        unlink(out->temp.c_str());
        ForgetTemp(out);
    }
    out->buffer.reset();
    out->buffered = 0;
    out->pending.clear();
}

void OutputAllowUnnamed(bool allow) { allowUnnamed = allow; }

const char *OutputErrorText(const SafeOutput &out) { return OutputStatusText(out.status, out.error); }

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

std::string OutputFailureText(const std::string &target, OutputStatus status, int error)
{
    return "cannot write " + target + ": " + OutputStatusText(status, error);
}

std::string OutputFailureText(const SafeOutput &out) { return OutputFailureText(out.target, out.status, out.error); }
