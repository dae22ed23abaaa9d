// Splitting the loaded system, program or transport stream into its video
// and audio elementary streams, written beside the source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/mpeg_info.h"

// What a split, or the listing of its outputs, gives back: a text when it
// did not go through (why not), and the files it wrote, in order. A split
// stopped by damage keeps the payload before it: its text comes with the
// files. After any other text nothing was written.
class DemuxResult {
public:
    DemuxResult() = default;
    // Null: it went through.
    DemuxResult(const char *text) : said_(text != nullptr), text_(text ? text : "") {}
    DemuxResult(std::string text) : said_(true), text_(std::move(text)) {}
    // Null when it went through.
    const char *Text() const { return said_ ? text_.c_str() : nullptr; }
    // Stopped through the progress hook (kDemuxCancelled).
    bool Cancelled() const;

    std::vector<std::string> written;

private:
    bool said_ = false;
    std::string text_;
};

// Splits the loaded file. The progress hook sees the bytes read of the
// file's size; a run it stops leaves every file as it was and says
// kDemuxCancelled.
DemuxResult DemuxMPEG();
// DemuxMPEG for a file whose scan stopped at its first picture (AnalyzeMPEG
// with enoughPictures 1). A program or transport stream needs no more. An
// MPEG-1 system stream is split in one walk that also finds what the whole
// scan would of its audio (stream 0xC0 anywhere, else the first MPEG audio
// stream) and commits that stream's output. *decided is false when the
// walk cannot stand for the whole scan (damage, a name refused, units the
// scan's walk reads otherwise, an end code in the video, an elementary
// stream): nothing was written, and the caller loads the whole file and
// calls DemuxMPEG.
DemuxResult DemuxMPEGAfterFirstPicture(bool *decided);
extern const char kDemuxCancelled[];

// Longest source path the record holds, and the room an output path needs.
constexpr int kSourcePathMax = kRecordPathSize - 1;
constexpr int kOutputPathSize = kSourcePathMax + 5;  // "." + 3 letters + NUL

// dest (kOutputPathSize bytes): source with the extension of its own file
// name replaced by extension (3 letters), or extension appended when the
// name has none. Sources longer than kSourcePathMax are cut there.
void MakeOutputPath(char *dest, const char *source, const char *extension);
// source with the extension of its own file name replaced by suffix
// ("c0.mp2" gives NAME.c0.mp2), or suffix appended when it has none.
std::string OutputPathWithSuffix(const char *source, const std::string &suffix);
// True when source's own extension is extension, in any case.
bool HasExtension(const char *source, const char *extension);

