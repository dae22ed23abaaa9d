// Runs a command through the shell, capturing its output and exit status.
#pragma once

#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "common/temp_file.h"

namespace zunt_test {

struct CommandResult {
    int status;  // exit status, or -1 when it did not exit normally
    std::string out, err;
};

inline CommandResult RunCommand(const std::string &command)
{
    TempDir dir;
    std::string full = command + " >" + dir.File("out") + " 2>" + dir.File("err");
    int raw = system(full.c_str());
    CommandResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    auto text = [](const std::vector<uint8_t> &b) { return std::string(b.begin(), b.end()); };
    r.out = text(ReadAll(dir.File("out")));
    r.err = text(ReadAll(dir.File("err")));
    return r;
}

inline std::string Quote(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace zunt_test
