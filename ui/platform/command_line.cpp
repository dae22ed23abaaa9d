/*
 * Sorts the arguments into a CommandLine in one pass from left to right. The first help, version
 * or unknown option settles the action and ends the pass, so in "zunt a.mpg --help b.mpg" the
 * second file is never looked at. Without one of these the action stays run.
 */
#include "ui/platform/command_line.h"

#include <cstring>

const char kZuntUsage[] =
    "usage: zunt [--] [FILE]\n"
    "\n"
    "Shows the frames of an MPEG-1 or MPEG-2 video file (elementary stream, system,\n"
    "program or transport stream): a list of every frame and the frame chosen, unscaled.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the program's version\n"
    "\n"
    "Keys: Ctrl+O open, Ctrl+S save the frame (PNG or TGA), Ctrl+C copy it, Ctrl+G go to\n"
    "a frame, Ctrl+Q quit, F1 about. zunt-cli does the same jobs without a window.\n";

CommandLine ParseCommandLine(int argc, char **argv)
{
    CommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (!optionsEnded && !strcmp(arg, "--")) {
            optionsEnded = true;
        } else if (!optionsEnded && (!strcmp(arg, "--help") || !strcmp(arg, "-h"))) {
            line.action = CommandLine::help;
            return line;
        } else if (!optionsEnded && !strcmp(arg, "--version")) {
            line.action = CommandLine::version;
            return line;
        } else if (!optionsEnded && arg[0] == '-' && arg[1] != '\0') {
            // A lone "-" has no second character and so counts as a file name, while "-x" is a
            // mistake. After "--" even "-x" is a file.
            line.action = CommandLine::mistake;
            line.error = std::string("unknown option ") + arg + " (zunt --help lists them; -- ends the options)";
            return line;
        } else if (line.file.empty()) {
            line.file = arg;
        } else {
            line.ignored.push_back(arg);
        }
    }
    return line;
}
