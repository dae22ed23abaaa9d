// Writing an output file without losing anything: the bytes go to a fresh
// temporary file beside the target, which replaces the target only when the
// caller commits. A failed or abandoned output leaves the target as it was.
// Nothing is ever written through a symbolic link (a link at the target's
// name is replaced by the rename) or into anything but a regular file.
#pragma once

#include <cstdio>
#include <string>

enum class OutputStatus {
    ok,
    overwritesSource,  // the target is the source file (by name, link or inode)
    notRegularFile,    // a folder, device, FIFO or socket stands at the target's name
    failed,            // a system call failed; errno in SafeOutput::error
};

struct SafeOutput {
    FILE *stream = nullptr;  // buffered writes go here while the output is open
    int error = 0;           // errno of the first failure
    OutputStatus status = OutputStatus::ok;
    std::string target;      // the final name
    std::string temp;        // the temporary name beside it; empty when none exists
};

// The check OutputOpen makes, for callers that must refuse before any work:
// whether target may be written while sourceFd (-1: none) is being read.
OutputStatus CheckOutputTarget(const char *target, int sourceFd);

// Creates the temporary file beside target and opens out->stream on it.
// Returns out->status; on anything but ok nothing was created.
OutputStatus OutputOpen(SafeOutput *out, const char *target, int sourceFd);
// Writes n bytes; false (out->error set) when they could not all be written.
bool OutputWrite(SafeOutput *out, const void *bytes, size_t n);
// Flushes the buffered bytes and syncs them to the disk: false (out->error
// set) when they do not fit. Lets a caller with several outputs find a full
// disk before it renames any of them.
bool OutputFlush(SafeOutput *out);
// Flushes, syncs and closes the temporary file and renames it to the target.
// On failure the temporary file is removed and the target is unchanged.
OutputStatus OutputCommit(SafeOutput *out);
// Closes and removes the temporary file; the target is unchanged.
void OutputDiscard(SafeOutput *out);

// The text for an output's failure: "output file would overwrite the source
// file", "not a regular file", or the system's text for out->error.
const char *OutputErrorText(const SafeOutput &out);
const char *OutputStatusText(OutputStatus status, int error = 0);

extern const char kOverwritesSourceText[];
extern const char kNotRegularFileText[];
