// What a cut writes, worked out before anything is written: pieces in
// order (ranges of the source file or bytes made for the cut) and patches,
// same-length replacements of source bytes inside the file ranges.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CutPiece {
    int64_t offset = 0, size = 0;  // a range of the source, when bytes is empty
    std::vector<uint8_t> bytes;    // otherwise these bytes
};

struct CutPlan {
    std::vector<CutPiece> pieces;
    // Source offset -> the bytes that replace the source's from there on.
    // Patches never overlap.
    std::map<int64_t, std::vector<uint8_t>> patches;

    void AddRange(int64_t offset, int64_t size);
    void AddBytes(const std::vector<uint8_t> &bytes);
    // Replaces source bytes [offset, offset + bytes.size()); merges with a
    // patch it touches or overlaps (the new bytes win).
    void Patch(int64_t offset, const std::vector<uint8_t> &bytes);
    int64_t Size() const;
};

// Writes the plan's bytes, read from sourceFd, to target through the safe
// output: all or nothing. The progress hook sees bytes written of the
// plan's size. Empty on success, else the message ("Cut cancelled" when
// the hook stopped it).
std::string WriteCutPlan(const CutPlan &plan, int sourceFd, const char *target);

extern const char kCutCancelled[];
