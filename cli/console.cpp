#include <cstdio>
#include <cstring>

#include "analysis/analysis.h"
#include "cli/verbs.h"
#include "ui/core/frame_sink.h"

int ConsoleCallback(int code, char *text, const char *caption)
{
    if (code == -3) {
        fprintf(stderr, "Error: %s", text ? text : "");
        if (text && *text && text[strlen(text) - 1] != '\n')
            fputc('\n', stderr);
        fflush(stderr);
        return 0;
    }
    return FrameSinkCallback(code, text, caption);
}
