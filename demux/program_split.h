// The split of MPEG-2 program streams and transport streams: the video
// into NAME.m2v (NAME.m1v for MPEG-1 video) and each audio stream into
// NAME.ID.EXT beside the source.
#pragma once

#include <string>
#include <vector>

#include "demux/demux.h"

enum class SplitKind { video, mpegAudio, ac3, dts, aac, lpcm, eac3, truehd };

struct SplitStream {
    int key;          // stream id (0xE0, 0xC0-0xDF), 0xBD00 | sub-stream id, or the PID
    SplitKind kind;
    std::string id;   // the key as the name shows it, in hex ("c0", "80", "1100")
    std::string ext;  // m2v, m1v, mp2, mp3, ac3, dts, aac, eac3, thd, wav
    std::string path;
    // LPCM: from the first packet's header, and that header's size.
    int bits = 0, rate = 0, channels = 0, header = 6;
};

// True when the loaded file is an MPEG-2 program stream or a transport
// stream (split by SplitProgramStreams), false for an MPEG-1 system stream
// or an elementary stream.
bool IsProgramOrTransportStream();

// The streams that the split writes, in the order the file brings them, with
// their output paths. Reads the file. Null, or a constant text on failure.
const char *ListSplitStreams(std::vector<SplitStream> *streams);

// What refuses the split of streams before anything is written: LPCM
// samples that are not 16 bits, and output names that cannot be written.
DemuxResult CheckSplitStreams(const std::vector<SplitStream> &streams);

// Writes every stream of ListSplitStreams; each output appears only when the
// whole split succeeded.
DemuxResult SplitProgramStreams();

// What DemuxMPEG writes for the loaded file, for every container (an MPEG-1
// system stream: its video and one audio stream), found by the split's own
// walk without writing. No text, or the text DemuxMPEG would say: it fails
// exactly when the split would (a full disk aside). Writes nothing.
DemuxResult ListDemuxOutputs(std::vector<SplitStream> *streams);
