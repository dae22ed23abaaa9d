// Splitting the loaded MPEG-1 system stream into its video and audio
// elementary streams, written beside the source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/mpeg_info.h"

// Null when the whole file was split, otherwise a text saying why
// not. The progress hook sees the bytes read of the file's size; a run it
// stops leaves every file as it was and returns kDemuxCancelled.
const char *DemuxMPEG();
// DemuxMPEG for a file whose scan stopped at its first picture (AnalyzeMPEG
// with enoughPictures 1). A program or transport stream needs no more. An
// MPEG-1 system stream is split in one walk that also finds what the whole
// scan would of its audio (stream 0xC0 anywhere, else the first MPEG audio
// stream) and commits that stream's output. *decided is false when the
// walk cannot stand for the whole scan (damage, a name refused, units the
// scan's walk reads otherwise, an end code in the video, an elementary
// stream): nothing was written, and the caller loads the whole file and
// calls DemuxMPEG.
const char *DemuxMPEGAfterFirstPicture(bool *decided);
// The files the last DemuxMPEG wrote, in order (none after a failure).
const std::vector<std::string> &DemuxWrittenPaths();
// Adds path to the list DemuxWrittenPaths hands out (for the splits).
void NoteDemuxWritten(const std::string &path);
extern const char kDemuxCancelled[];
// Keeps text until the next call and returns it: the splits' failures that
// name a file ("cannot write NAME.m1v: Permission denied").
const char *KeepDemuxText(std::string text);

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

