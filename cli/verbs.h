// zunt-cli verbs register themselves here, one file each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The options given to a verb ("--json", "--png FILE"), in any place after
// the verb's name.
class VerbOptions {
public:
    bool Has(const char *option) const;
    // The argument given after an option that takes one; null when not given.
    const char *Value(const char *option) const;
    void Add(const char *option, const char *value = nullptr)
    {
        given_.push_back(option);
        values_.push_back(value ? value : "");
    }

private:
    std::vector<std::string> given_, values_;
};

struct Verb {
    const char *name;
    const char *usage;     // arguments, e.g. "FILE N OUT.tga"
    const char *summary;
    int arguments;         // exact number of arguments after the verb
    int (*run)(char **args, const VerbOptions &options);
    // The options it takes, blank-separated; a word without "--" names the
    // argument of the option before it ("--json --png FILE.png").
    const char *options = "";
    const char *help = "";     // what VERB --help adds: one line per option, then notes
    int listArguments = -1;    // with --list: this many arguments instead (-1: the same)
};

std::vector<Verb> &Verbs();

struct RegisterVerb {
    explicit RegisterVerb(const Verb &v) { Verbs().push_back(v); }
};

// The callback for analysis and decoding without a window: message boxes go
// to standard error as "Error: text"; pixels and the rest go to the frame
// sink (the cookie) when one is attached.
int ConsoleCallback(void *sink, int code, char *text, const char *caption);
// Why path cannot be read, as the shell says it ("FILE: Permission denied",
// "-: standard input is not read ..."), or "" when it opens for reading.
std::string InputProblem(const char *path);
// Analyses path for a verb. After an error its text goes to standard error,
// the stream is released and the result is null; a warning goes there too
// when warn is set. error, when given, gets the error's text.
// enoughPictures: as for AnalyzeMPEG, a scan that may stop early.
// sink: the frame sink of a verb that decodes frames.
struct MpegInfo;
class FrameSink;
MpegInfo *AnalyzeForVerb(const char *path, bool warn = true, std::string *error = nullptr, int32_t enoughPictures = 0,
                         FrameSink *sink = nullptr);
// AnalyzeMPEG with ConsoleCallback and a progress line on a terminal.
MpegInfo *AnalyzeWithProgress(const char *path, int32_t enoughPictures = 0, FrameSink *sink = nullptr);

// A frame number as a verb takes it: decimal digits, 0 to INT32_MAX.
bool ParseFrameNumber(const char *text, int *value);
