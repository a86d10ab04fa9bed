// Checks that could hang the test program (an open that waits on a FIFO for ever) run in a child
// process that is stopped after a time limit, so that a test ends even when the code is wrong.
// POSIX only: Windows has no fork, and no FIFO in its file system.
#pragma once

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

namespace vek2test {

/// Runs `check` in a forked child stopped after `seconds` and gives what it returned: empty when
/// it passed, else what failed; or why the child gave no answer (it was stopped or crashed).
inline std::string in_bounded_child(unsigned seconds, const std::function<std::string()>& check) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return "no pipe for the child";
    const pid_t child = ::fork();
    if (child < 0) return "no child process";
    if (child == 0) {
        ::close(pipe_ends[0]);
        std::signal(SIGALRM, SIG_DFL);
        ::alarm(seconds);
        const std::string failure = check();
        const std::string answer = "done:" + failure;
        if (::write(pipe_ends[1], answer.data(), answer.size()) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        return "the check did not end within " + std::to_string(seconds) + " s";
    if (answer.rfind("done:", 0) != 0)
        return "the check ended without an answer (status " + std::to_string(status) + ")";
    return answer.substr(5);
}

/// The bytes this process has read through the system's read calls so far (Linux's
/// /proc/self/io "rchar"); -1 where the system does not count them.
inline std::int64_t bytes_read_by_process() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = -1;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

}  // namespace vek2test
#endif
