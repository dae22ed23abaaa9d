// The demultiplexer over any file: it returns null or one of its texts,
// writes no more than the file holds, leaves both outputs or none and no
// temporary file, and leaves the source as it was.

#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/mpeg_info.h"
#include "decoder/decoder.h"
#include "demux/demux.h"
#include "fuzz/fuzz_support.h"

namespace {

MpegInfo record;

long SizeOf(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long)st.st_size : -1;
}

// The outputs are built as hidden files beside the input.
bool TemporaryFileLeft()
{
    DIR *dir = opendir(FuzzDir().c_str());
    if (!dir)
        return false;
    bool left = false;
    while (dirent *e = readdir(dir))
        left = left || !strncmp(e->d_name, ".input.", 7);
    closedir(dir);
    return left;
}

bool KnownText(const char *text)
{
    static const char *const kTexts[] = {
        "No SYSTEM_START_CODE", "Error in packet header", "Error 2 in packet header\n",
        "Error 3in packet header", "file ends inside a unit header", "read error in the source file"};
    for (const char *t : kTexts)
        if (!strcmp(text, t))
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    const std::string &path = WriteInput(data, size);
    std::string video = FuzzDir() + "/input.m1v", audio = FuzzDir() + "/input.mp3";
    unlink(video.c_str());
    unlink(audio.c_str());

    // The state a loaded file with audio leaves: the record and the
    // decoder input's descriptor.
    memset(&record, 0, sizeof record);
    snprintf(record.path, sizeof record.path, "%s", path.c_str());
    record.hasAudio = 1;
    MpegInfo *saved = currentInfo;
    currentInfo = &record;
    DecoderInput().fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (DecoderInput().fd < 0)
        Finding("cannot open the input");
    // Read from wherever the descriptor stands: the demultiplexer rewinds.
    lseek(DecoderInput().fd, (off_t)(size / 2), SEEK_SET);

    DemuxResult split = DemuxMPEG();
    const char *result = split.Text();
    if (result && !KnownText(result))
        Finding("an unknown demultiplexer result");
    long v = SizeOf(video), a = SizeOf(audio);
    // Both outputs or none (a run that fails before any payload leaves none).
    if ((v < 0) != (a < 0) || (!result && v < 0))
        Finding("an output file is missing");
    if (v == 0 && a == 0 && result)
        Finding("a failed run left outputs without payload");
    if (TemporaryFileLeft())
        Finding("a temporary output file was left");
    if (v + a > (long)size)
        Finding("more output than input");

    close(DecoderInput().fd);
    DecoderInput().fd = -1;
    currentInfo = saved;
    if (!FileHolds(path, data, size))
        Finding("the source file changed");
    return 0;
}
