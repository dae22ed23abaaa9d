#include "cut/audio_timeline.h"

#include <cmath>

namespace {

constexpr int64_t kWrap = int64_t(1) << 33;

bool FrameAt(const AudioStretch &s, size_t i, AudioFrame *f)
{
    *f = AudioFrameAt(s.coding, s.bytes.data() + i, s.bytes.size() - i);
    return f->length && i + f->length <= s.bytes.size();
}

// A frame start at i: a valid header whose frame ends where another one
// begins (or at the end of the bytes).
bool Synced(const AudioStretch &s, size_t i)
{
    AudioFrame f;
    if (!FrameAt(s, i, &f))
        return false;
    return i + f.length == s.bytes.size() || AudioFrameAt(s.coding, s.bytes.data() + i + f.length,
                                                          s.bytes.size() - i - f.length).length;
}

// The bytes [*begin, *end) of the stretch to keep for the video playing
// over [start, start + length) relative to the origin.
void KeptBytes(const std::vector<AudioUnit> &units, size_t size, bool head, bool tail, double start, double length,
               size_t *begin, size_t *end)
{
    *begin = 0;
    *end = size;
    if (units.empty())
        return;
    // Within a tick counts as at: time stamps and the rates' fractions.
    constexpr double kTick = 1;
    if (head) {
        size_t f = 0;
        for (size_t j = 1; j < units.size() && units[j].time <= start + kTick; j++)
            if (units[j].opens)
                f = j;
        *begin = units[f].begin;
    }
    if (tail) {
        size_t l = units.size();
        while (l > 0 && units[l - 1].time >= start + length - kTick)
            l--;
        *end = l > 0 ? units[l - 1].end : (head ? *begin : units[0].begin);
    }
    if (*end < *begin)
        *end = *begin;
}

}  // namespace

double TimeAfter(int64_t pts, int64_t origin)
{
    int64_t d = ((pts - origin) % kWrap + kWrap) % kWrap;
    return (double)(d >= kWrap / 2 ? d - kWrap : d);
}

void AudioStretch::Add(const uint8_t *data, size_t n, int64_t timeStamp)
{
    starts.push_back(bytes.size());
    pts.push_back(timeStamp);
    bytes.insert(bytes.end(), data, data + n);
}

std::vector<AudioUnit> AudioUnits(const AudioStretch &s, int64_t origin, bool *timed)
{
    std::vector<AudioUnit> units;
    std::vector<double> ticks;
    std::vector<char> anchored;
    size_t n = s.bytes.size();
    if (s.coding == AudioCoding::lpcm) {
        // Its packets; a cut starts only at one with a time stamp, which
        // says when its samples play.
        for (size_t k = 0; k < s.starts.size(); k++) {
            AudioUnit u;
            u.begin = s.starts[k];
            u.end = k + 1 < s.starts.size() ? s.starts[k + 1] : n;
            u.opens = s.pts[k] >= 0;
            units.push_back(u);
            ticks.push_back(s.lpcmBytesPerTick > 0 ? (double)(u.end - u.begin) / s.lpcmBytesPerTick : 0);
        }
    } else {
        size_t i = 0;
        while (i < n && !Synced(s, i))
            i++;
        while (i < n) {
            AudioFrame f;
            if (!FrameAt(s, i, &f)) {
                if (AudioFrameAt(s.coding, s.bytes.data() + i, n - i).length)
                    break;  // the last frame goes on past the stretch
                do  // damage: on to the next frame start
                    i++;
                while (i < n && !Synced(s, i));
                continue;
            }
            AudioUnit u;
            u.begin = i;
            u.end = i + f.length;
            units.push_back(u);
            ticks.push_back(f.ticks);
            i = u.end;
        }
    }
    anchored.assign(units.size(), 0);
    // A packet's time stamp belongs to the first unit that begins in it.
    size_t u = 0;
    for (size_t k = 0; k < s.starts.size(); k++) {
        if (s.pts[k] < 0)
            continue;
        size_t end = k + 1 < s.starts.size() ? s.starts[k + 1] : n;
        while (u < units.size() && units[u].begin < s.starts[k])
            u++;
        if (u < units.size() && units[u].begin < end) {
            units[u].time = TimeAfter(s.pts[k], origin);
            anchored[u] = 1;
        }
    }
    size_t first = 0;
    while (first < units.size() && !anchored[first])
        first++;
    *timed = first < units.size();
    if (!*timed)
        return units;
    for (size_t j = first; j-- > 0;)
        units[j].time = units[j + 1].time - ticks[j];
    for (size_t j = first + 1; j < units.size(); j++)
        if (!anchored[j])
            units[j].time = units[j - 1].time + ticks[j - 1];
    return units;
}


int64_t AddTicks(int64_t pts, double ticks)
{
    int64_t t = pts + (int64_t)std::llround(ticks);
    return ((t % kWrap) + kWrap) % kWrap;
}

int64_t KeptAudio::Stamp(const AudioUnit &u, int64_t own) const
{
    return timed ? AddTicks(origin, u.time) : own;
}

KeptAudio KeepForVideo(const AudioStretch &s, const VideoTime &time, bool head, bool tail)
{
    KeptAudio k;
    // Times count from the end the stretch holds, the start when both.
    k.origin = !time.known ? 0 : head ? time.start : time.end;
    k.units = AudioUnits(s, k.origin, &k.timed);
    double start = -1e18, length = 2e18;
    if (time.known && k.timed) {
        start = head ? 0 : -1e18;
        length = !tail ? 2e18 : head ? TimeAfter(time.end, time.start) : 1e18;
    }
    KeptBytes(k.units, s.bytes.size(), head, tail, start, length, &k.from, &k.to);
    return k;
}
