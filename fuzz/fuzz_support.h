// What every target shares: the fatal path turned into an exception, and
// the input written to a file of its own for the code that opens paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Thrown by the decoder's exit hook instead of ending the process.
struct FatalExit {
    int status;
};

// Installs the hook and turns the log file off; call once per process.
void FuzzSetUp();

// Writes data to this process's input file and returns its path.
const std::string &WriteInput(const uint8_t *data, size_t size);
// Directory of this process's temporary files.
const std::string &FuzzDir();
// True when the file at path holds exactly data.
bool FileHolds(const std::string &path, const uint8_t *data, size_t size);

// Ends the run as a finding (libFuzzer saves the input).
[[noreturn]] void Finding(const char *what);
