/*
 * Connects analysis to the terminal: errors and warnings go to standard error, and other callback
 * codes go to a frame sink if there is one. AnalyzeForVerb first checks that the input can be
 * opened, then runs the analysis with a progress line and sorts its message into error or warning.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "analysis/analysis.h"
#include "cli/progress_line.h"
#include "cli/verbs.h"
#include "present/frame_sink.h"

int ConsoleCallback(void *sink, int code, char *text, const char *caption)
{
    if (code == kHostMessage) {
        fprintf(stderr, "Error: %s", text ? text : "");
        if (text && *text && text[strlen(text) - 1] != '\n')
            fputc('\n', stderr);
        fflush(stderr);
        return 0;
    }
    return sink ? static_cast<FrameSink *>(sink)->Receive(code, text, caption) : 0;
}

MpegInfo *AnalyzeWithProgress(const char *path, int32_t enoughPictures, FrameSink *sink)
{
    // Lives until the function returns, so the progress line spans the whole analysis.
    ProgressLine progress("Loading video ...");
    return AnalyzeMPEG(path, HostCallback(ConsoleCallback, sink), enoughPictures);
}

std::string InputProblem(const char *path)
{
    // Nothing reads standard input: a frame is found by seeking, and the
    // outputs are named after the file.
    if (!strcmp(path, "-"))
        return "-: standard input is not read; name the file (./- for a file named -)";
    // O_NONBLOCK: a FIFO without a writer must not block here; the analysis
    // refuses it as not a regular file.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::string(path) + ": " + strerror(errno);
    close(fd);
    return "";
}

// Returns an info that the caller must release, or nullptr after printing the reason and storing
// it in error, if that is given.
MpegInfo *AnalyzeForVerb(const char *path, bool warn, std::string *error, int32_t enoughPictures, FrameSink *sink)
{
    std::string problem = InputProblem(path);
    if (!problem.empty()) {
        fprintf(stderr, "zunt-cli: %s\n", problem.c_str());
        if (error)
            *error = problem;
        return nullptr;
    }
    MpegInfo *info = AnalyzeWithProgress(path, enoughPictures, sink);
    size_t n = strlen(info->message);
    // A message that starts with a space is only a warning, and the info stays usable; any other
    // text means failure.
    if (n && info->message[0] != ' ') {
        fprintf(stderr, "%s%s", info->message, info->message[n - 1] == '\n' ? "" : "\n");
        if (error)
            error->assign(info->message, info->message[n - 1] == '\n' ? n - 1 : n);
        ReleaseMPEG(info);
        return nullptr;
    }
    if (n && warn)
        fprintf(stderr, "%s\n", info->message);
    return info;
}

// Leaves value untouched on failure. The checks refuse an empty text, trailing characters ("12a"),
// overflow of long, negative numbers and anything above the largest int.
bool ParseFrameNumber(const char *text, int *value)
{
    char *end;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (!*text || *end || errno || v < 0 || v > 0x7FFFFFFF)
        return false;
    *value = (int)v;
    return true;
}
