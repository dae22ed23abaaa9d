#include "present/bitrate.h"

#include <algorithm>
#include <cmath>

#include "present/display_order.h"

namespace {

BitrateSpan Span(const MpegInfo *info, int first, int end)
{
    BitrateSpan s{first, end - first, 0, first / info->frameRate, 0, {0, 0, 0}};
    for (int i = first; i < end; i++) {
        s.bytes += info->picSize[i];
        int slot = TypeSlot(info->picIndex[i].type);
        if (slot >= 0)
            s.counts[slot]++;
    }
    if (s.pictures > 0)
        s.bitRate = (double)s.bytes * 8 * info->frameRate / s.pictures;
    return s;
}

// Which frame shows each picture: the inverse of the frames' pictures.
void DisplayMap(const MpegInfo *info, BitrateProfile *p)
{
    int n = info->picCount;
    p->pictureOf = DisplayedPictures(info->picIndex, n);
    p->frameOf.assign(n, -1);
    for (int k = 0; k < n; k++)
        if (p->pictureOf[k] >= 0 && p->pictureOf[k] < n && p->frameOf[p->pictureOf[k]] < 0)
            p->frameOf[p->pictureOf[k]] = k;
    // A picture no frame shows (a leading B-picture without a reference)
    // stands at its own place.
    for (int j = 0; j < n; j++)
        if (p->frameOf[j] < 0)
            p->frameOf[j] = j;
}

bool Measurable(const MpegInfo *info)
{
    return info && info->picSize && info->picCount > 0 && info->frameRate > 0;
}

double Average(int64_t bytes, int pictures, double fps) { return (double)bytes * 8 * fps / pictures; }

}  // namespace

double MeasuredBitRate(const MpegInfo *info)
{
    if (!Measurable(info))
        return 0;
    int64_t bytes = 0;
    for (int i = 0; i < info->picCount; i++)
        bytes += info->picSize[i];
    return Average(bytes, info->picCount, info->frameRate);
}

BitrateProfile MeasureBitrate(const MpegInfo *info)
{
    BitrateProfile p;
    if (!Measurable(info))
        return p;
    const int n = info->picCount;
    const double fps = info->frameRate;
    p.frameRate = fps;
    p.pictures = n;
    p.duration = n / fps;
    p.largestPicture = 0;
    p.sizes.assign(info->picSize, info->picSize + n);
    p.types.resize(n);
    for (int i = 0; i < n; i++) {
        p.types[i] = info->picIndex[i].type;
        p.bytes += info->picSize[i];
        if (info->picSize[i] > info->picSize[p.largestPicture])
            p.largestPicture = i;
    }
    p.average = Average(p.bytes, n, fps);

    // Per second: picture i in second floor(i / fps).
    for (int first = 0; first < n;) {
        int second = (int)std::floor(first / fps);
        int end = first + 1;
        while (end < n && (int)std::floor(end / fps) == second)
            end++;
        p.seconds.push_back(Span(info, first, end));
        p.seconds.back().start = second;
        first = end;
    }

    // The peak second: a frame rate's worth of consecutive pictures (all of
    // them in a shorter stream), wherever it begins.
    int window = std::min(n, std::max(1, (int)std::lround(fps)));
    int64_t sum = 0, best = -1;
    for (int i = 0; i < n; i++) {
        sum += info->picSize[i];
        if (i >= window)
            sum -= info->picSize[i - window];
        if (i >= window - 1 && sum > best) {
            best = sum;
            p.peakSecondPicture = i - window + 1;
        }
    }
    p.peakSecond = (double)best * 8 * fps / window;

    // Per GOP: a GOP begins at the first picture after its header; pictures
    // before the first GOP header make a group of their own.
    std::vector<int> starts;
    int picture = 0;
    for (int g = 0; g < info->gopCount; g++) {
        while (picture < n && info->picIndex[picture].offset < info->gopIndex[g])
            picture++;
        if (picture < n && (starts.empty() || starts.back() != picture))
            starts.push_back(picture);
    }
    if (starts.empty() || starts.front() != 0)
        starts.insert(starts.begin(), 0);
    for (size_t g = 0; g < starts.size(); g++) {
        p.gops.push_back(Span(info, starts[g], g + 1 < starts.size() ? starts[g + 1] : n));
        if (p.gops.back().bitRate > p.peakGop) {
            p.peakGop = p.gops.back().bitRate;
            p.peakGopIndex = (int)g;
        }
    }
    DisplayMap(info, &p);
    return p;
}
