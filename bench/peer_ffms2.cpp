// The ffms2 peer of `zunt-cli frame` as a process of its own:
//   zunt_bench_ffms2 index FILE INDEX       indexes FILE once (untimed);
//   zunt_bench_ffms2 frame FILE INDEX N OUT.tga
//     opens FILE with that index and writes frame N as an RGB24 TGA.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <ffms.h>

#include "bench/peer_tga.h"

namespace {

// info points into text of the same object, so a copy would still send its messages to the first
// one's buffer.
struct Error {
    char text[1024] = {};
    FFMS_ErrorInfo info{0, 0, sizeof text, text};
};

int Ffms2Index(const char *file, const char *indexFile)
{
    Error e;
    FFMS_Indexer *indexer = FFMS_CreateIndexer(file, &e.info);
    // FFMS_DoIndexing2 frees the indexer even when it fails, so only the index is left to destroy.
    FFMS_Index *index = indexer ? FFMS_DoIndexing2(indexer, FFMS_IEH_ABORT, &e.info) : nullptr;
    bool ok = index && FFMS_WriteIndex(indexFile, index, &e.info) == 0;
    if (index)
        FFMS_DestroyIndex(index);
    if (!ok)
        fprintf(stderr, "ffms2: %s\n", e.text);
    return ok ? 0 : 1;
}

int Ffms2(const char *file, const char *indexFile, int n, const char *out)
{
    Error e;
    FFMS_Index *index = FFMS_ReadIndex(indexFile, &e.info);
    int track = index ? FFMS_GetFirstTrackOfType(index, FFMS_TYPE_VIDEO, &e.info) : -1;
    FFMS_VideoSource *video = track >= 0 ? FFMS_CreateVideoSource(file, track, index, 1, FFMS_SEEK_NORMAL, &e.info)
                                         : nullptr;
    // The video source does not need the index once it is created, so the index goes here whether
    // or not that worked.
    if (index)
        FFMS_DestroyIndex(index);
    if (!video)
        return 1;
    // Frame 0 is fetched for its size: with the encoded width and height as output size, the
    // conversion changes the pixel format and does not scale.
    const FFMS_Frame *first = FFMS_GetFrame(video, 0, &e.info);
    const int formats[] = {FFMS_GetPixFmt("rgb24"), -1};
    if (!first || FFMS_SetOutputFormatV2(video, formats, first->EncodedWidth, first->EncodedHeight,
                                         FFMS_RESIZER_BICUBIC, &e.info) != 0)
        return 1;
    const FFMS_Frame *frame = FFMS_GetFrame(video, n, &e.info);
    // The frame belongs to the video source, so it is written before the source is destroyed. Its
    // rows lie Linesize[0] bytes apart, which can be more than width * 3.
    bool ok = frame && WriteTga(out, frame->Data[0], frame->ScaledWidth, frame->ScaledHeight, frame->Linesize[0]);
    FFMS_DestroyVideoSource(video);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv)
{
    FFMS_Init(0, 0);
    if (argc == 4 && !strcmp(argv[1], "index"))
        return Ffms2Index(argv[2], argv[3]);
    if (argc == 6 && !strcmp(argv[1], "frame"))
        return Ffms2(argv[2], argv[3], atoi(argv[4]), argv[5]);
    fprintf(stderr, "usage: zunt_bench_ffms2 index FILE INDEX | frame FILE INDEX N OUT.tga\n");
    return 2;
}
