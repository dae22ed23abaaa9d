#include <cstdio>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "cli/json_writer.h"
#include "cli/verbs.h"
#include "present/display_order.h"
#include "present/frame_label.h"

namespace {

// Per frame its number, the type letter and play time its label shows, the
// label itself, and the offset of the picture the frame shows.
void PrintJson(const MpegInfo *info, const std::string &types)
{
    std::vector<int> shown = DisplayedPictures(info->picIndex, info->picCount);
    JsonWriter json(stdout);
    json.BeginArray();
    char line[80];
    for (int i = 0; i < info->picCount; i++) {
        FormatFrameLabel(line, info, i, types[i]);
        json.BeginObject();
        json.Key("number").Integer(i);
        json.Key("type").Char(types[i]);
        json.Key("time").Number(info->frameRate != 0.0 ? i / info->frameRate : 0.0);
        json.Key("label").String(line);
        json.Key("offset").Integer(info->picIndex[shown[i]].offset);
        json.EndObject();
    }
    json.EndArray();
}

int RunList(char **args, const VerbOptions &options)
{
    std::string error;
    MpegInfo *info = AnalyzeForVerb(args[0], true, &error);
    if (!info) {
        if (options.Has("--json"))
            WriteJsonFailure(stdout, args[0], error.data(), error.size());
        return 1;
    }
    // The letters in one pass: each line shows its frame's own type.
    std::string types = DisplayedTypes(info->picIndex, info->picCount);
    if (options.Has("--json")) {
        PrintJson(info, types);
    } else {
        char line[80];
        for (int i = 0; i < info->picCount; i++) {
            FormatFrameLabel(line, info, i, types[i]);
            puts(line);
        }
    }
    ReleaseMPEG(info);
    return 0;
}

}  // namespace

static RegisterVerb list_verb({"list", "FILE", "print one line per frame", 1, RunList, "--json",
                               "  --json  a JSON array, per frame: number, type, time (s), label and the offset\n"
                               "          of the picture it shows; on an error {\"file\", \"message\"}\n"});
