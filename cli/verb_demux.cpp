#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/analysis.h"
#include "cli/progress_line.h"
#include "cli/verbs.h"
#include "demux/demux.h"
#include "demux/program_split.h"

namespace {

void PrintError(const char *error)
{
    size_t n = strlen(error);
    fprintf(stderr, "%s%s", error, n && error[n - 1] == '\n' ? "" : "\n");
}

// A path on one line whatever bytes it holds: control characters as \n,
// \t, \r or \xHH, a backslash doubled; every other byte as it is.
std::string OneLine(const std::string &path)
{
    std::string out;
    for (unsigned char c : path) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += (char)c;
        }
    }
    return out;
}

// --list: one line per output, "video e0 PATH" or "audio ID PATH".
int List()
{
    std::vector<SplitStream> streams;
    if (const char *error = ListDemuxOutputs(&streams)) {
        PrintError(error);
        return 1;
    }
    for (const SplitStream &s : streams)
        printf("%s %s %s\n", s.kind == SplitKind::video ? "video" : "audio", s.id.c_str(), OneLine(s.path).c_str());
    return 0;
}

int RunDemux(char **args, const VerbOptions &options)
{
    MpegInfo *info = AnalyzeForVerb(args[0], false);
    if (!info)
        return 1;
    if (options.Has("--list")) {
        int status = List();
        ReleaseMPEG(info);
        return status;
    }
    const char *error;
    {
        ProgressLine progress("Demultiplexing video/audio ...");
        error = DemuxMPEG();
    }
    ReleaseMPEG(info);
    if (!error)
        return 0;
    PrintError(error);
    return 1;
}

}  // namespace

static RegisterVerb demux_verb({"demux", "FILE",
                                "split FILE into its video and audio streams beside it (--list: only name them)", 1,
                                RunDemux, "--list",
                                "  --list  one line per output, \"video|audio ID PATH\"; nothing is written\n"});
