#include <cstdio>

#include "analysis/analysis.h"

static bool logEnabled = true;
static FILE *logFile = nullptr;

void SetLogEnabled(bool enabled) { logEnabled = enabled; }

void ToggleLog()
{
    if (logFile) {
        fclose(logFile);
        logFile = nullptr;
        return;
    }
    if (!logEnabled)
        return;
    // Created or emptied; nothing is ever written into it.
    logFile = fopen("protokol.txt", "w");
}

bool LogIsOpen() { return logFile != nullptr; }
