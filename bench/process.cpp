/*
 * Starts programs with posix_spawn and waits for them, to time them or to collect what they print.
 * RunProcess and ProcessLines both pass the pid from Start to Waited, which also turns a failed
 * start into false. BenchProgramDir stands apart and asks /proc where the running program lies.
 */
#include "bench/process.h"

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/streams.h"

extern char **environ;

namespace {

// Starts argv with standard output to outFd (or /dev/null when -1); the pid, or -1.
pid_t Start(const std::vector<std::string> &argv, int outFd)
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid;
    // posix_spawn does not search PATH, so argv[0] must be a path; it reports failure as a nonzero
    // error number.
    int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

bool Waited(pid_t pid)
{
    int status;
    // The test of pid comes first because waitpid(-1) would wait for any child.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

double RunProcess(const std::vector<std::string> &argv)
{
    double t0 = Seconds();
    pid_t pid = Start(argv, -1);
    bool ok = Waited(pid);
    double t1 = Seconds();
    return ok ? t1 - t0 : -1;
}

std::vector<std::string> ProcessLines(const std::vector<std::string> &argv)
{
    std::vector<std::string> lines;
    int pipe_[2];
    if (pipe(pipe_) != 0)
        return lines;
    pid_t pid = Start(argv, pipe_[1]);
    // With this write end still open, the read loop would never reach the end of the output.
    close(pipe_[1]);
    std::string text;
    char block[4096];
    ssize_t n;
    while ((n = read(pipe_[0], block, sizeof block)) > 0)
        text.append(block, (size_t)n);
    close(pipe_[0]);
    // Waited for only after reading: a program blocked on a full pipe would never exit.
    if (!Waited(pid))
        return lines;
    size_t at = 0;
    // Text behind the last newline is dropped.
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

std::string BenchProgramDir()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string self(path, (size_t)n);
    return self.substr(0, self.rfind('/'));
}
