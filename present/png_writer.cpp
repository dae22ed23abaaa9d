/*
 * Encodes packed rows as PNG through libpng, with its output routed into a SafeOutput. Once the
 * output is open, every path ends in a commit or a discard. A failed write is only noted in the
 * sink and stops the row loop, while libpng's own errors return by longjmp. WriteImage chooses
 * between this encoder and the TGA one by file name.
 */
#include <csetjmp>
#include <cstring>
#include <strings.h>

#include <png.h>

#include "output/safe_output.h"
#include "present/image_writer.h"
#include "present/tga_writer.h"

namespace {

struct PngSink {
    SafeOutput *out;
    // Stays set after the first failed write, which tells an output failure from an encoding one.
    bool failed = false;
};

void WriteBytes(png_structp png, png_bytep bytes, png_size_t n)
{
    PngSink *sink = static_cast<PngSink *>(png_get_io_ptr(png));
    // One libpng call may deliver several pieces, so those after a failure are dropped here.
    if (!sink->failed && !OutputWrite(sink->out, bytes, n))
        sink->failed = true;
}

// With a null flush function libpng would use its default, which treats the io pointer as a stdio
// FILE.
void FlushNothing(png_structp) {}

// libpng's own texts are not the user's business; a failure comes back as
// the output's text or as "cannot encode the PNG image".
void QuietWarning(png_structp, png_const_charp) {}

}  // namespace

ImageFormat ImageFormatOf(const char *path)
{
    size_t n = strlen(path);
    // The length test keeps path + n - 4 inside the string: "a.PNG" is PNG, "png" is TGA.
    return n >= 4 && !strcasecmp(path + n - 4, ".png") ? ImageFormat::png : ImageFormat::tga;
}

const char *WritePng(const char *path, const unsigned char *pixels, int width, int height, int sourceFd)
{
    static const char kEncodeFailed[] = "cannot encode the PNG image";
    // Refused before the output is opened, so there is nothing to discard.
    if (width <= 0 || height <= 0)
        return kEncodeFailed;
    SafeOutput out;
    if (OutputOpen(&out, path, sourceFd) != OutputStatus::ok)
        return OutputErrorText(out);
    PngSink sink{&out};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, QuietWarning);
    png_infop pngInfo = png ? png_create_info_struct(png) : nullptr;
    if (!pngInfo) {
        png_destroy_write_struct(&png, nullptr);
        OutputDiscard(&out);
        return kEncodeFailed;
    }
    // libpng's default error handler jumps back here, so this must come before the calls below
    // that can fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &pngInfo);
        OutputDiscard(&out);
        return sink.failed ? OutputErrorText(out) : kEncodeFailed;
    }
    png_set_write_fn(png, &sink, WriteBytes, FlushNothing);
    png_set_IHDR(png, pngInfo, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, pngInfo);
    png_set_bgr(png);  // the frame buffer's rows are blue, green, red
    for (int y = 0; y < height && !sink.failed; y++)
        png_write_row(png, const_cast<png_bytep>(pixels + (size_t)y * (size_t)width * 3));
    if (!sink.failed)
        png_write_end(png, pngInfo);
    png_destroy_write_struct(&png, &pngInfo);
    if (sink.failed) {
        OutputDiscard(&out);
        return OutputErrorText(out);
    }
    // Only after png_write_end has delivered the final chunk.
    if (OutputCommit(&out) != OutputStatus::ok)
        return OutputErrorText(out);
    return nullptr;
}

const char *WriteImage(const char *path, const unsigned char *pixels, int width, int height, int sourceFd)
{
    if (ImageFormatOf(path) == ImageFormat::png)
        return WritePng(path, pixels, width, height, sourceFd);
    return WriteTga(path, pixels, width, height, sourceFd);
}
