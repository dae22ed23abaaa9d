// The window program's command line, read before Qt starts where it can be:
// --help and --version need no display.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    enum Action { run, help, version, mistake } action = run;
    std::string file;                  // the file to load at start-up, "" for none
    std::vector<std::string> ignored;  // further files: only the first is loaded
    std::string error;                 // for a mistake: what was wrong
};

// argv as Qt leaves it (its own options taken out). "--" ends the options.
CommandLine ParseCommandLine(int argc, char **argv);

// What zunt --help prints.
extern const char kZuntUsage[];
