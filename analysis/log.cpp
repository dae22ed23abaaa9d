#include <cstdio>

#include "analysis/analysis.h"

bool logEnabled = true;
static FILE *logFile = nullptr;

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
