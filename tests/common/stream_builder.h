// Hand-made MPEG byte streams for tests: headers with chosen field values,
// packets and packs, assembled into a byte vector.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zunt_test {

using Bytes = std::vector<uint8_t>;

class BitWriter {
public:
    void Put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; i--) {
            if (fill_ == 0)
                out_.push_back(0);
            if ((value >> i) & 1)
                out_.back() |= (uint8_t)(0x80 >> fill_);
            fill_ = (fill_ + 1) & 7;
        }
    }
    Bytes Take() { fill_ = 0; return std::move(out_); }

private:
    Bytes out_;
    int fill_ = 0;
};

inline Bytes StartCode(uint8_t code) { return {0x00, 0x00, 0x01, code}; }

inline void Append(Bytes &to, const Bytes &more) { to.insert(to.end(), more.begin(), more.end()); }

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &p : parts)
        Append(all, p);
    return all;
}

inline Bytes SequenceHeader(unsigned width, unsigned height, unsigned rateCode = 3, unsigned bitRate = 2875)
{
    BitWriter w;
    w.Put(width & 0xFFF, 12);
    w.Put(height & 0xFFF, 12);
    w.Put(1, 4);  // aspect
    w.Put(rateCode, 4);
    w.Put(bitRate, 18);
    w.Put(1, 1);   // marker
    w.Put(20, 10); // vbv
    w.Put(0, 1);   // constrained
    w.Put(0, 1);   // no intra matrix
    w.Put(0, 1);   // no non-intra matrix
    return Cat({StartCode(0xB3), w.Take()});
}

inline Bytes SequenceExtension(unsigned hExt = 0, unsigned vExt = 0, unsigned brExt = 0, unsigned n = 0,
                               unsigned d = 0, unsigned progressive = 1, unsigned chroma = 1)
{
    BitWriter w;
    w.Put(1, 4);       // sequence extension id
    w.Put(0x48, 8);    // main profile, main level
    w.Put(progressive, 1);
    w.Put(chroma, 2);
    w.Put(hExt, 2);
    w.Put(vExt, 2);
    w.Put(brExt, 12);
    w.Put(1, 1);
    w.Put(0, 8);
    w.Put(0, 1);
    w.Put(n, 2);
    w.Put(d, 5);
    return Cat({StartCode(0xB5), w.Take()});
}

inline Bytes ScalableExtension(unsigned mode)
{
    BitWriter w;
    w.Put(5, 4);
    w.Put(mode, 2);
    w.Put(0, 4);  // layer id
    w.Put(0, 2);
    return Cat({StartCode(0xB5), w.Take()});
}

inline Bytes Gop(bool closed = true)
{
    BitWriter w;
    w.Put(0, 25);  // time code
    w.Put(closed, 1);
    w.Put(0, 1);
    w.Put(0, 5);
    return Cat({StartCode(0xB8), w.Take()});
}

// A picture header of the given picture_coding_type, without a slice.
inline Bytes PictureHeader(unsigned type, unsigned temporalReference = 0)
{
    BitWriter w;
    w.Put(temporalReference, 10);
    w.Put(type, 3);
    w.Put(0xFFFF, 16);  // vbv delay
    w.Put(0, 3);
    return Cat({StartCode(0x00), w.Take()});
}

// A picture header of the given picture_coding_type, with one slice of
// filler bytes so that it has a body.
inline Bytes Picture(unsigned type, unsigned temporalReference = 0)
{
    return Cat({PictureHeader(type, temporalReference), StartCode(0x01), Bytes{0x12, 0x34, 0x56, 0x78}});
}

// A picture header followed by its picture coding extension with the given
// picture_structure (1 top field, 2 bottom field, 3 frame), and one slice.
inline Bytes Mpeg2Picture(unsigned type, unsigned structure)
{
    Bytes header = PictureHeader(type);  // the slice follows the extension
    BitWriter w;
    w.Put(8, 4);         // picture coding extension id
    w.Put(0xFFFF, 16);   // f_codes
    w.Put(0, 2);         // intra dc precision
    w.Put(structure, 2);
    w.Put(0, 8);         // top_field_first ... chroma_420_type
    w.Put(structure == 3, 1);  // progressive_frame
    w.Put(0, 7);         // composite_display_flag, then padding
    return Cat({header, StartCode(0xB5), w.Take(), StartCode(0x01), Bytes{0x12, 0x34, 0x56, 0x78}});
}

inline Bytes SequenceEnd() { return StartCode(0xB7); }
inline Bytes SystemEnd() { return StartCode(0xB9); }

// ISO/IEC 11172-1 pack header.
inline Bytes Pack()
{
    return Cat({StartCode(0xBA), Bytes{0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x00, 0x01}});
}

// A packet of stream id with an MPEG-1 header (just 0x0F) and payload.
inline Bytes Packet(uint8_t id, const Bytes &payload)
{
    size_t length = payload.size() + 1;
    Bytes p = Cat({StartCode(id), Bytes{(uint8_t)(length >> 8), (uint8_t)length, 0x0F}});
    Append(p, payload);
    return p;
}

// Splits payload into packets of at most chunk bytes each, every one in a pack.
inline Bytes Packetize(uint8_t id, const Bytes &payload, size_t chunk)
{
    Bytes out;
    for (size_t at = 0; at < payload.size(); at += chunk) {
        Append(out, Pack());
        size_t n = std::min(chunk, payload.size() - at);
        Append(out, Packet(id, Bytes(payload.begin() + (long)at, payload.begin() + (long)(at + n))));
    }
    return out;
}

}  // namespace zunt_test
