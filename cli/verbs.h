// zunt-cli verbs register themselves here, one file each.
#pragma once

#include <string>
#include <vector>

struct Verb {
    const char *name;
    const char *usage;     // arguments, e.g. "FILE N OUT.tga"
    const char *summary;
    int arguments;         // exact number of arguments after the verb
    int (*run)(char **args);
};

std::vector<Verb> &Verbs();

struct RegisterVerb {
    explicit RegisterVerb(const Verb &v) { Verbs().push_back(v); }
};

// The callback for analysis and decoding without a window: message boxes go
// to standard error as "Error: text"; pixels and the rest go to the frame
// sink when one is attached.
int ConsoleCallback(int code, char *text, const char *caption);
// Analyses path for a verb. After an error its text goes to standard error,
// the stream is released and the result is null; a warning goes there too
// when warn is set.
struct MpegInfo;
MpegInfo *AnalyzeForVerb(const char *path, bool warn = true);
