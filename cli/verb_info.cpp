#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "cli/json_writer.h"
#include "cli/verbs.h"
#include "container/transport.h"
#include "decoder/decoder.h"
#include "decoder/decoder_core.h"
#include "demux/demux.h"
#include "demux/program_split.h"
#include "present/bitrate.h"

namespace {

constexpr unsigned kVariableBitRate = 0x3FFFF;  // bit_rate_value of a stream that names no rate

int MessageLength(const char *message)
{
    int n = (int)strlen(message);
    return n > 0 && message[n - 1] == '\n' ? n - 1 : n;
}

const char *Container()
{
    if (DecoderInput().transportStream)
        return "transport";
    return systemStream ? "system" : "elementary";
}
const char *Codec() { return decoderCore.stream.mpeg2 ? "mpeg2video" : "mpeg1video"; }

// The frame rate as the fraction the header's code (and an MPEG-2 extension's
// n/d) makes, "30000/1001": the smallest denominator that gives it exactly.
std::string FrameRateRational(double rate)
{
    if (!(rate > 0))
        return "0/1";
    for (long base : {1L, 1001L})
        for (long d = 1; d <= 32; d++) {
            double n = rate * (double)(base * d);
            if (std::fabs(n - std::round(n)) < 1e-6 * n)
                return std::to_string(std::lround(n)) + "/" + std::to_string(base * d);
        }
    char text[40];
    snprintf(text, sizeof text, "%.0f/1000000", rate * 1e6);
    return text;
}

// "variable" when the header names no rate (bitRate is null then); an
// MPEG-1 header names the stream's rate, an MPEG-2 header its maximum.
const char *BitRateMode()
{
    if (decoderCore.bitRateValue == kVariableBitRate)
        return "variable";
    return decoderCore.stream.mpeg2 ? "maximum" : "constant";
}

// ffprobe's names: "tt" and "bb" for the top and the bottom field first.
const char *FieldOrderName(int32_t order)
{
    switch (order) {
    case kProgressive: return "progressive";
    case kTopFieldFirst: return "tt";
    case kBottomFieldFirst: return "bb";
    default: return nullptr;
    }
}

// "12:11" in lowest terms; null where there is none.
void AspectRatio(JsonWriter &json, const char *key, int64_t num, int64_t den)
{
    json.Key(key);
    if (num <= 0 || den <= 0) {
        json.Null();
        return;
    }
    int64_t g = std::gcd(num, den);
    json.String((std::to_string(num / g) + ":" + std::to_string(den / g)).c_str());
}

const char *AudioCodec(const SplitStream &s)
{
    switch (s.kind) {
    case SplitKind::mpegAudio: return "mpeg-audio";
    case SplitKind::ac3: return "ac3";
    case SplitKind::dts: return "dts";
    case SplitKind::aac: return "aac";
    case SplitKind::lpcm: return "lpcm";
    case SplitKind::eac3: return "eac3";
    case SplitKind::truehd: return "truehd";
    default: return "";
    }
}

void PrintText(const MpegInfo *info, const char *message, bool failed)
{
    printf("message: %.*s\n", MessageLength(message), message);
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

void PrintAudio(JsonWriter &json)
{
    std::vector<SplitStream> streams;
    if (currentInfo->hasAudio)
        ListDemuxOutputs(&streams);
    json.Key("audioStreams").BeginArray();
    for (const SplitStream &s : streams) {
        if (s.kind == SplitKind::video)
            continue;
        json.BeginObject();
        json.Key("id").String(s.id.c_str());
        json.Key("codec").String(AudioCodec(s));
        json.EndObject();
    }
    json.EndArray();
}

// The same names and values as the text form, with the file, the container,
// the codec and what a script needs beside them.
void PrintJson(const char *path, const MpegInfo *info, const char *message, bool failed)
{
    if (failed) {
        WriteJsonFailure(stdout, path, message, MessageLength(message));
        return;
    }
    JsonWriter json(stdout);
    json.BeginObject();
    json.Key("file").String(path);
    json.Key("message").String(message, MessageLength(message));
    {
        json.Key("container").String(Container());
        // Of a transport stream, the PID of the video read (the first
        // program with MPEG video), in hex as the audio ids are.
        if (DecoderInput().transportStream) {
            char pid[8];
            snprintf(pid, sizeof pid, "%x", (unsigned)DecoderInput().transportFormat.videoPid);
            json.Key("videoPid").String(pid);
        } else {
            json.Key("videoPid").Null();
        }
        json.Key("codec").String(Codec());
        json.Key("systemStream").Integer(systemStream);
        json.Key("width").Integer(info->width);
        json.Key("height").Integer(info->height);
        if (const char *order = FieldOrderName(info->fieldOrder))
            json.Key("fieldOrder").String(order);
        else
            json.Key("fieldOrder").Null();
        const Ratio &sar = info->sampleAspect;
        AspectRatio(json, "sampleAspectRatio", sar.num, sar.den);
        AspectRatio(json, "displayAspectRatio", (int64_t)sar.num * info->width, (int64_t)sar.den * info->height);
        json.Key("frameRate").Number(info->frameRate);
        json.Key("frameRateRational").String(FrameRateRational(info->frameRate).c_str());
        if (decoderCore.bitRateValue == kVariableBitRate)
            json.Key("bitRate").Null();
        else
            json.Key("bitRate").Number(info->bitRate);
        json.Key("bitRateMode").String(BitRateMode());
        // What the pictures take, beside what the header says (often only
        // the "variable" marker); null without pictures or frame rate.
        if (double measured = MeasuredBitRate(info); measured > 0)
            json.Key("measuredBitRate").Number(measured);
        else
            json.Key("measuredBitRate").Null();
        json.Key("duration").Number(info->frameRate > 0 ? info->picCount / info->frameRate : 0.0);
        json.Key("picCount").Integer(info->picCount);
        json.Key("gopCount").Integer(info->gopCount);
        json.Key("hasAudio").Integer(info->hasAudio ? 1 : 0);
        PrintAudio(json);
    }
    json.EndObject();
}

int RunInfo(char **args, const VerbOptions &options)
{
    std::string problem = InputProblem(args[0]);
    MpegInfo *info = problem.empty() ? AnalyzeWithProgress(args[0]) : nullptr;
    const char *message = info ? info->message : problem.c_str();
    bool failed = !info || (message[0] && message[0] != ' ');
    if (options.Has("--json"))
        PrintJson(args[0], info, message, failed);
    else
        PrintText(info, message, failed);
    // A warning is on standard error too, where a script's reader sees it.
    if (message[0])
        fprintf(stderr, "%s%.*s\n", info ? "" : "zunt-cli: ", MessageLength(message), message);
    if (info)
        ReleaseMPEG(info);
    return failed ? 1 : 0;
}

}  // namespace

static RegisterVerb info_verb({"info", "FILE", "print the stream's properties", 1, RunInfo, "--json",
                               "  --json  one JSON object: the same values, with container, codec, fieldOrder,\n"
                               "          sample/displayAspectRatio, frameRateRational, bitRateMode, duration,\n"
                               "          videoPid and audioStreams (see zunt-cli(1))\n"});
