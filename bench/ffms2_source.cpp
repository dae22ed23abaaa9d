/*
 * Opens a video through ffms2 by indexing the file, taking its first video track and setting RGB24
 * output at the caller's size, then decodes frames by number. FfmsOpen's result serves the other
 * functions until FfmsClose frees it.
 */
#include "bench/ffms2_source.h"

#include <ffms.h>

struct FfmsSource {
    FFMS_VideoSource *video;
    int frames;
};

namespace {

// info points into this object's own text, so a copy would still write to the original.
struct Error {
    char text[1024] = {};
    FFMS_ErrorInfo info{0, 0, sizeof text, text};
};

}  // namespace

FfmsSource *FfmsOpen(const std::string &path, int width, int height, std::string *error)
{
    static const bool initialised = (FFMS_Init(0, 0), true);
    (void)initialised;
    Error e;
    // Each step runs only if the one before succeeded, so e keeps the first failure's text.
    FFMS_Indexer *indexer = FFMS_CreateIndexer(path.c_str(), &e.info);
    FFMS_Index *index = indexer ? FFMS_DoIndexing2(indexer, FFMS_IEH_ABORT, &e.info) : nullptr;
    int track = index ? FFMS_GetFirstTrackOfType(index, FFMS_TYPE_VIDEO, &e.info) : -1;
    FFMS_VideoSource *video = track >= 0 ? FFMS_CreateVideoSource(path.c_str(), track, index, 1, FFMS_SEEK_NORMAL, &e.info)
                                         : nullptr;
    if (index)
        FFMS_DestroyIndex(index);
    // The list of accepted formats ends at -1.
    const int formats[] = {FFMS_GetPixFmt("rgb24"), -1};
    if (!video || FFMS_SetOutputFormatV2(video, formats, width, height, FFMS_RESIZER_BICUBIC, &e.info) != 0) {
        if (video)
            FFMS_DestroyVideoSource(video);
        *error = std::string("ffms2: ") + e.text;
        return nullptr;
    }
    return new FfmsSource{video, FFMS_GetVideoProperties(video)->NumFrames};
}

int FfmsFrameCount(const FfmsSource *s)
{
    return s->frames;
}

bool FfmsGetFrame(FfmsSource *s, int n)
{
    Error e;
    return FFMS_GetFrame(s->video, n, &e.info) != nullptr;
}

void FfmsClose(FfmsSource *s)
{
    if (!s)
        return;
    FFMS_DestroyVideoSource(s->video);
    delete s;
}
