#include <cstdio>
#include <cstring>

#include "analysis/analysis.h"
#include "cli/verbs.h"
#include "demux/demux.h"

static int RunDemux(char **args, const VerbOptions &)
{
    MpegInfo *info = AnalyzeForVerb(args[0], false);
    if (!info)
        return 1;
    const char *error = DemuxMPEG();
    ReleaseMPEG(info);
    if (!error)
        return 0;
    size_t n = strlen(error);
    fprintf(stderr, "%s%s", error, n && error[n - 1] == '\n' ? "" : "\n");
    return 1;
}

static RegisterVerb demux_verb({"demux", "FILE", "split a system stream into FILE.m1v and FILE.mp3", 1, RunDemux});
