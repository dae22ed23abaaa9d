// Writing output files without losing anything: the bytes go to a file
// beside the target that has no name yet (or, where the file system cannot
// do that, a hidden temporary name), and it replaces the target only when
// the caller commits. A failed or abandoned output leaves the target as it
// was. Nothing is ever written through a symbolic link (a link at the
// target's name is replaced) or into anything but a regular file.
//
// Several outputs of one job (the streams of a split) are committed together
// by OutputCommitAll: either every target gets its new bytes or every
// target stays as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <sys/types.h>
#include <sys/uio.h>
#include <vector>

enum class OutputStatus {
    ok,
    overwritesSource,  // the target is the source file (by name, link or inode)
    notRegularFile,    // a folder, device, FIFO or socket stands at the target's name
    failed,            // a system call failed, or would; errno in SafeOutput::error
};

// Bytes gathered before a write call: a split's payloads of a few KB each
// would otherwise cost a system call apiece.
constexpr size_t kOutputBufferSize = 1u << 20;

struct SafeOutput {
    int error = 0;  // errno of the first failure
    OutputStatus status = OutputStatus::ok;
    std::string target;  // the final name
    uint64_t size = 0;   // bytes written so far: the length the target gets

    // Internal state of the open output.
    int fd = -1;
    std::string temp;  // the hidden name beside the target; empty while the file has none
    mode_t mode = 0;   // the permissions the target gets
    std::unique_ptr<unsigned char[]> buffer;
    size_t buffered = 0;  // bytes in buffer, which follow those on the file
    std::vector<iovec> pending;  // OutputWriteInPlace's spans, after the buffer's bytes
    uint64_t onFile = 0;         // bytes appended to the file so far
    uint64_t writingFrom = 0;    // where the bytes not yet sent to the disk begin
    uint64_t reserved = 0;       // disk room taken from the start
    bool noRoomAhead = false;    // the file system gave none: no more asked

    SafeOutput() = default;
    SafeOutput(SafeOutput &&) noexcept;
    SafeOutput &operator=(SafeOutput &&) noexcept;
    SafeOutput(const SafeOutput &) = delete;
    SafeOutput &operator=(const SafeOutput &) = delete;
    ~SafeOutput();  // discards an output that was neither committed nor discarded
};

// Whether target may be written while sourceFd (-1: none) is being read,
// checked before any work: the source and what stands at the name, the
// name's length, a folder that lets this user create and rename files, and
// a file there that this user may replace (a sticky folder keeps other
// users' files). On failed, *error (when given) holds the errno.
OutputStatus CheckOutputTarget(const char *target, int sourceFd, int *error = nullptr);
// CheckOutputTarget for every name of a job, and no name twice; on failure
// *failed is the index of the first name refused.
OutputStatus CheckOutputTargets(std::span<const std::string> targets, int sourceFd, size_t *failed,
                                int *error = nullptr);

// Checks target and creates the file that will replace it. Returns
// out->status; on anything but ok nothing was created.
OutputStatus OutputOpen(SafeOutput *out, const char *target, int sourceFd);
// Takes room on the disk for the n bytes the output will have: a disk
// without it fails here, before a byte is written. False (out->error set)
// then; file systems that cannot reserve room write as without.
bool OutputReserve(SafeOutput *out, uint64_t n);
// Appends n bytes; false (out->error set) when they could not all be written.
bool OutputWrite(SafeOutput *out, const void *bytes, size_t n);
// Appends n bytes without copying them: they are written from where they
// are, together with the ones before, by OutputWritePending, by any other
// call on out, or once many spans are pending. The caller keeps them as
// they are until then. False (out->error set) when a write failed.
bool OutputWriteInPlace(SafeOutput *out, const void *bytes, size_t n);
// Writes what OutputWriteInPlace left pending (the caller is about to
// change or free those bytes); false (out->error set) when a write failed.
bool OutputWritePending(SafeOutput *out);
// Rewrites n bytes at offset, which must lie within the bytes written so far
// (a header whose sizes are known only at the end); false otherwise or when
// the write fails.
bool OutputPatch(SafeOutput *out, uint64_t offset, const void *bytes, size_t n);
// Writes the buffered bytes and syncs them to the disk: false (out->error
// set) when they do not fit.
bool OutputFlush(SafeOutput *out);
// Flushes and puts the file in the target's place. On failure the file is
// removed and the target is unchanged.
OutputStatus OutputCommit(SafeOutput *out);
// Commits every output of a job or none: all are flushed first, then each
// replaces its target; when one cannot, the targets replaced before it get
// their old files back. On failure every output is discarded and *failed
// (when given) is the index of the one that failed.
OutputStatus OutputCommitAll(std::span<SafeOutput *const> outputs, size_t *failed = nullptr);
// Removes the file; the target is unchanged.
void OutputDiscard(SafeOutput *out);

// The text for an output's failure: "output file would overwrite the source
// file", "not a regular file", or the system's text for out->error.
const char *OutputErrorText(const SafeOutput &out);
const char *OutputStatusText(OutputStatus status, int error = 0);
// "cannot write TARGET: " and the text above.
std::string OutputFailureText(const std::string &target, OutputStatus status, int error);
std::string OutputFailureText(const SafeOutput &out);

// Whether outputs are made without a name (O_TMPFILE) where the file system
// allows; on by default. Off, every output has a hidden name from the start
// (tests of that path).
void OutputAllowUnnamed(bool allow);

extern const char kOverwritesSourceText[];
extern const char kNotRegularFileText[];
