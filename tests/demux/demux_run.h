// Runs DemuxMPEG on hand-made bytes: a record of our own points at a file in
// a temporary folder, read through DecoderInput().fd as after a load.
#pragma once

#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/mpeg_info.h"
#include "common/stream_builder.h"
#include "common/temp_file.h"
#include "container/transport.h"
#include "decoder/decoder.h"
#include "base/progress.h"
#include "demux/demux.h"
#include "demux/program_split.h"

namespace zunt_test {

// A packet of stream id: its header bytes, then the payload; the length
// field counts both unless length says otherwise.
inline Bytes Unit(uint8_t id, const Bytes &header, const Bytes &payload, int length = -1)
{
    size_t n = length >= 0 ? (size_t)length : header.size() + payload.size();
    Bytes p = Cat({StartCode(id), Bytes{(uint8_t)(n >> 8), (uint8_t)n}, header});
    Append(p, payload);
    return p;
}

inline Bytes Filled(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = (uint8_t)(seed + i * 7 + (i >> 8));
    return b;
}

inline bool Exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// A device such as /dev/full standing in for an output is not read.
inline Bytes ReadRegular(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? ReadAll(path) : Bytes();
}

struct DemuxOutcome {
    std::optional<std::string> error;  // none: success
    std::optional<std::string> listError;  // what the listing before the split said
    Bytes video, audio;
    bool videoExists = false, audioExists = false;
};

class DemuxRun {
public:
    explicit DemuxRun(const std::string &name = "in.mpg") : source_(dir_.File(name)) {}
    const TempDir &dir() const { return dir_; }
    std::string Source() const { return source_; }
    std::string Output(const char *ext) const
    {
        char out[kOutputPathSize];
        MakeOutputPath(out, source_.c_str(), ext);
        return out;
    }

    DemuxOutcome Run(const Bytes &file, bool hasAudio = true)
    {
        dir_.Write(source_.substr(dir_.path().size() + 1), file);
        static MpegInfo record;
        memset(&record, 0, sizeof record);
        snprintf(record.path, sizeof record.path, "%s", source_.c_str());
        record.hasAudio = hasAudio;
        currentInfo = &record;
        // The bytes are split as an MPEG-1 system stream whose audio is 0xC0
        // (the record's findings hold no audio), whatever an earlier analysis
        // in this process found.
        systemStream = 0;
        DecoderInput().transportStream = 0;
        DecoderInput().fd = open(source_.c_str(), O_RDONLY | O_CLOEXEC);
        // The listing first, unseen by a progress hook the test set.
        std::vector<SplitStream> listed;
        ProgressHook hook = SetProgressHook(ProgressHook{});
        DemuxResult list = ListDemuxOutputs(&listed);
        SetProgressHook(hook);
        std::optional<std::string> listed_error;
        if (list.Text())
            listed_error = list.Text();
        DemuxOutcome o = Finish(DemuxMPEG());
        o.listError = listed_error;
        close(DecoderInput().fd);
        DecoderInput().fd = -1;
        currentInfo = nullptr;
        return o;
    }

    DemuxOutcome Finish(const DemuxResult &result) const
    {
        DemuxOutcome o;
        if (result.Text())
            o.error = result.Text();
        o.videoExists = Exists(Output("m1v"));
        o.audioExists = Exists(Output("mp3"));
        o.video = ReadRegular(Output("m1v"));
        o.audio = ReadRegular(Output("mp3"));
        return o;
    }

private:
    TempDir dir_;
    std::string source_;
};

}  // namespace zunt_test
