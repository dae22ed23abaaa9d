/*
 * Registers a verb that analyses one file and prints two pages of four lines each, then releases
 * the analysis.
 */
#include <cstdio>

#include "analysis/analysis.h"
#include "cli/verbs.h"
#include "present/sheet_text.h"

// The information sheet's two pages, as the window shows them.
static int RunSheet(char **args, const VerbOptions &)
{
    MpegInfo *info = AnalyzeForVerb(args[0]);
    // AnalyzeForVerb has already put the error's text on standard error.
    if (!info)
        return 1;
    for (const char *page : {"General", "Details"}) {
        char lines[4][80];
        FormatSheetLines(lines, info, page);
        printf("[%s]\n", page);
        for (const char *line : lines)
            printf("%s\n", line);
        char container[80];
        FormatContainerLine(container);
        // Only "Details" starts with D, so the container line, unless empty, ends that page.
        if (page[0] == 'D' && container[0])
            printf("%s\n", container);
    }
    ReleaseMPEG(info);
    return 0;
}

static RegisterVerb sheet_verb({"sheet", "FILE", "print the information sheet's two pages", 1, RunSheet});
