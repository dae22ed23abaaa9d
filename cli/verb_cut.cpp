// zunt-cli cut: frames FIRST..LAST saved as a file of the source's kind,
// nothing decoded or encoded again; --list only names the frames kept.

#include <cstdio>

#include "analysis/analysis.h"
#include "cli/progress_line.h"
#include "cli/verbs.h"
#include "cut/cut.h"

namespace {

// args[3], the output name, is read only without --list, since the listing form takes just three
// arguments.
int RunCut(char **args, const VerbOptions &options)
{
    int first, last;
    // Both numbers are parsed before the file is opened, so a malformed one ends with status 2 and
    // no scan.
    if (!ParseFrameNumber(args[1], &first) || !ParseFrameNumber(args[2], &last)) {
        fprintf(stderr, "zunt-cli: frame numbers are whole numbers from 0\n");
        return 2;
    }
    MpegInfo *info = AnalyzeForVerb(args[0], false);
    if (!info)
        return 1;
    KeptRange range;
    std::string error;
    // Either branch fills range and reports through error, where an empty string means success;
    // range is printed only then.
    if (options.Has("--list")) {
        CutPlan plan;
        error = PlanCut(first, last, &range, &plan);
    } else {
        // Lives only in this block, so the progress line is cleared before any message below is
        // printed.
        ProgressLine progress("Saving range ...");
        error = CutMPEG(first, last, args[3], &range);
    }
    // Released before error is looked at, so that both outcomes free the analysis.
    ReleaseMPEG(info);
    if (!error.empty()) {
        fprintf(stderr, "zunt-cli: %s\n", error.c_str());
        return 1;
    }
    printf("%s\n", KeptRangeText(range).c_str());
    return 0;
}

}  // namespace

static RegisterVerb cut_verb({"cut", "FILE FIRST LAST OUT",
                              "save frames FIRST..LAST as OUT, nothing re-encoded (--list: only name the frames kept)",
                              4, RunCut, "--list",
                              "  --list  only print \"kept frames A-B (N frames)\"; takes FILE FIRST LAST, writes nothing\n"
                              "The range widens to the last I-frame at or before FIRST and the first\n"
                              "I- or P-frame at or after LAST.\n",
                              3});
