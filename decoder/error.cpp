#include <cstdlib>

#include "analysis/mpeg_info.h"
#include "decoder/decoder.h"

void (*decoderExitHook)(int status) = nullptr;

void DecoderError(const char *text)
{
    if (currentInfo && currentInfo->callback)
        currentInfo->callback(-3, const_cast<char *>(text), "Error");
    if (decoderExitHook)
        decoderExitHook(1);
    exit(1);
}
