#include <cstdio>

#include "analysis/analysis.h"
#include "cli/verbs.h"


int ConsoleCallback(int code, char *text, const char *caption)
{
    if (code == -3) {
        fprintf(stderr, "Error: %s", text ? text : "");
        if (text && *text && text[__builtin_strlen(text) - 1] != '\n')
            fputc('\n', stderr);
        fflush(stderr);
        return 0;
    }
    (void)caption;
    return 0;
}
