#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace quenmar::test {

// The user and group that a root test drops to: nobody and nogroup.
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

// True when the tests run as root, the only case in which a child can become another user.
bool RunningAsRoot();

// How a child process runs: its resource limits and, for a root test, the user it becomes.
struct TChildConditions {
    rlim_t AddressSpace = RLIM_INFINITY;  // RLIMIT_AS, in bytes
    rlim_t FileSize = RLIM_INFINITY;      // RLIMIT_FSIZE, in bytes
    // As root: become nobody, primary group nogroup, with the supplementary groups Groups.
    bool AsNobody = false;
    std::vector<gid_t> Groups;
};

// Runs Action in a forked child under Conditions and returns the text it returns, sent back
// through a pipe; "<child failed: ...>" when the child could not be set up or did not end
// normally. The child ends with _exit, so no test state of this process runs twice.
std::string RunInChild(const TChildConditions& Conditions,
                       const std::function<std::string()>& Action);

// One run of a program: its command line (the program first), its whole environment (sanitizer
// options of this process are passed on unless set), standard input (Input, or the file at
// InputPath when that is set), conditions, and whether its standard output is a pipe whose
// reading end is already closed. With OnFirstOutput set, standard output is a pipe that is not
// read until the program has written to it; then OnFirstOutput runs while the program waits for
// the pipe to be read, which it is afterwards.
struct TProgramRun {
    std::vector<std::string> Args;
    std::vector<std::string> Environment{"LC_ALL=C"};
    std::string Input;
    std::string InputPath;
    TChildConditions Conditions;
    bool OutputClosed = false;
    std::function<void()> OnFirstOutput;
};

// What a program run left: its exit status (128 + the signal when a signal ended it) and what it
// wrote on standard output and standard error. Status -1 when it could not start.
struct TProgramResult {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Runs the program with SIGPIPE and SIGXFSZ at their default actions, as a shell starts it.
TProgramResult RunProgram(TProgramRun Run);

}  // namespace quenmar::test
