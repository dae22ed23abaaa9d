// Running a check as another user, for what permissions decide: a child
// process that root switches to kOtherUid.
#pragma once

#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zunt_test {

// "nobody" on Debian.
constexpr uid_t kOtherUid = 65534;
// RunAsOtherUser's result when the process is not root.
constexpr int kCannotSwitchUser = 250;

// check's result (0-249) as returned in a child that runs as kOtherUid.
inline int RunAsOtherUser(const std::function<int()> &check)
{
    if (geteuid() != 0)
        return kCannotSwitchUser;
    pid_t child = fork();
    if (child < 0)
        return kCannotSwitchUser;
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(kOtherUid, kOtherUid, kOtherUid) != 0 ||
            setresuid(kOtherUid, kOtherUid, kOtherUid) != 0)
            _exit(kCannotSwitchUser);
        _exit(check());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 251;
    return WEXITSTATUS(status);
}

}  // namespace zunt_test
