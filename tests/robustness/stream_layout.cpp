/*
 * Maps an MPEG stream so that a test can aim damage at a chosen byte. An elementary stream is
 * taken whole as video; for a system stream, Analyse walks the packs and packets and joins the
 * 0xE0 payloads, noting where each byte came from. Start codes are searched in the joined video,
 * so one split across two packets is found too. The queries return video positions, which
 * FileOffset turns back into file offsets.
 */
#include "robustness/stream_layout.h"

namespace robustness {

namespace {

bool PrefixAt(const Bytes &b, size_t i)
{
    return i + 3 < b.size() && b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1;
}

std::vector<StartCodeAt> Codes(const Bytes &b)
{
    std::vector<StartCodeAt> out;
    for (size_t i = 0; i + 3 < b.size(); i++)
        if (PrefixAt(b, i))
            out.push_back({i, b[i + 3]});
    return out;
}

// Header length of an MPEG-1 packet header or an MPEG-2 PES header.
size_t HeaderLength(const Bytes &b, size_t h)
{
    // Top bits 10 mark an MPEG-2 header: two flag bytes and a length byte, then that many more. A
    // length of 5 gives 3 + 5 = 8.
    if ((b[h] & 0xC0) == 0x80)
        return 3 + b[h + 2];
    // MPEG-1 has no length byte, so the fields are stepped over: 0xFF stuffing, an optional
    // two-byte buffer size, then 10 bytes for two time stamps, 5 for one, or a single byte for
    // none.
    size_t i = h;
    while (b[i] == 0xFF)
        i++;
    if ((b[i] & 0xC0) == 0x40)
        i += 2;
    if (b[i] >= 0x30)
        return i + 10 - h;
    if (b[i] >= 0x20)
        return i + 5 - h;
    return i + 1 - h;
}

}  // namespace

Layout Analyse(const Bytes &file, bool system)
{
    Layout l;
    l.system = system;
    if (!system) {
        l.video = file;
        l.codes = Codes(file);
        return l;
    }
    // A file cut inside a pack is read from its first pack.
    size_t i = 0;
    if (!PrefixAt(file, 0))
        while (i + 4 <= file.size() && !(PrefixAt(file, i) && file[i + 3] == 0xBA))
            i++;
    if (i + 4 > file.size())
        i = 0;
    while (i + 4 <= file.size()) {
        if (!PrefixAt(file, i)) {
            i++;  // zero padding between units
            continue;
        }
        uint8_t code = file[i + 3];
        if (code == 0xB9)
            break;
        Packet p{i, code, 0, 0};
        if (code == 0xBA) {
            p.size = (file[i + 4] & 0xC0) == 0x40 ? 14 + (file[i + 13] & 7) : 12;
        } else {
            p.size = 6 + ((size_t)file[i + 4] << 8 | file[i + 5]);
            if (code == 0xE0 || code == 0xC0)
                p.payload = i + 6 + HeaderLength(file, i + 6);
        }
        // A unit cut off by the end of the file keeps just the bytes that are there.
        if (i + p.size > file.size())
            p.size = file.size() - i;
        if (code == 0xE0)
            for (size_t k = p.payload; k < i + p.size; k++) {
                l.video.push_back(file[k]);
                l.videoOffsets.push_back(k);
            }
        l.units.push_back(p);
        i += p.size;
    }
    l.codes = Codes(l.video);
    return l;
}

std::vector<size_t> CodesOf(const Layout &l, uint8_t code)
{
    std::vector<size_t> out;
    for (const StartCodeAt &c : l.codes)
        if (c.code == code)
            out.push_back(c.at);
    return out;
}

std::vector<size_t> SliceData(const Layout &l, size_t margin)
{
    std::vector<size_t> out;
    for (size_t k = 0; k + 1 < l.codes.size(); k++) {
        const StartCodeAt &c = l.codes[k];
        if (c.code < 0x01 || c.code > 0xAF)
            continue;
        size_t end = l.codes[k + 1].at;
        // With a slice at 100, the next prefix at 120 and margin 2, this yields 106 to 117.
        for (size_t p = c.at + 4 + margin; p + margin < end; p++)
            out.push_back(p);
    }
    return out;
}

size_t FileOffset(const Layout &l, size_t videoPos)
{
    return l.system ? l.videoOffsets[videoPos] : videoPos;
}

bool Contiguous(const Layout &l, size_t pos, size_t n)
{
    if (!l.system)
        return pos + n <= l.video.size();
    if (pos + n > l.videoOffsets.size())
        return false;
    // Offsets rise strictly, so the ends lie n - 1 apart only if no header falls between them.
    return l.videoOffsets[pos + n - 1] - l.videoOffsets[pos] == n - 1;
}

}  // namespace robustness
