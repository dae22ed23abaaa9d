#include <cstdio>
#include <cstring>

#include "analysis/analysis.h"
#include "cli/progress_line.h"
#include "cli/verbs.h"
#include "present/frame_sink.h"

int ConsoleCallback(int code, char *text, const char *caption)
{
    if (code == -3) {
        fprintf(stderr, "Error: %s", text ? text : "");
        if (text && *text && text[strlen(text) - 1] != '\n')
            fputc('\n', stderr);
        fflush(stderr);
        return 0;
    }
    return FrameSinkCallback(code, text, caption);
}

MpegInfo *AnalyzeWithProgress(const char *path)
{
    ProgressLine progress("Loading video ...");
    return AnalyzeMPEG(path, ConsoleCallback);
}

MpegInfo *AnalyzeForVerb(const char *path, bool warn)
{
    MpegInfo *info = AnalyzeWithProgress(path);
    size_t n = strlen(info->message);
    if (n && info->message[0] != ' ') {
        fprintf(stderr, "%s%s", info->message, info->message[n - 1] == '\n' ? "" : "\n");
        ReleaseMPEG(info);
        return nullptr;
    }
    if (n && warn)
        fprintf(stderr, "%s\n", info->message);
    return info;
}
