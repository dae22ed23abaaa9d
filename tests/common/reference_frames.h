// FFmpeg's decode of a fixture, frame by frame in display order, numbered as
// the program numbers frames (from 0 over the whole file, every coded frame
// counted), with what the conversion of each needs. The parts, their
// matrices and the frames FFmpeg drops come from expected.txt (key "parts",
// see tests/fixtures/README.md): each part is decoded on its own, because a
// whole-file decode loses frames where the picture size changes.
#pragma once

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "common/expected.h"
#include "common/reference_conversion.h"
#include "common/run_command.h"
#include "common/temp_file.h"

namespace zunt_test {

struct FixturePart {
    long offset = 0;
    int mpeg = 1, chroma = 420, matrix = 5, width = 0, height = 0;
    int frames = 0;   // coded frames in the part
    int dropped = 0;  // leading frames FFmpeg does not output
};

inline std::vector<FixturePart> PartsOf(const Fixture &fx)
{
    std::vector<FixturePart> parts;
    std::stringstream list(fx.Get("parts"));
    std::string item;
    while (std::getline(list, item, ',')) {
        FixturePart p;
        if (sscanf(item.c_str(), "%ld/%d/%d/%d/%dx%d/%d/%d", &p.offset, &p.mpeg, &p.chroma, &p.matrix, &p.width,
                   &p.height, &p.frames, &p.dropped) == 8)
            parts.push_back(p);
    }
    return parts;
}

// The file each part is decoded from: the fixture itself when it is one
// part, otherwise a copy of the part's bytes in dir.
inline std::vector<std::string> PartInputs(const Fixture &fx, const std::vector<FixturePart> &parts,
                                           const TempDir &dir)
{
    if (parts.size() == 1)
        return {fx.Path()};
    std::vector<uint8_t> file = ReadAll(fx.Path());
    std::vector<std::string> inputs;
    for (size_t i = 0; i < parts.size(); i++) {
        size_t begin = std::min((size_t)parts[i].offset, file.size());
        size_t end = i + 1 < parts.size() ? std::min((size_t)parts[i + 1].offset, file.size()) : file.size();
        inputs.push_back(dir.Write("part" + std::to_string(i),
                                   std::vector<uint8_t>(file.begin() + begin, file.begin() + std::max(begin, end))));
    }
    return inputs;
}

struct ReferenceFrame {
    int number = -1;  // the program's frame number
    zunt_ref::Planes planes;
    zunt_ref::Conversion conversion;
};

// Decodes every part with FFmpeg at its own chroma format. Frames FFmpeg
// drops have no entry. An error text goes to *error.
inline std::vector<ReferenceFrame> DecodeReference(const Fixture &fx, std::string *error)
{
    std::vector<ReferenceFrame> out;
    std::vector<FixturePart> parts = PartsOf(fx);
    std::string progressive = fx.Get("pf");
    if (parts.empty()) {
        *error = fx.name + " has no parts in expected.txt";
        return out;
    }
    int total = 0;
    for (const FixturePart &part : parts)
        total += part.frames;
    if ((int)progressive.size() != total) {
        *error = fx.name + ": \"pf\" has " + std::to_string(progressive.size()) + " frames, the parts " +
                 std::to_string(total);
        return out;
    }
    TempDir dir;
    std::vector<std::string> inputs = PartInputs(fx, parts, dir);
    int first = 0;  // the program's number of the part's first frame
    for (size_t i = 0; i < parts.size(); i++) {
        const FixturePart &part = parts[i];
        const std::string &input = inputs[i];
        const char *format = part.chroma == 420 ? "yuv420p" : part.chroma == 422 ? "yuv422p" : "yuv444p";
        std::string raw = dir.File("raw");
        CommandResult r = RunCommand("ffmpeg -nostdin -hide_banner -loglevel error -threads 1 -i " + Quote(input) +
                                     " -map 0:" + VideoStream(fx) + " -fps_mode passthrough -autoscale 0 -f rawvideo -pix_fmt " +
                                     format + " -y " + Quote(raw));
        if (r.status != 0) {
            *error = "ffmpeg failed on " + fx.name + ": " + r.err;
            return out;
        }
        std::vector<uint8_t> bytes = ReadAll(raw);
        int cw = part.chroma == 444 ? part.width : (part.width + 1) / 2;
        int ch = part.chroma == 420 ? (part.height + 1) / 2 : part.height;
        size_t luma = (size_t)part.width * part.height, chroma = (size_t)cw * ch;
        size_t frameBytes = luma + 2 * chroma;
        int expected = part.frames - part.dropped;
        if (bytes.size() != frameBytes * expected) {
            *error = fx.name + " part " + std::to_string(i) + ": ffmpeg gave " + std::to_string(bytes.size()) +
                     " bytes, not " + std::to_string(expected) + " frames of " + std::to_string(frameBytes);
            return out;
        }
        for (int k = 0; k < expected; k++) {
            ReferenceFrame f;
            f.number = first + part.dropped + k;
            const uint8_t *at = bytes.data() + frameBytes * k;
            zunt_ref::Planes &p = f.planes;
            p.width = part.width;
            p.height = part.height;
            p.chroma = part.chroma;
            p.chromaWidth = cw;
            p.chromaHeight = ch;
            p.y.assign(at, at + luma);
            p.cb.assign(at + luma, at + luma + chroma);
            p.cr.assign(at + luma + chroma, at + frameBytes);
            f.conversion.mpeg2 = part.mpeg == 2;
            f.conversion.matrix = part.matrix;
            f.conversion.progressive = progressive[f.number] == 'p';
            out.push_back(std::move(f));
        }
        first += part.frames;
    }
    return out;
}

}  // namespace zunt_test
