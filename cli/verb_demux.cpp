#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/analysis.h"
#include "cli/progress_line.h"
#include "cli/verbs.h"
#include "demux/demux.h"
#include "demux/program_split.h"
#include "present/status_text.h"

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
    if (DemuxResult listed = ListDemuxOutputs(&streams); listed.Text()) {
        PrintError(listed.Text());
        return 1;
    }
    for (const SplitStream &s : streams)
        printf("%s %s %s\n", s.kind == SplitKind::video ? "video" : "audio", s.id.c_str(), OneLine(s.path).c_str());
    return 0;
}

// --no-clobber: the first output that something already stands at, or
// null when there is none (or the outputs cannot be named: the split says why).
std::string FirstExisting()
{
    std::vector<SplitStream> streams;
    if (ListDemuxOutputs(&streams).Text())
        return "";
    std::vector<std::string> paths;
    for (const SplitStream &s : streams)
        paths.push_back(s.path);
    std::vector<std::string> existing = ExistingPaths(paths);
    return existing.empty() ? "" : existing.front();
}

int RunDemux(char **args, const VerbOptions &options)
{
    // A split walks the file itself and needs only its first headers: the
    // scan stops at the first picture. An MPEG-1 system stream's listing
    // takes the audio stream the whole scan found, so it scans to the end.
    MpegInfo *info = AnalyzeForVerb(args[0], false, nullptr, 1);
    bool listing = options.Has("--list") || options.Has("--no-clobber");
    bool wholeScan = false;
    if (info && listing && !IsProgramOrTransportStream()) {
        ReleaseMPEG(info);
        info = AnalyzeForVerb(args[0], false);
        wholeScan = true;
    }
    if (!info)
        return 1;
    if (options.Has("--list")) {
        int status = List();
        ReleaseMPEG(info);
        return status;
    }
    if (options.Has("--no-clobber")) {
        std::string existing = FirstExisting();
        if (!existing.empty()) {
            fprintf(stderr, "zunt-cli: %s exists; nothing written (--no-clobber)\n", existing.c_str());
            ReleaseMPEG(info);
            return 1;
        }
    }
    DemuxResult result;
    bool decided = true;
    {
        ProgressLine progress("Demultiplexing video/audio ...");
        result = wholeScan ? DemuxMPEG() : DemuxMPEGAfterFirstPicture(&decided);
    }
    if (!decided) {
        // The one walk could not stand for the whole scan: load it all.
        ReleaseMPEG(info);
        if (!(info = AnalyzeForVerb(args[0], false)))
            return 1;
        ProgressLine progress("Demultiplexing video/audio ...");
        result = DemuxMPEG();
    }
    ReleaseMPEG(info);
    if (!result.Text())
        return 0;
    PrintError(result.Text());
    return 1;
}

}  // namespace

static RegisterVerb demux_verb({"demux", "FILE",
                                "split FILE into its video and audio streams beside it (--list: only name them)", 1,
                                RunDemux, "--list --no-clobber",
                                "  --list        one line per output, \"video|audio ID PATH\"; nothing is written\n"
                                "  --no-clobber  write nothing when any output exists already (without it,\n"
                                "                existing outputs are replaced)\n"});
