#include <cstdio>
#include <cstring>

#include "analysis/analysis.h"
#include "cli/json_writer.h"
#include "cli/verbs.h"
#include "container/transport.h"
#include "decoder/decoder.h"
#include "decoder/decoder_core.h"

namespace {

int MessageLength(const MpegInfo *info)
{
    int n = (int)strlen(info->message);
    return n > 0 && info->message[n - 1] == '\n' ? n - 1 : n;
}

const char *Container()
{
    if (DecoderInput().transportStream)
        return "transport";
    return systemStream ? "system" : "elementary";
}
const char *Codec() { return decoderCore.stream.mpeg2 ? "mpeg2video" : "mpeg1video"; }

void PrintText(const MpegInfo *info, bool failed)
{
    printf("message: %.*s\n", MessageLength(info), info->message);
    if (failed)
        return;
    printf("systemStream: %d\n", systemStream);
    printf("width: %d\n", info->width);
    printf("height: %d\n", info->height);
    printf("frameRate: %.6f\n", info->frameRate);
    printf("bitRate: %.0f\n", info->bitRate);
    printf("picCount: %d\n", info->picCount);
    printf("gopCount: %d\n", info->gopCount);
    printf("hasAudio: %d\n", info->hasAudio ? 1 : 0);
}

// The same names and values as the text form, with the file, the container
// and the codec beside them.
void PrintJson(const char *path, const MpegInfo *info, bool failed)
{
    JsonWriter json(stdout);
    json.BeginObject();
    json.Key("file").String(path);
    json.Key("message").String(info->message, MessageLength(info));
    if (!failed) {
        json.Key("container").String(Container());
        json.Key("codec").String(Codec());
        json.Key("systemStream").Integer(systemStream);
        json.Key("width").Integer(info->width);
        json.Key("height").Integer(info->height);
        json.Key("frameRate").Number(info->frameRate);
        json.Key("bitRate").Number(info->bitRate);
        json.Key("picCount").Integer(info->picCount);
        json.Key("gopCount").Integer(info->gopCount);
        json.Key("hasAudio").Integer(info->hasAudio ? 1 : 0);
    }
    json.EndObject();
}

int RunInfo(char **args, const VerbOptions &options)
{
    MpegInfo *info = AnalyzeWithProgress(args[0]);
    bool failed = info->message[0] && info->message[0] != ' ';
    if (options.Has("--json"))
        PrintJson(args[0], info, failed);
    else
        PrintText(info, failed);
    if (failed)
        fprintf(stderr, "%.*s\n", MessageLength(info), info->message);
    ReleaseMPEG(info);
    return failed ? 1 : 0;
}

}  // namespace

static RegisterVerb info_verb({"info", "FILE", "print the stream's properties", 1, RunInfo, "--json"});
