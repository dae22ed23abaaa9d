// The window program's command line: help and version, the file to load,
// further files (noted, not loaded) and options it does not know.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/platform/command_line.h"

namespace {

// Takes the arguments by value because argv needs writable characters: its pointers lead into
// these strings, which live until the call returns.
CommandLine Parse(std::vector<std::string> args)
{
    // The program name goes in before any pointer is taken, as an insertion can move the strings.
    args.insert(args.begin(), "zunt");
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    return ParseCommandLine((int)argv.size(), argv.data());
}

TEST(CommandLine, HelpVersionFilesAndMistakes)
{
    struct Case {
        std::vector<std::string> args;
        CommandLine::Action action;
        std::string file;
        size_t ignored;
    };
    // A file named before -h is still reported, and of three files the first is kept and two count
    // as ignored.
    const Case cases[] = {
        {{}, CommandLine::run, "", 0},
        {{"clip.mpg"}, CommandLine::run, "clip.mpg", 0},
        {{"--help"}, CommandLine::help, "", 0},
        {{"clip.mpg", "-h"}, CommandLine::help, "clip.mpg", 0},
        {{"--version"}, CommandLine::version, "", 0},
        {{"a.mpg", "b.mpg", "c.mpg"}, CommandLine::run, "a.mpg", 2},
        {{"--", "--help"}, CommandLine::run, "--help", 0},  // a file of that name
        {{"-"}, CommandLine::run, "-", 0},
        {{"--frobnicate", "a.mpg"}, CommandLine::mistake, "", 0},
    };
    for (const Case &c : cases) {
        CommandLine line = Parse(c.args);
        std::string args;
        for (const std::string &a : c.args)
            args += a + " ";
        EXPECT_EQ(line.action, c.action) << args;
        EXPECT_EQ(line.file, c.file) << args;
        EXPECT_EQ(line.ignored.size(), c.ignored) << args;
        // An error text is expected exactly when the action is a mistake.
        EXPECT_EQ(line.error.empty(), c.action != CommandLine::mistake) << args;
    }
    // Searching backwards from position 0 can match only at the very start, so this checks a
    // prefix.
    EXPECT_EQ(std::string(kZuntUsage).rfind("usage: zunt ", 0), 0u);
}

}  // namespace
