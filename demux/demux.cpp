// DemuxMPEG: one pass over the loaded file through a fixed window; the
// payload of video stream 0xE0 and audio stream 0xC0 goes to two files.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/mpeg_info.h"
#include "analysis/progress.h"
#include "analysis/scan_input.h"
#include "container/packet_header.h"
#include "container/start_codes.h"
#include "decoder/decoder.h"
#include "demux/demux.h"
#include "demux/program_split.h"
#include "output/safe_output.h"

namespace {

constexpr int kWindow = 4096;

// A start code as the window's first four bytes read as a signed number: the
// values from 0x80000000 up count as below every system code.
constexpr int32_t Code(uint8_t c) { return (int32_t)StartCodeValue(c); }

const char kNoFile[] = "no file available";
const char kNoAudio[] = "file contains no audio";
const char kNoSystemStartCode[] = "No SYSTEM_START_CODE";
const char kBadHeader[] = "Error in packet header";
const char kBadAfterStd[] = "Error 2 in packet header\n";
const char kBadTimeStamp[] = "Error 3in packet header";
const char kReadError[] = "read error in the source file";
const char kCutHeader[] = "file ends inside a unit header";
// A write failed; the text naming the output is in writeFailure.
const char kWriteFailed[] = "write failed";

unsigned char window[kWindow];
uint8_t audioStream;  // the stream id whose payload goes to the audio file
int fill;      // valid bytes at the window's start
bool atEnd;    // the file has no more bytes
char videoPath[kOutputPathSize];
char audioPath[kOutputPathSize];
// Payload bytes written in this run: a run that fails before any payload
// leaves no output behind.
uint64_t payloadWritten;

// The file is read in large blocks below the window: a read call for every
// few kilobytes costs more than the split itself.
constexpr size_t kReadAhead = 1u << 20;
alignas(64) unsigned char readAhead[kReadAhead];
size_t aheadPos, aheadEnd;
// Progress through the file, and whether the hook stopped the run.
int64_t sourceRead, sourceSize, nextReport;
bool cancelled;

// Up to n bytes of the file: the count, 0 at its end, -1 on a read error.
ssize_t ReadSource(unsigned char *to, size_t n)
{
    if (aheadPos == aheadEnd) {
        if (ReportProgress(&nextReport, kProgressBytes, sourceRead, sourceSize)) {
            cancelled = true;
            return -1;
        }
        ssize_t got = read(DecoderInput().fd, readAhead, kReadAhead);
        if (got <= 0)
            return got;
        aheadPos = 0;
        aheadEnd = (size_t)got;
        sourceRead += got;
    }
    size_t k = n < aheadEnd - aheadPos ? n : aheadEnd - aheadPos;
    memcpy(to, readAhead + aheadPos, k);
    aheadPos += k;
    return (ssize_t)k;
}

// Reads until fill reaches limit or the file ends; a short read is no end.
bool Fill(int limit)
{
    while (fill < limit && !atEnd) {
        ssize_t n = ReadSource(window + fill, (size_t)(limit - fill));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            atEnd = true;
        fill += (int)n;
    }
    return true;
}

void Consume(int n)
{
    fill -= n;
    memmove(window, window + n, (size_t)fill);
}

SafeOutput *failedOutput;  // the output whose write failed

bool dryRun;  // the walk writes nothing

bool Write(SafeOutput *out, const unsigned char *bytes, int n)
{
    payloadWritten += (uint64_t)n;
    if (dryRun || OutputWrite(out, bytes, (size_t)n))
        return true;
    failedOutput = out;
    return false;
}

// The part of a unit beyond the window: copied to out (dropped when out is
// null) as it is read, so packets of any valid length are consumed whole.
// A file that ends first ends the unit there.
const char *PassRest(int rest, SafeOutput *out)
{
    while (rest > 0 && !atEnd) {
        fill = 0;
        if (!Fill(rest < kWindow ? rest : kWindow))
            return kReadError;
        if (out && !Write(out, window, fill))
            return kWriteFailed;
        rest -= fill;
    }
    fill = 0;
    return nullptr;
}

// mplex pads sectors with zero bytes between units: they are skipped up to
// the next 00 00 01. Returns false when something else stands there.
bool SkipZeros()
{
    int k = 0;
    while (k < fill && window[k] == 0)
        k++;
    if (k == fill) {
        // Two zeros may begin the prefix that the next read completes.
        Consume(atEnd || k < 2 ? k : k - 2);
        return true;
    }
    if (k < 2 || window[k] != 0x01)
        return false;
    Consume(k - 2);
    return true;
}

// Reads only when fewer than n bytes are valid, so that small units do not
// cost a read each. False on a read error.
bool TopUp(int n)
{
    return fill >= n || Fill(kWindow);
}

const char *Split(SafeOutput *video, SafeOutput *audio)
{
    for (;;) {
        if (!TopUp(3))
            return kReadError;
        if (fill == 0)
            return nullptr;
        if (window[0] == 0 && !(fill >= 3 && window[1] == 0 && window[2] == 1)) {
            if (!SkipZeros())
                return kNoSystemStartCode;
            continue;
        }
        if (!TopUp(4))
            return kReadError;
        if (fill < 4)
            return kCutHeader;
        int32_t code = (int32_t)ReadBigEndian(window, 4);
        if (code == Code(kSystemEndCode))
            return nullptr;
        if (code == Code(kPackStartCode)) {
            // Always the 12-byte MPEG-1 pack header.
            if (!TopUp(12))
                return kReadError;
            if (fill < 12)
                return kCutHeader;
            Consume(12);
            continue;
        }
        if (code < Code(kFirstStreamCode))
            return kNoSystemStartCode;
        if (!TopUp(6))
            return kReadError;
        if (fill < 6)
            return kCutHeader;
        int size = 6 + (int)ReadBigEndian(window + 4, 2);
        // The whole unit when it fits the window; the file may end first.
        if (!TopUp(size < kWindow ? size : kWindow))
            return kReadError;
        int inWindow = size < fill ? size : fill;
        SafeOutput *out = code == Code(kVideoStream0) ? video : code == Code(audioStream) ? audio : nullptr;
        if (out) {
            int payload = 0;
            switch (ParsePacketHeader(window, inWindow, &payload)) {
            case HeaderResult::ok:
                break;
            case HeaderResult::badByte:
                return kBadHeader;
            case HeaderResult::badAfterStd:
                return kBadAfterStd;
            case HeaderResult::badTimeStamp:
                return kBadTimeStamp;
            case HeaderResult::cut:
                // Only a file that ends inside the header is cut; a packet
                // shorter than its header is malformed.
                return size > fill && atEnd ? kCutHeader : kBadHeader;
            }
            if (!Write(out, window + payload, inWindow - payload))
                return kWriteFailed;
        }
        Consume(inWindow);
        if (size > inWindow) {
            if (const char *error = PassRest(size - inWindow, out))
                return error;
        }
    }
}

// Audio stream 0, or the first MPEG audio stream the file brings.
uint8_t SplitAudioStream()
{
    const ScanFindings &scan = ScanResult();
    return (scan.mpegAudio & 1) || scan.firstMpegAudio < 0 ? kAudioStream0 : (uint8_t)scan.firstMpegAudio;
}

}  // namespace

namespace {
std::vector<std::string> demuxWritten;
}  // namespace

const std::vector<std::string> &DemuxWrittenPaths() { return demuxWritten; }
void NoteDemuxWritten(const std::string &path) { demuxWritten.push_back(path); }
const char kDemuxCancelled[] = "Demultiplexing cancelled";

const char *KeepDemuxText(std::string text)
{
    static std::string kept;
    kept = std::move(text);
    return kept.c_str();
}

namespace {

// The names of the MPEG-1 system-stream split and their checks, made before
// anything is read or written.
const char *PrepareSystemSplit()
{
    audioStream = SplitAudioStream();
    const char *source = currentInfo->path;
    MakeOutputPath(videoPath, source, "m1v");
    MakeOutputPath(audioPath, source, "mp3");
    // Outputs named like the source would replace the file being read.
    if (HasExtension(source, "m1v") || HasExtension(source, "mp3"))
        return kOverwritesSourceText;
    std::string names[] = {videoPath, audioPath};
    size_t refused = 0;
    int error = 0;
    OutputStatus check = CheckOutputTargets(names, DecoderInput().fd, &refused, &error);
    if (check == OutputStatus::overwritesSource)
        return kOverwritesSourceText;
    if (check != OutputStatus::ok)
        return KeepDemuxText(OutputFailureText(names[refused], check, error));
    return nullptr;
}

// The walk of the split from the file's start; with dry, nothing is
// written (the listing, which must fail exactly where the split does).
const char *RunSystemSplit(SafeOutput *video, SafeOutput *audio, bool dry)
{
    if (lseek(DecoderInput().fd, 0, SEEK_SET) != 0)
        return kReadError;
    fill = 0;
    atEnd = false;
    aheadPos = aheadEnd = 0;
    payloadWritten = 0;
    failedOutput = nullptr;
    dryRun = dry;
    struct stat st;
    sourceSize = fstat(DecoderInput().fd, &st) == 0 ? (int64_t)st.st_size : 0;
    sourceRead = nextReport = 0;
    cancelled = false;
    const char *result = Split(video, audio);
    return cancelled ? kDemuxCancelled : result;
}

}  // namespace

const char *DemuxMPEG()
{
    demuxWritten.clear();
    if (!currentInfo)
        return kNoFile;
    if (!currentInfo->hasAudio)
        return kNoAudio;
    // MPEG-2 program streams and transport streams have a split of their own.
    if (IsProgramOrTransportStream())
        return SplitProgramStreams();
    // Both names are checked before anything is created.
    if (const char *refused = PrepareSystemSplit())
        return refused;
    if (DecoderInput().fd < 0)
        return kReadError;
    SafeOutput video, audio;
    if (OutputOpen(&video, videoPath, DecoderInput().fd) != OutputStatus::ok)
        return KeepDemuxText(OutputFailureText(video));
    if (OutputOpen(&audio, audioPath, DecoderInput().fd) != OutputStatus::ok)
        return KeepDemuxText(OutputFailureText(audio));
    const char *result = RunSystemSplit(&video, &audio, false);
    // A run stopped by the user replaces nothing, whatever it wrote; so does
    // one that could not write, or that failed before any payload. The
    // payload before a damaged unit is kept.
    if (result == kDemuxCancelled)
        return kDemuxCancelled;
    if (failedOutput)
        return KeepDemuxText(OutputFailureText(*failedOutput));
    if (result && payloadWritten == 0)
        return result;
    SafeOutput *both[] = {&video, &audio};
    size_t failed = 0;
    if (OutputCommitAll(both, &failed) != OutputStatus::ok)
        return KeepDemuxText(OutputFailureText(*both[failed]));
    demuxWritten = {videoPath, audioPath};
    return result;
}

const char *ListDemuxOutputs(std::vector<SplitStream> *streams)
{
    streams->clear();
    if (!currentInfo)
        return kNoFile;
    if (!currentInfo->hasAudio)
        return kNoAudio;
    if (IsProgramOrTransportStream()) {
        if (const char *error = ListSplitStreams(streams))
            return error;
        return CheckSplitStreams(*streams);
    }
    const char *refused = PrepareSystemSplit();
    streams->push_back({kVideoStream0, SplitKind::video, "e0", "m1v", videoPath});
    char id[8];
    snprintf(id, sizeof id, "%x", audioStream);
    streams->push_back({audioStream, SplitKind::mpegAudio, id, "mp3", audioPath});
    if (refused)
        return refused;
    if (DecoderInput().fd < 0)
        return kReadError;
    // The split's own walk, writing nothing: its failure is the listing's.
    SafeOutput video, audio;
    return RunSystemSplit(&video, &audio, true);
}
