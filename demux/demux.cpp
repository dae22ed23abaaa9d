// DemuxMPEG: one walk over the loaded MPEG-1 system stream; the payload of
// video stream 0xE0 and of one audio stream goes to two files.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/mpeg_info.h"
#include "base/progress.h"
#include "container/packet_header.h"
#include "container/packet_walker.h"
#include "container/prefix_search.h"
#include "container/start_codes.h"
#include "decoder/decoder.h"
#include "demux/demux.h"
#include "demux/program_split.h"
#include "output/safe_output.h"

namespace {

const char kNoFile[] = "no file available";
const char kNoAudio[] = "file contains no audio";
const char kNoSystemStartCode[] = "No SYSTEM_START_CODE";
const char kBadHeader[] = "Error in packet header";
const char kBadAfterStd[] = "Error 2 in packet header\n";
const char kBadTimeStamp[] = "Error 3in packet header";
const char kReadError[] = "read error in the source file";
const char kCutHeader[] = "file ends inside a unit header";
const char kNoMemory[] = "not enough memory to split the file";
// A write failed; the text naming the output comes from failedOutput.
const char kWriteFailed[] = "write failed";

int64_t FileSize(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 ? (int64_t)st.st_size : 0;
}

// Whether the video payload, read as one stream, holds the system end
// code 00 00 01 B9 anywhere, also across packets (a whole scan stops there).
struct EndCodeWatch {
    void Feed(const uint8_t *p, size_t n);
    bool found = false;
    uint8_t tail[3] = {};  // the stream's last bytes before p
    size_t tailBytes = 0;
};

void EndCodeWatch::Feed(const uint8_t *p, size_t n)
{
    // Codes that begin in the kept bytes and end in p.
    uint8_t joint[6];
    size_t head = std::min<size_t>(n, 3);
    memcpy(joint, tail, tailBytes);
    memcpy(joint + tailBytes, p, head);
    for (size_t i = 0; i + 4 <= tailBytes + head && i < tailBytes; i++)
        found |= joint[i] == 0 && joint[i + 1] == 0 && joint[i + 2] == 1 && joint[i + 3] == kSystemEndCode;
    // Codes within p, passing slices over (the search reads p[to]).
    if (n >= 4)
        for (size_t j = FindPrefixOneNotSlice(p, 2, n - 1); j < n - 1; j = FindPrefixOneNotSlice(p, j + 1, n - 1))
            found |= p[j + 1] == kSystemEndCode;
    size_t total = tailBytes + n, keep = std::min<size_t>(total, 3);
    uint8_t last[3];
    for (size_t k = 0; k < keep; k++) {
        size_t at = total - keep + k;  // in the joint stream of tail and p
        last[k] = at < tailBytes ? tail[at] : p[at - tailBytes];
    }
    memcpy(tail, last, keep);
    tailBytes = keep;
}

// What the whole scan of an MPEG-1 system stream finds of its audio, taken
// by the split's own walk instead, and whether that walk stands for the
// scan's: it does while every unit is one the scan's walk reads alike.
struct AudioCensus {
    uint32_t mpegAudio = 0;  // bit k: stream 0xC0 + k
    int firstMpegAudio = -1;
    bool hasAudio = false;
    bool exact = true;
    EndCodeWatch video;
};

// One run of the split: the walk over the source, the two outputs and what
// the run has written. Damage ends the run with its text; the payload
// before it is kept.
struct SystemSplit {
    // dry: nothing is written (the listing, which must fail exactly where
    // the split does). The walk starts where the load found the first unit,
    // as the scan's does: the first pack of a file cut at any byte.
    SystemSplit(int fd, bool dry)
        : walker(fd, std::max<int64_t>(currentInfo->findings.firstOffset, 0)), dryRun(dry), progress(FileSize(fd))
    {
    }

    // With census, the payload of stream 0xC0 goes to audio and that of the
    // first other MPEG audio stream to firstAudio (audioStream unused), and
    // census takes what the scan would find.
    const char *Run(SafeOutput *video, SafeOutput *audio, uint8_t audioStream, AudioCensus *census = nullptr,
                    SafeOutput *firstAudio = nullptr);
    const char *Walk(SafeOutput *video, SafeOutput *audio, uint8_t audioStream, AudioCensus *census,
                     SafeOutput *firstAudio);
    bool Write(SafeOutput *out, const uint8_t *bytes, size_t n);
    void Settle();

    PacketWalker walker;
    SafeOutput *outputs[3] = {};  // what Run writes to
    bool dryRun;
    ProgressMeter progress;
    SafeOutput *failedOutput = nullptr;  // the output whose write failed
    // Payload bytes written: a run that fails before any payload leaves no
    // output behind.
    uint64_t payloadWritten = 0;
};

bool SystemSplit::Write(SafeOutput *out, const uint8_t *bytes, size_t n)
{
    payloadWritten += n;
    if (dryRun || OutputWriteInPlace(out, bytes, n))
        return true;
    failedOutput = out;
    return false;
}

// The payloads written in place from the walker's block go out before it
// moves, and once the walk is over.
void SystemSplit::Settle()
{
    for (SafeOutput *o : outputs)
        if (o && o->fd >= 0 && !OutputWritePending(o) && !failedOutput)
            failedOutput = o;
}

// The header's damage as the split names it.
const char *HeaderText(const WalkedUnit &u)
{
    switch (u.header) {
    case HeaderResult::ok:
        return nullptr;
    case HeaderResult::badByte:
        return kBadHeader;
    case HeaderResult::badAfterStd:
        return kBadAfterStd;
    case HeaderResult::badTimeStamp:
        return kBadTimeStamp;
    case HeaderResult::cut:
        // Only a file that ends inside the header is cut; a packet shorter
        // than its header is malformed.
        return u.truncated ? kCutHeader : kBadHeader;
    }
    return kBadHeader;
}

const char *SystemSplit::Run(SafeOutput *video, SafeOutput *audio, uint8_t audioStream, AudioCensus *census,
                             SafeOutput *firstAudio)
{
    if (!walker.Ready())
        return walker.ReadFailed() ? kReadError : kNoMemory;
    if (!dryRun) {
        outputs[0] = video;
        outputs[1] = audio;
        outputs[2] = firstAudio;
        walker.OnBlockMove([](void *split) { static_cast<SystemSplit *>(split)->Settle(); }, this);
    }
    const char *result = Walk(video, audio, audioStream, census, firstAudio);
    if (!dryRun)
        Settle();
    return failedOutput && !result ? kWriteFailed : result;
}

const char *SystemSplit::Walk(SafeOutput *video, SafeOutput *audio, uint8_t audioStream, AudioCensus *census,
                              SafeOutput *firstAudio)
{
    walker.UseMpeg1SplitRules();
    walker.Want(kVideoStream0);
    walker.Want(audioStream);
    if (census)
        for (int id = kAudioStream0; id <= kLastAudioStream; id++)
            walker.Want(id);
    for (;;) {
        if (progress.Report(walker.Offset()))
            return kDemuxCancelled;
        const WalkedUnit &u = walker.Next();
        switch (u.item) {
        case WalkItem::end:
            return nullptr;
        case WalkItem::eof:
            return walker.ReadFailed() ? kReadError : nullptr;
        case WalkItem::stray:
            // mplex pads sectors with zero bytes between units.
            if (u.allZero)
                continue;
            return kNoSystemStartCode;
        case WalkItem::strayCode:
            return kNoSystemStartCode;
        case WalkItem::pack:
            if (u.header == HeaderResult::cut)
                return kCutHeader;
            // The scan's walk reads an MPEG-2 pack header as such.
            if (census && u.bytesRead >= 5 && (u.bytes[4] & 0xC0) == 0x40)
                census->exact = false;
            continue;
        case WalkItem::packet:
            break;
        }
        // A unit whose start code or length the file's end cuts, of any stream.
        if (u.header == HeaderResult::cut && u.bytesRead < 6)
            return kCutHeader;
        SafeOutput *to = u.streamId == kVideoStream0 ? video : u.streamId == audioStream ? audio : nullptr;
        bool checked = to != nullptr;  // its header was read (a stream asked for)
        if (census) {
            // A packet of no stream is the split's reading alone.
            census->exact = census->exact && u.streamId >= 0;
            bool mpegAudio = IsMpegAudioStream((uint8_t)u.streamId);
            if (mpegAudio) {
                census->mpegAudio |= 1u << (u.streamId - kAudioStream0);
                if (census->firstMpegAudio < 0)
                    census->firstMpegAudio = u.streamId;
            }
            census->hasAudio = census->hasAudio || IsAudioPacket(u.streamId, u.subStreamId);
            if (u.streamId == kVideoStream0)
                to = video;
            else if (u.streamId == kAudioStream0)
                to = audio;
            else
                to = mpegAudio && u.streamId == census->firstMpegAudio ? firstAudio : nullptr;
            // Every MPEG audio stream is asked for: a damaged header of
            // one the split drops ends this walk too (the caller then
            // splits the classic way), since the walk would go on 3 bytes
            // after it, not after the packet.
            checked = to || mpegAudio;
        }
        if (!checked)
            continue;
        if (const char *damage = HeaderText(u))
            return damage;
        if (!to)
            continue;
        if (census && to == video && u.payloadSize > 0)
            census->video.Feed(u.payload, u.payloadSize);
        if (u.payloadSize > 0 && !Write(to, u.payload, u.payloadSize))
            return kWriteFailed;
    }
}

// Audio stream 0, or the first MPEG audio stream the file brings.
uint8_t SplitAudioStream()
{
    const ScanFindings &scan = currentInfo->findings;
    return (scan.mpegAudio & 1) || scan.firstMpegAudio == 0 ? kAudioStream0 : (uint8_t)scan.firstMpegAudio;
}

}  // namespace

const char kDemuxCancelled[] = "Demultiplexing cancelled";

bool DemuxResult::Cancelled() const { return said_ && text_ == kDemuxCancelled; }

namespace {

// The MPEG-1 split's outputs: the audio stream it takes and both names.
struct SystemSplitNames {
    uint8_t audioStream;
    char videoPath[kOutputPathSize];
    char audioPath[kOutputPathSize];
};

// The names of the MPEG-1 system-stream split and their checks, made before
// anything is read or written.
DemuxResult PrepareSystemSplit(SystemSplitNames *names)
{
    names->audioStream = SplitAudioStream();
    const char *source = currentInfo->path;
    MakeOutputPath(names->videoPath, source, "m1v");
    MakeOutputPath(names->audioPath, source, "mp3");
    // Outputs named like the source would replace the file being read.
    if (HasExtension(source, "m1v") || HasExtension(source, "mp3"))
        return kOverwritesSourceText;
    std::string targets[] = {names->videoPath, names->audioPath};
    size_t refused = 0;
    int error = 0;
    OutputStatus check = CheckOutputTargets(targets, DecoderInput().fd, &refused, &error);
    if (check == OutputStatus::overwritesSource)
        return kOverwritesSourceText;
    if (check != OutputStatus::ok)
        return OutputFailureText(targets[refused], check, error);
    return nullptr;
}

}  // namespace

DemuxResult DemuxMPEG()
{
    if (!currentInfo)
        return kNoFile;
    // MPEG-2 program streams and transport streams have a split of their
    // own, which writes the video alone when there is no audio.
    if (IsProgramOrTransportStream())
        return SplitProgramStreams();
    if (!currentInfo->hasAudio)
        return kNoAudio;
    // Both names are checked before anything is created.
    SystemSplitNames names;
    if (DemuxResult refused = PrepareSystemSplit(&names); refused.Text())
        return refused;
    if (DecoderInput().fd < 0)
        return kReadError;
    SafeOutput video, audio;
    if (OutputOpen(&video, names.videoPath, DecoderInput().fd) != OutputStatus::ok)
        return OutputFailureText(video);
    if (OutputOpen(&audio, names.audioPath, DecoderInput().fd) != OutputStatus::ok)
        return OutputFailureText(audio);
    SystemSplit split(DecoderInput().fd, false);
    DemuxResult result = split.Run(&video, &audio, names.audioStream);
    // A run stopped by the user replaces nothing, whatever it wrote; so does
    // one that could not write, or that failed before any payload. The
    // payload before a damaged unit is kept.
    if (split.progress.Stopped())
        return kDemuxCancelled;
    if (split.failedOutput)
        return OutputFailureText(*split.failedOutput);
    if (result.Text() && split.payloadWritten == 0)
        return result;
    SafeOutput *both[] = {&video, &audio};
    size_t failed = 0;
    if (OutputCommitAll(both, &failed) != OutputStatus::ok)
        return OutputFailureText(*both[failed]);
    result.written = {names.videoPath, names.audioPath};
    return result;
}

DemuxResult DemuxMPEGAfterFirstPicture(bool *decided)
{
    *decided = true;
    if (!currentInfo || IsProgramOrTransportStream())
        return DemuxMPEG();
    *decided = false;
    if (!systemStream || DecoderInput().fd < 0)
        return nullptr;
    // A refused name, or an output that cannot be made, is left to the
    // classic way (which says first when the file has no audio).
    SystemSplitNames names;
    if (PrepareSystemSplit(&names).Text())
        return nullptr;
    SafeOutput video, audio0, firstAudio;
    for (SafeOutput *o : {&video, &audio0, &firstAudio})
        if (OutputOpen(o, o == &video ? names.videoPath : names.audioPath, DecoderInput().fd) != OutputStatus::ok)
            return nullptr;
    SystemSplit split(DecoderInput().fd, false);
    AudioCensus census;
    const char *result = split.Run(&video, &audio0, kAudioStream0, &census, &firstAudio);
    *decided = true;
    if (split.progress.Stopped())
        return kDemuxCancelled;
    if (split.failedOutput)
        return OutputFailureText(*split.failedOutput);
    // Damage, or a walk the scan's may not match: the classic way.
    if (result || !census.exact || census.video.found) {
        *decided = false;
        return nullptr;
    }
    if (!census.hasAudio)
        return kNoAudio;
    // The stream SplitAudioStream would take after the whole scan.
    bool stream0 = (census.mpegAudio & 1) || census.firstMpegAudio < 0;
    SafeOutput *both[] = {&video, stream0 ? &audio0 : &firstAudio};
    size_t failed = 0;
    if (OutputCommitAll(both, &failed) != OutputStatus::ok)
        return OutputFailureText(*both[failed]);
    DemuxResult done;
    done.written = {names.videoPath, names.audioPath};
    return done;
}

DemuxResult ListDemuxOutputs(std::vector<SplitStream> *streams)
{
    streams->clear();
    if (!currentInfo)
        return kNoFile;
    if (IsProgramOrTransportStream()) {
        if (const char *error = ListSplitStreams(streams))
            return error;
        return CheckSplitStreams(*streams);
    }
    if (!currentInfo->hasAudio)
        return kNoAudio;
    SystemSplitNames names;
    DemuxResult refused = PrepareSystemSplit(&names);
    streams->push_back({kVideoStream0, SplitKind::video, "e0", "m1v", names.videoPath});
    char id[8];
    snprintf(id, sizeof id, "%x", names.audioStream);
    streams->push_back({names.audioStream, SplitKind::mpegAudio, id, "mp3", names.audioPath});
    if (refused.Text())
        return refused;
    if (DecoderInput().fd < 0)
        return kReadError;
    // The split's own walk, writing nothing: its failure is the listing's.
    SystemSplit split(DecoderInput().fd, true);
    SafeOutput video, audio;
    return split.Run(&video, &audio, names.audioStream);
}
