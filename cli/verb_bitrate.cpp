// bitrate: how the stream spends its bits, per second or per GOP, with the
// average, the peaks and the largest picture; --json for scripts, --png for
// the window's plot as a file.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "cli/json_writer.h"
#include "cli/plot_module.h"
#include "cli/verbs.h"
#include "decoder/decoder.h"
#include "present/bitrate.h"
#include "present/image_writer.h"

namespace {

// The help text at the end of the file states this size too, so change both together.
constexpr int kPngWidth = 1280, kPngHeight = 480;

// "h:mm:ss", and with milliseconds where a span starts between seconds.
std::string Clock(double seconds, bool fraction)
{
    // Rounded once to whole milliseconds, then split with integers only, so that a carry reaches
    // every field: 59.9996 s becomes 60000 ms and prints 0:01:00.000, not 60 in the seconds place.
    long ms = std::lround(seconds * 1000);
    // The short form cuts off the milliseconds instead of rounding to the nearest second: 59.7 s
    // prints 0:00:59.
    if (!fraction)
        ms = ms / 1000 * 1000;
    char text[40];
    if (fraction)
        snprintf(text, sizeof text, "%ld:%02ld:%02ld.%03ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    else
        snprintf(text, sizeof text, "%ld:%02ld:%02ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
    return text;
}

double Kbit(double rate) { return rate / 1000; }

// gops selects both the first column's title and the millisecond form of the clock, because a GOP
// can start between seconds: one that starts at 0.48 s is listed as 0:00:00.480.
void PrintTable(const std::vector<BitrateSpan> &spans, bool gops)
{
    printf("%-12s %10s %8s %5s %5s %5s\n", gops ? "gop start" : "time", "kbit/s", "pictures", "I", "P", "B");
    for (const BitrateSpan &s : spans)
        printf("%-12s %10.1f %8d %5d %5d %5d\n", Clock(s.start, gops).c_str(), Kbit(s.bitRate), s.pictures, s.counts[0],
               s.counts[1], s.counts[2]);
}

// Needs a profile with at least one picture, since it indexes gops, sizes and types without a
// check; RunBitrate returns before this when there are none.
void PrintSummary(const BitrateProfile &p)
{
    int largest = p.largestPicture;
    // largest is an index in coding order, while users count frames as shown, so the summary
    // prints the converted number.
    int frame = FrameOfPicture(p, largest);
    const BitrateSpan &gop = p.gops[p.peakGopIndex];
    // Two kinds of time meet here: the peak second is placed by its picture's coding position over
    // the frame rate (picture 50 at 25 per second is 0:00:02.000), the largest picture by the
    // number of the frame that shows it.
    printf("average %.1f kbit/s, peak second %.1f kbit/s at %s, peak GOP %.1f kbit/s at %s, "
           "largest picture %u bytes (frame %d, %c, %s)\n",
           Kbit(p.average), Kbit(p.peakSecond), Clock(p.peakSecondPicture / p.frameRate, true).c_str(),
           Kbit(p.peakGop), Clock(gop.start, true).c_str(), p.sizes[largest], frame, p.types[largest],
           Clock(frame / p.frameRate, true).c_str());
}

// Seconds and GOPs share this one layout, so a key added here appears in both arrays. counts holds
// I, P and B in that order, as PrintTable reads it too.
void JsonSpans(JsonWriter &json, const char *key, const std::vector<BitrateSpan> &spans)
{
    json.Key(key).BeginArray();
    for (const BitrateSpan &s : spans) {
        json.BeginObject();
        json.Key("time").Number(s.start);
        json.Key("firstPicture").Integer(s.firstPicture);
        json.Key("pictures").Integer(s.pictures);
        json.Key("bytes").Integer(s.bytes);
        json.Key("bitRate").Number(s.bitRate);
        json.Key("I").Integer(s.counts[0]);
        json.Key("P").Integer(s.counts[1]);
        json.Key("B").Integer(s.counts[2]);
        json.EndObject();
    }
    json.EndArray();
}

// Bit rates in bit/s, times in seconds; pictures in coding order, each
// with the frame number that shows it.
void PrintJson(const char *path, const BitrateProfile &p)
{
    // Like PrintSummary, this indexes the peak GOP and the largest picture unchecked and so relies
    // on a profile that is not empty.
    JsonWriter json(stdout);
    json.BeginObject();
    json.Key("file").String(path);
    json.Key("frameRate").Number(p.frameRate);
    json.Key("pictures").Integer(p.pictures);
    json.Key("bytes").Integer(p.bytes);
    json.Key("duration").Number(p.duration);
    json.Key("averageBitRate").Number(p.average);
    json.Key("peakSecond").BeginObject();
    json.Key("bitRate").Number(p.peakSecond);
    json.Key("firstPicture").Integer(p.peakSecondPicture);
    json.Key("time").Number(p.peakSecondPicture / p.frameRate);
    json.EndObject();
    json.Key("peakGop").BeginObject();
    json.Key("bitRate").Number(p.peakGop);
    json.Key("gop").Integer(p.peakGopIndex);
    json.Key("time").Number(p.gops[p.peakGopIndex].start);
    json.EndObject();
    int largest = p.largestPicture;
    json.Key("largestPicture").BeginObject();
    json.Key("picture").Integer(largest);
    json.Key("frame").Integer(FrameOfPicture(p, largest));
    json.Key("type").Char(p.types[largest]);
    json.Key("bytes").Integer(p.sizes[largest]);
    json.Key("time").Number(FrameOfPicture(p, largest) / p.frameRate);
    json.EndObject();
    JsonSpans(json, "seconds", p.seconds);
    JsonSpans(json, "gops", p.gops);
    // One entry per picture, in index order, so largestPicture's "picture" value is also its
    // position in this array.
    json.Key("pictureSizes").BeginArray();
    for (int i = 0; i < p.pictures; i++) {
        json.BeginObject();
        json.Key("picture").Integer(i);
        json.Key("frame").Integer(FrameOfPicture(p, i));
        json.Key("type").Char(p.types[i]);
        json.Key("bytes").Integer(p.sizes[i]);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

// The limit line's rate from "9.8" (Mbit/s); false for anything else.
bool ParseLimit(const char *text, double *rate)
{
    // strtod leaves end at the first character it did not use: end == text means no number at all,
    // and a character left at end means trailing text, as in "9.8M".
    char *end;
    double mbit = strtod(text, &end);
    // Written as !(mbit > 0) so that NaN fails along with zero and negative values; the upper
    // bound also turns away infinity. On failure *rate keeps its old value; "9.8" stores 9800000
    // bit/s.
    if (end == text || *end || !(mbit > 0) || mbit > 1e6)
        return false;
    *rate = mbit * 1e6;
    return true;
}

// Returns the exit status: 2 for a malformed --limit, 1 when the plot, the input or the PNG fails,
// 0 otherwise. What can fail early is tried before the file is analyzed.
int RunBitrate(char **args, const VerbOptions &options)
{
    double limit = 0;
    // The limit is parsed even without --png, so a malformed value is reported in either case. It
    // stays 0 when the option is absent and goes to the plot as that.
    if (const char *text = options.Value("--limit"); text && !ParseLimit(text, &limit)) {
        fprintf(stderr, "zunt-cli: --limit takes a bit rate in Mbit/s, such as 9.8, not '%s'\n", text);
        return 2;
    }
    const char *png = options.Value("--png");
    DrawBitratePixelsFunction draw = nullptr;
    // The module is loaded before the analysis, so that a missing plot is reported at once and not
    // after a long scan.
    if (png) {
        std::string error;
        if (!(draw = LoadBitratePlot(&error))) {
            fprintf(stderr, "zunt-cli: %s\n", error.c_str());
            return 1;
        }
    }
    MpegInfo *info = AnalyzeForVerb(args[0]);
    if (!info)
        return 1;
    // The JSON and the table are printed after info is released and read only this profile, so it
    // must not come to hold pointers into info.
    BitrateProfile profile = MeasureBitrate(info);
    // An empty profile has no peak GOP or largest picture to index, so it has to stop here, before
    // any of the printing.
    if (profile.pictures == 0) {
        fprintf(stderr, "zunt-cli: %s: no pictures to measure\n", args[0]);
        ReleaseMPEG(info);
        return 1;
    }
    int status = 0;
    if (png) {
        BitratePlotOptions plot;
        plot.limit = limit;
        // Three bytes per pixel: 1280 x 480 x 3 = 1843200 bytes. The size handed to draw and
        // WritePng must match this buffer.
        std::vector<unsigned char> pixels((size_t)kPngWidth * kPngHeight * 3);
        const char *error = draw(&profile, kPngWidth, kPngHeight, &plot, pixels.data());
        // Both calls return null on success. WritePng runs only when the drawing succeeded, so
        // error holds the first failure and one message covers both.
        if (!error)
            error = WritePng(png, pixels.data(), kPngWidth, kPngHeight, DecoderInput().fd);
        if (error) {
            fprintf(stderr, "zunt-cli: cannot write %s: %s\n", png, error);
            status = 1;
        }
    }
    // A failed PNG only sets status instead of returning, so that this one release serves both
    // outcomes.
    ReleaseMPEG(info);
    if (status != 0)
        return status;
    // --json prints even beside --png, which gives both the image and the figures; --png alone
    // prints nothing on standard output, and the table is left for a run with neither.
    if (options.Has("--json")) {
        PrintJson(args[0], profile);
    } else if (!png) {
        PrintTable(options.Has("--gop") ? profile.gops : profile.seconds, options.Has("--gop"));
        PrintSummary(profile);
    }
    return 0;
}

}  // namespace

// A static object, so its constructor registers the verb during start-up without a call from
// elsewhere.
static RegisterVerb bitrate_verb({"bitrate", "FILE", "print the bit rate per second or per GOP", 1, RunBitrate,
                                  "--gop --json --png FILE.png --limit MBIT",
                                  "  --gop           one line per GOP instead of per second\n"
                                  "  --json          the figures as one JSON object, each picture's size too\n"
                                  "  --png FILE.png  draw the plot (picture sizes by type, the rate per second,\n"
                                  "                  GOP ticks, average and peak) into FILE.png, 1280x480\n"
                                  "  --limit MBIT    with --png: a level line at MBIT Mbit/s (9.8 for DVD video)\n"
                                  "\nkbit/s are 1000 bit per second; pictures are placed in time by their\n"
                                  "decoding order; the peak second is the most bytes of any frame rate's\n"
                                  "worth of consecutive pictures.\n"});
