/*
 * Starts child processes for tests under resource limits, optionally as another user, and collects
 * what they leave. RunInChild forks and sends a function's text back through a pipe; RunProgram
 * forks and execs, normally with unnamed temporary files as standard streams, so much output
 * cannot stall the program while the parent waits. Where a pipe is read, the parent first closes
 * its own write end, or end of file would not come.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace quenmar::test {

namespace {

// Applies Conditions in a freshly forked child; false when any part fails. Only
// async-signal-safe calls, as the parent may have had threads.
bool EnterConditions(const TChildConditions& Conditions) {
    const rlimit space{Conditions.AddressSpace, Conditions.AddressSpace};
    const rlimit size{Conditions.FileSize, Conditions.FileSize};
    if (::setrlimit(RLIMIT_AS, &space) != 0 || ::setrlimit(RLIMIT_FSIZE, &size) != 0) return false;
    if (Conditions.AsNobody && ::geteuid() == 0) {
        // The user goes last: once setuid has given up root, the process may no longer change its
        // groups.
        if (::setgroups(Conditions.Groups.size(), Conditions.Groups.data()) != 0 ||
            ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0)
            return false;
    }
    return true;
}

// Everything that can be read from Fd.
std::string ReadFrom(int Fd) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(Fd, buffer, sizeof buffer);
        // A signal may interrupt the read, which is then repeated; end of file and any other error
        // return what has come so far.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

// A file with no name that holds Bytes, read from its start; -1 when it cannot be made.
int AnonymousFile(const std::string& Bytes) {
    char pattern[] = "/tmp/quenmar-child-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0) return -1;
    ::unlink(pattern);
    if (!Bytes.empty() &&
        ::write(fd, Bytes.data(), Bytes.size()) != static_cast<ssize_t>(Bytes.size())) {
        ::close(fd);
        return -1;
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

// The nil-terminated pointer array of Strings, for exec.
std::vector<char*> Pointers(std::vector<std::string>& Strings) {
    std::vector<char*> pointers;
    // The pointers lead into Strings, so the vector must not change or go away before exec has
    // used them.
    for (std::string& s : Strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Adds the sanitizer options of this process to Environment, unless it sets them itself.
void PassSanitizerOptions(std::vector<std::string>& Environment) {
    for (const std::string name :
         {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        // The equals sign is part of the match, so a variable whose name merely begins alike does
        // not count.
        const auto named = [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; };
        const char* value = std::getenv(name.c_str());
        if (value && std::none_of(Environment.begin(), Environment.end(), named)) {
            Environment.push_back(name + "=" + value);
        }
    }
}

int StatusOf(int WaitStatus) {
    // SIGPIPE, signal 13, gives 128 + 13 = 141.
    return WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : 128 + WTERMSIG(WaitStatus);
}

}  // namespace

bool RunningAsRoot() { return ::geteuid() == 0; }

std::string RunInChild(const TChildConditions& Conditions,
                       const std::function<std::string()>& Action) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return "<child failed: no pipe>";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        // Status 125 tells the parent that the conditions failed, 126 that the text was not
        // written whole.
        if (!EnterConditions(Conditions)) ::_exit(125);
        const std::string text = Action();
        const bool sent =
            ::write(pipeEnds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(sent ? 0 : 126);
    }
    ::close(pipeEnds[1]);
    // Reading comes before waitpid: with a text larger than the pipe holds, the child would wait
    // for a reader and the parent for the child.
    std::string text = pid > 0 ? ReadFrom(pipeEnds[0]) : "";
    ::close(pipeEnds[0]);
    int status = -1;
    if (pid <= 0) return "<child failed: no fork>";
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<child failed: status " + std::to_string(StatusOf(status)) + ">";
    return text;
}

TProgramResult RunProgram(TProgramRun Run) {
    TProgramResult result;
    std::vector<char*> argv = Pointers(Run.Args);
    PassSanitizerOptions(Run.Environment);
    std::vector<char*> envp = Pointers(Run.Environment);

    const int in = Run.InputPath.empty() ? AnonymousFile(Run.Input)
                                         : ::open(Run.InputPath.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = AnonymousFile(""), err = AnonymousFile("");
    int closedPipe[2] = {-1, -1};
    if (Run.OutputClosed && ::pipe(closedPipe) == 0) ::close(closedPipe[0]);
    int waitingPipe[2] = {-1, -1};
    // Close-on-exec spares the program stray copies of both ends; the copy dup2 makes as
    // descriptor 1 stays open. A failed pipe leaves -1, which prevents the fork below.
    if (Run.OnFirstOutput && ::pipe2(waitingPipe, O_CLOEXEC) != 0) waitingPipe[1] = -1;
    const int outTarget = Run.OutputClosed    ? closedPipe[1]
                          : Run.OnFirstOutput ? waitingPipe[1]
                                              : out;

    const pid_t pid = in < 0 || out < 0 || err < 0 || outTarget < 0 ? -1 : ::fork();
    if (pid < 0 && waitingPipe[0] >= 0) ::close(waitingPipe[0]);
    if (pid == 0) {
        // Any failure ends the child with status 127, which the programs under test never give.
        if (::dup2(in, 0) < 0 || ::dup2(outTarget, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
        if (!EnterConditions(Run.Conditions)) ::_exit(127);
        // Ignored signals stay ignored across exec, so they are reset here.
        std::signal(SIGPIPE, SIG_DFL);
        std::signal(SIGXFSZ, SIG_DFL);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (closedPipe[1] >= 0) ::close(closedPipe[1]);
    if (waitingPipe[1] >= 0) ::close(waitingPipe[1]);
    std::string waitedOutput;
    if (pid > 0 && waitingPipe[0] >= 0) {
        char first = 0;
        ssize_t got = 0;
        // Takes a single byte, so a program with more to write than the pipe holds is still
        // blocked when OnFirstOutput runs. End of file without output ends this wait too.
        while ((got = ::read(waitingPipe[0], &first, 1)) < 0 && errno == EINTR) {
        }
        if (got == 1) waitedOutput += first;
        Run.OnFirstOutput();
        waitedOutput += ReadFrom(waitingPipe[0]);
        ::close(waitingPipe[0]);
    }
    if (pid > 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The child's descriptors share their file offsets with out and err, which must therefore
        // be rewound before reading.
        result.Status = StatusOf(status);
        ::lseek(out, 0, SEEK_SET);
        ::lseek(err, 0, SEEK_SET);
        result.Out = Run.OnFirstOutput ? waitedOutput : ReadFrom(out);
        result.Err = ReadFrom(err);
    }
    for (const int fd : {in, out, err}) {
        if (fd >= 0) ::close(fd);
    }
    return result;
}

}  // namespace quenmar::test
