// Loader and helpers for the FFmpeg reference files (*.ref) in tests/fixtures.
// Header-only, C++17, standard library only. Format: tests/fixtures/README.md.
//
// A .ref file is one or more segments. Each segment is a text line
//   "ZREF1 <width> <height> <chroma> <frames>\n"   (chroma: 420, 422 or 444)
// followed by <frames> frames; each frame is the 8x8 block means of Y, then
// Cb, then Cr, one byte per block, row-major. A plane of w x h pixels has
// ceil(w/8) x ceil(h/8) blocks; a block at the right/bottom edge covers only
// the pixels present. mean = (sum + n/2) / n in integers (n = pixel count).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace zunt_ref {

// Size of the chroma planes for a luma size and chroma format (420/422/444).
inline void chroma_size(int width, int height, int chroma, int& cw, int& ch) {
    if (chroma == 420) {
        cw = (width + 1) / 2;
        ch = (height + 1) / 2;
    } else if (chroma == 422) {
        cw = (width + 1) / 2;
        ch = height;
    } else {
        cw = width;
        ch = height;
    }
}

inline int block_count(int w, int h) { return ((w + 7) / 8) * ((h + 7) / 8); }

// 8x8 block means of one plane (w x h pixels, 'stride' bytes per row).
inline std::vector<uint8_t> block_means(const uint8_t* plane, std::ptrdiff_t stride,
                                        int w, int h) {
    const int bw = (w + 7) / 8;
    const int bh = (h + 7) / 8;
    std::vector<uint8_t> out(static_cast<std::size_t>(bw) * bh);
    for (int by = 0; by < bh; ++by) {
        for (int bx = 0; bx < bw; ++bx) {
            const int x0 = bx * 8, y0 = by * 8;
            const int x1 = x0 + 8 < w ? x0 + 8 : w;
            const int y1 = y0 + 8 < h ? y0 + 8 : h;
            unsigned sum = 0;
            for (int y = y0; y < y1; ++y) {
                const uint8_t* row = plane + static_cast<std::ptrdiff_t>(y) * stride;
                for (int x = x0; x < x1; ++x) sum += row[x];
            }
            const unsigned n = static_cast<unsigned>((x1 - x0) * (y1 - y0));
            out[static_cast<std::size_t>(by) * bw + bx] =
                static_cast<uint8_t>((sum + n / 2) / n);
        }
    }
    return out;
}

// PSNR in dB between two equally sized block-mean arrays. Returns 99.0 for
// identical arrays and -1.0 when the sizes differ or the arrays are empty.
inline double psnr(const uint8_t* a, const uint8_t* b, std::size_t n) {
    if (n == 0) return -1.0;
    double se = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        se += d * d;
    }
    if (se == 0.0) return 99.0;
    const double mse = se / static_cast<double>(n);
    const double v = 10.0 * std::log10(255.0 * 255.0 / mse);
    return v < 99.0 ? v : 99.0;
}

inline double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return -1.0;
    return psnr(a.data(), b.data(), a.size());
}

// One frame of block means.
struct RefFrame {
    int width = 0;   // luma size of the decoded picture
    int height = 0;
    int chroma = 420;
    std::vector<uint8_t> plane[3];  // Y, Cb, Cr block means

    // All three planes, concatenated (for a whole-frame PSNR).
    std::vector<uint8_t> all() const {
        std::vector<uint8_t> v(plane[0]);
        v.insert(v.end(), plane[1].begin(), plane[1].end());
        v.insert(v.end(), plane[2].begin(), plane[2].end());
        return v;
    }
};

// Block means of a decoded frame given as three planes.
inline RefFrame make_frame(int width, int height, int chroma,
                           const uint8_t* y, std::ptrdiff_t y_stride,
                           const uint8_t* cb, std::ptrdiff_t cb_stride,
                           const uint8_t* cr, std::ptrdiff_t cr_stride) {
    RefFrame f;
    f.width = width;
    f.height = height;
    f.chroma = chroma;
    int cw = 0, ch = 0;
    chroma_size(width, height, chroma, cw, ch);
    f.plane[0] = block_means(y, y_stride, width, height);
    f.plane[1] = block_means(cb, cb_stride, cw, ch);
    f.plane[2] = block_means(cr, cr_stride, cw, ch);
    return f;
}

// Luma PSNR and whole-frame (Y+Cb+Cr) PSNR between two frames.
inline double psnr_y(const RefFrame& a, const RefFrame& b) {
    return psnr(a.plane[0], b.plane[0]);
}
inline double psnr_all(const RefFrame& a, const RefFrame& b) {
    return psnr(a.all(), b.all());
}

// All frames of a .ref file, in display order.
struct Reference {
    std::vector<RefFrame> frames;

    // Returns false (and sets *error) on a missing or malformed file.
    bool load(const std::string& path, std::string* error = nullptr) {
        frames.clear();
        std::ifstream in(path, std::ios::binary);
        if (!in) return fail(error, "cannot open " + path);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        std::size_t pos = 0;
        while (pos < data.size()) {
            std::size_t eol = pos;
            while (eol < data.size() && data[eol] != '\n') ++eol;
            if (eol >= data.size()) return fail(error, "truncated header");
            std::istringstream hdr(std::string(data.begin() + static_cast<std::ptrdiff_t>(pos),
                                               data.begin() + static_cast<std::ptrdiff_t>(eol)));
            std::string magic;
            int w = 0, h = 0, chroma = 0, count = 0;
            hdr >> magic >> w >> h >> chroma >> count;
            if (!hdr || magic != "ZREF1" || w <= 0 || h <= 0 || count < 0 ||
                (chroma != 420 && chroma != 422 && chroma != 444))
                return fail(error, "bad segment header");
            pos = eol + 1;
            int cw = 0, ch = 0;
            chroma_size(w, h, chroma, cw, ch);
            const std::size_t ny = static_cast<std::size_t>(block_count(w, h));
            const std::size_t nc = static_cast<std::size_t>(block_count(cw, ch));
            for (int i = 0; i < count; ++i) {
                if (data.size() - pos < ny + 2 * nc) return fail(error, "truncated frame");
                RefFrame f;
                f.width = w;
                f.height = h;
                f.chroma = chroma;
                const std::size_t sizes[3] = {ny, nc, nc};
                for (int p = 0; p < 3; ++p) {
                    auto first = data.begin() + static_cast<std::ptrdiff_t>(pos);
                    f.plane[p].assign(first, first + static_cast<std::ptrdiff_t>(sizes[p]));
                    pos += sizes[p];
                }
                frames.push_back(std::move(f));
            }
        }
        return true;
    }

private:
    static bool fail(std::string* error, const std::string& msg) {
        if (error) *error = msg;
        return false;
    }
};

}  // namespace zunt_ref
