#include <cstdio>

#include "analysis/analysis.h"
#include "decoder/decoder.h"
#include "cli/verbs.h"

static void PrintMessage(const MpegInfo *info)
{
    int n = (int)__builtin_strlen(info->message);
    if (n > 0 && info->message[n - 1] == '\n')
        n--;
    printf("message: %.*s\n", n, info->message);
}

static int RunInfo(char **args, const VerbOptions &)
{
    MpegInfo *info = AnalyzeMPEG(args[0], ConsoleCallback);
    PrintMessage(info);
    int status = 0;
    if (info->message[0] && info->message[0] != ' ') {
        fprintf(stderr, "%s%s", info->message,
                info->message[__builtin_strlen(info->message) - 1] == '\n' ? "" : "\n");
        status = 1;
    } else {
        printf("systemStream: %d\n", systemStream);
        printf("width: %d\n", info->width);
        printf("height: %d\n", info->height);
        printf("frameRate: %.6f\n", info->frameRate);
        printf("bitRate: %.0f\n", info->bitRate);
        printf("picCount: %d\n", info->picCount);
        printf("gopCount: %d\n", info->gopCount);
        printf("hasAudio: %d\n", info->hasAudio ? 1 : 0);
    }
    ReleaseMPEG(info);
    return status;
}

static RegisterVerb info_verb({"info", "FILE", "print the stream's properties", 1, RunInfo});
