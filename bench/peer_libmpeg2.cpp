// zunt_bench_libmpeg2 FILE.m2v FROM TO OUT.tga: the peer of `zunt-cli frame`
// as a process of its own. Reads bytes FROM..TO of a video elementary stream
// (a sequence header, then the pictures of a run), decodes them with
// libmpeg2 alone and writes the last frame it shows as a 24-bit TGA (its
// luma as grey). Links nothing but libmpeg2.

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/peer_tga.h"

extern "C" {
#include <mpeg2.h>
}

namespace {

int Libmpeg2(const char *file, long from, long to, const char *out)
{
    int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0 || to <= from)
        return 1;
    std::vector<uint8_t> bytes((size_t)(to - from));
    if (pread(fd, bytes.data(), bytes.size(), from) != (ssize_t)bytes.size())
        return 1;
    close(fd);
    mpeg2dec_t *decoder = mpeg2_init();
    const mpeg2_info_t *info = mpeg2_info(decoder);
    mpeg2_buffer(decoder, bytes.data(), bytes.data() + bytes.size());
    const mpeg2_fbuf_t *shown = nullptr;
    for (;;) {
        mpeg2_state_t s = mpeg2_parse(decoder);
        if (s == STATE_BUFFER)
            break;
        if ((s == STATE_SLICE || s == STATE_END) && info->display_fbuf)
            shown = info->display_fbuf;
    }
    if (!shown || !info->sequence)
        return 1;
    int width = (int)info->sequence->width, height = (int)info->sequence->height;
    std::vector<uint8_t> rgb((size_t)width * (size_t)height * 3);
    const uint8_t *luma = shown->buf[0];
    for (size_t i = 0; i < (size_t)width * (size_t)height; i++)
        rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = luma[i];
    bool ok = WriteTga(out, rgb.data(), width, height, width * 3);
    mpeg2_close(decoder);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: zunt_bench_libmpeg2 FILE FROM TO OUT.tga\n");
        return 2;
    }
    return Libmpeg2(argv[1], atol(argv[2]), atol(argv[3]), argv[4]);
}
