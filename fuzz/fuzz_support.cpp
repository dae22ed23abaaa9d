/*
 * Gives the fuzz targets one temporary directory per process and one input file in it that each
 * run rewrites. FuzzSetUp must come first, since it fills the directory and path that FuzzDir and
 * WriteInput hand out. A fatal exit becomes an exception that the target can catch, while a
 * finding aborts the process.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

#include "analysis/analysis.h"
#include "decoder/decoder.h"
#include "base/hooks.h"

namespace {

std::string dir, input;

[[noreturn]] void ThrowExit(void *, int status) { throw FatalExit{status}; }

void RemoveDir()
{
    // Only our own files live there.
    for (const char *name : {"input.mpg", "input.m1v", "input.mp3"})
        unlink((dir + "/" + name).c_str());
    rmdir(dir.c_str());
}

}  // namespace

void FuzzSetUp()
{
    // A filled dir means an earlier call did the work, so a target can call this for each input.
    if (!dir.empty())
        return;
    Hooks().fatalExit = {ThrowExit};
    SetLogEnabled(false);
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zunt-fuzz-XXXXXX";
    // mkdtemp replaces the X letters in place, so it needs a writable buffer that ends in a zero.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) {
        perror("mkdtemp");
        abort();
    }
    dir = buf.data();
    input = dir + "/input.mpg";
    atexit(RemoveDir);
}

const std::string &FuzzDir() { return dir; }

const std::string &WriteInput(const uint8_t *data, size_t size)
{
    int fd = open(input.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        perror(input.c_str());
        abort();
    }
    for (size_t done = 0; done < size;) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) {
            perror("write");
            abort();
        }
        done += (size_t)n;
    }
    close(fd);
    return input;
}

bool FileHolds(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    // Room for one byte too many shows a longer file: with size 3, a file of 5 bytes reads 4 and
    // fails.
    std::vector<uint8_t> bytes(size + 1);
    size_t n = fread(bytes.data(), 1, size + 1, f);
    fclose(f);
    return n == size && std::equal(bytes.begin(), bytes.begin() + (ptrdiff_t)size, data);
}

void Finding(const char *what)
{
    fprintf(stderr, "FINDING: %s\n", what);
    abort();
}
