// zunt-cli frame / frames: decode runs exactly as a click on a line of the
// frame list starts them, assembled by the frame sink and saved as TGA or
// PNG (by the name's extension; frames --png).

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "access/access.h"
#include "access/frame_cache.h"
#include "analysis/analysis.h"
#include "cli/verbs.h"
#include "decoder/decoder.h"
#include "base/hooks.h"
#include "output/safe_output.h"
#include "present/frame_sink.h"
#include "present/image_writer.h"

namespace {

// One frame or frames verb: where its images go and how far it got.
struct FrameJob {
    FrameJob(const char *output, bool many, const char *extension)
        : outputPath(output), series(many), seriesExtension(extension)
    {
    }

    const char *outputPath;        // frame: the file; frames: the folder
    bool series;                   // frames: one file per frame
    const char *seriesExtension;   // frames: "tga" or "png"
    int lastWanted = 0;
    int framesWritten = 0;
    bool writeFailed = false;
    FrameSink sink;  // assembles the frames saved

    std::string OutputName(int frame) const
    {
        std::string path = outputPath;
        if (series) {
            char name[16];
            snprintf(name, sizeof name, "/%06d.%s", frame, seriesExtension);
            path += name;
        }
        return path;
    }

    // Every output name of the run is checked before the first is written.
    bool OutputsMayBeWritten(int first, int last) const
    {
        for (int frame = first; frame <= last; frame++) {
            std::string path = OutputName(frame);
            OutputStatus status = CheckOutputTarget(path.c_str(), DecoderInput().fd);
            if (status != OutputStatus::ok) {
                fprintf(stderr, "zunt-cli: cannot write %s: %s\n", path.c_str(), OutputStatusText(status));
                return false;
            }
        }
        return true;
    }

    // The frameShown hook: the frame in the frame buffer is saved.
    void Save(int frame)
    {
        std::string path = OutputName(frame);
        if (const char *error =
                WriteImage(path.c_str(), FrameBuffer, sink.Width(), sink.Height(), DecoderInput().fd)) {
            fprintf(stderr, "zunt-cli: cannot write %s: %s\n", path.c_str(), error);
            writeFailed = true;
            StopDecoding();  // at once; the rest would fail too
            return;
        }
        framesWritten++;
        if (series && frame < lastWanted)
            sink.Receive(kHostShowFrame, CallbackArg(frame + 1), nullptr);
    }

    // Decodes frames first to last (lines of the file) and saves each.
    int Run(const char *file, const char *firstText, const char *lastText);
};

int FrameJob::Run(const char *file, const char *firstText, const char *lastText)
{
    int first, last;
    if (!ParseFrameNumber(firstText, &first) || !ParseFrameNumber(lastText, &last)) {
        fprintf(stderr, "zunt-cli: a frame number is a whole number from 0 on\n");
        return 2;
    }
    if (first > last) {
        fprintf(stderr, "zunt-cli: FIRST (%d) is after LAST (%d)\n", first, last);
        return 2;
    }
    // The run needs the index up to its restart picture; the scan goes on to
    // the picture after the last frame's references, so that the frames are
    // the index's (and to the end when the file has fewer, for the count).
    MpegInfo *info = AnalyzeForVerb(file, true, nullptr, last < INT32_MAX - 3 ? last + 3 : 0, &sink);
    if (!info)
        return 1;
    int status = 0;
    if (last >= info->picCount) {
        fprintf(stderr, "zunt-cli: frame %d is not a line of %s (it has %d, numbered from 0)\n",
                last, file, info->picCount);
        status = 1;
    } else if (!OutputsMayBeWritten(first, last)) {
        status = 1;
    } else {
        lastWanted = last;
        auto save = [this](int frame) { Save(frame); };
        ScopedHooks restore;
        Hooks().frameShown = FrameShownHook::To(save);
        // One pass over the frames, none shown twice: no frame is kept.
        FrameAccessCache().SetBound(1);
        // What a click on a line does: the frame to show, the window, the run.
        sink.Receive(kHostShowFrame, CallbackArg(first), nullptr);
        DecodeMPEG(info, first, last);
        int expected = last - first + 1;
        if (writeFailed) {
            status = 1;
        } else if (framesWritten < expected) {
            fprintf(stderr, "zunt-cli: %s ended before frame %d\n", file, first + framesWritten);
            status = 1;
        }
    }
    ReleaseMPEG(info);
    sink.FreeBuffer();
    return status;
}

// Woven frames, or with --fields an interlaced frame's two fields stacked,
// as the window's "Show fields" shows them.
void SetLayout(const VerbOptions &options, FrameSink *sink)
{
    sink->SetFieldLayout(options.Has("--fields") ? FieldLayout::Stacked : FieldLayout::Woven);
}

int RunFrame(char **args, const VerbOptions &options)
{
    FrameJob job{args[2], false, nullptr};
    SetLayout(options, &job.sink);
    return job.Run(args[0], args[1], args[1]);
}

int RunFrames(char **args, const VerbOptions &options)
{
    FrameJob job{args[3], true, options.Has("--png") ? "png" : "tga"};
    SetLayout(options, &job.sink);
    return job.Run(args[0], args[1], args[2]);
}

}  // namespace

static RegisterVerb frame_verb({"frame", "FILE N OUT.tga|OUT.png", "save frame N as a TGA or PNG image", 3, RunFrame,
                                "--fields",
                                "  --fields  an interlaced frame's two fields one above the other\n"
                                "OUT is written as PNG when its name ends in .png, as TGA otherwise.\n"});
static RegisterVerb frames_verb({"frames", "FILE FIRST LAST DIR", "save frames FIRST to LAST as DIR/NNNNNN.tga",
                                 4, RunFrames, "--fields --png",
                                 "  --fields  an interlaced frame's two fields one above the other\n"
                                 "  --png     DIR/NNNNNN.png images instead of TGA\n"});
