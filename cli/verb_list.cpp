#include <cstdio>

#include "analysis/analysis.h"
#include "cli/verbs.h"
#include "ui/core/frame_label.h"

static int RunList(char **args, const VerbOptions &)
{
    MpegInfo *info = AnalyzeForVerb(args[0]);
    if (!info)
        return 1;
    char line[80];
    for (int i = 0; i < info->picCount; i++) {
        FormatFrameLabel(line, info, i);
        puts(line);
    }
    ReleaseMPEG(info);
    return 0;
}

static RegisterVerb list_verb({"list", "FILE", "print one line per frame", 1, RunList});
