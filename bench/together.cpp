// bench/together.cpp: RunTogether and its copies' side (bench/together.h), on POSIX: the
// copies are this program again, each given one end of two pipes. Each writes a byte to the
// first when ready and then reads the second, which gives it end-of-file only when the
// starter closes its end, at once for all of them.
#include "bench/together.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void CloseAll(const std::vector<int>& fds)
{
    for (int fd : fds)
        if (fd >= 0)
            close(fd);
}

// Everything the copy printed, to its end.
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

bool ParseTogether(const char* value, int* readyFd, int* goFd)
{
    char* end = nullptr;
    long ready = std::strtol(value, &end, 10);
    if (end == value || *end != ',')
        return false;
    const char* rest = end + 1;
    long go = std::strtol(rest, &end, 10);
    if (end == rest || *end != '\0' || ready < 0 || go < 0 || ready > 65535 || go > 65535)
        return false;
    *readyFd = static_cast<int>(ready);
    *goFd = static_cast<int>(go);
    return true;
}

void WaitForTheOthers(int readyFd, int goFd)
{
    const char byte = 1;
    while (write(readyFd, &byte, 1) < 0 && errno == EINTR) {
    }
    close(readyFd);
    char ignored;
    while (read(goFd, &ignored, 1) < 0 && errno == EINTR) {
    }
    close(goFd);
}

bool RunTogether(int count, const std::vector<std::string>& args, std::vector<double>* figures, std::string* error)
{
    int ready[2], go[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        *error = "cannot make a pipe";
        return false;
    }
    if (pipe2(go, O_CLOEXEC) != 0) {
        CloseAll({ready[0], ready[1]});
        *error = "cannot make a pipe";
        return false;
    }
    // Made before the forks: between a fork and its exec only calls safe there are made.
    const std::string fds = std::to_string(ready[1]) + "," + std::to_string(go[0]);
    std::vector<std::string> words = {"/proc/self/exe"};
    words.insert(words.end(), args.begin(), args.end());
    words.push_back("--together");
    words.push_back(fds);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    std::vector<pid_t> copies;
    std::vector<int> outputs;
    bool started = true;
    for (int i = 0; i < count && started; i++) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            started = false;
            break;
        }
        pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            fcntl(ready[1], F_SETFD, 0);
            fcntl(go[0], F_SETFD, 0);
            execv("/proc/self/exe", argv.data());
            _exit(127);
        }
        close(out[1]);
        if (pid < 0) {
            close(out[0]);
            started = false;
            break;
        }
        copies.push_back(pid);
        outputs.push_back(out[0]);
    }
    close(ready[1]);
    close(go[0]);
    // Every copy's byte, or a minute without one, or end-of-file when every copy has gone.
    int readyCount = 0;
    while (started && readyCount < count) {
        pollfd p = {ready[0], POLLIN, 0};
        int n = poll(&p, 1, 60000);
        if (n < 0 && errno == EINTR)
            continue;
        char bytes[64];
        ssize_t got = n > 0 ? read(ready[0], bytes, sizeof bytes) : 0;
        if (got <= 0)
            break;
        readyCount += static_cast<int>(got);
    }
    const bool allReady = started && readyCount == count;
    if (!allReady)
        for (pid_t pid : copies)
            kill(pid, SIGKILL);
    close(go[1]);
    close(ready[0]);
    bool ok = allReady;
    figures->clear();
    for (std::size_t i = 0; i < copies.size(); i++) {
        const std::string text = ReadAll(outputs[i]);
        close(outputs[i]);
        int status = 0;
        while (waitpid(copies[i], &status, 0) < 0 && errno == EINTR) {
        }
        const std::size_t at = text.find("together ");
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos) {
            ok = false;
            continue;
        }
        figures->push_back(std::atof(text.c_str() + at + 9));
    }
    if (!ok)
        *error = allReady ? "a copy run side by side failed" : "the copies run side by side were not all ready";
    return ok;
}
