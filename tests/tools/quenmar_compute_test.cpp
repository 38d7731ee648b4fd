// quenmar-compute run as a program: its output, error records, exit status and files.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using TArgs = std::vector<std::string>;

struct TResult {
    int Status = -1;
    std::string Out;
    std::string Err;
};

const std::string kUsage =
    "usage: quenmar-compute [--in-place] [FILE | -]  or  quenmar-compute -e LINE [-e LINE ...]\n";

std::string Slurp(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const fs::path& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary) << Bytes;
}

// Each test gets a folder of its own for the files it hands to the program.
class QuenmarCompute : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quenmar-compute-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Folder = pattern;
    }
    void TearDown() override { fs::remove_all(Folder); }

    // Runs the program with Args, Input on standard input and only Environment set (the "C"
    // locale unless a test says otherwise).
    TResult Run(const TArgs& Args, const std::string& Input = "",
                TArgs Environment = {"LC_ALL=C"}) const {
        const fs::path in = Folder / ".stdin", out = Folder / ".stdout", err = Folder / ".stderr";
        Put(in, Input);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);

        TArgs all = ProgramAnd(Args);
        std::vector<char*> argv = Pointers(all);
        // Sanitizer builds need their options passed on to the child, unless the test sets them.
        PassSanitizerOptions(Environment);
        std::vector<char*> envp = Pointers(Environment);

        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return Collect(spawned == 0 ? pid : -1, argv[0]);
    }

    // The command line: the program, then Args.
    static TArgs ProgramAnd(const TArgs& Args) {
        TArgs all{QUENMAR_COMPUTE_PROGRAM};
        all.insert(all.end(), Args.begin(), Args.end());
        return all;
    }

    // The nil-terminated pointer array of Strings, for exec.
    static std::vector<char*> Pointers(TArgs& Strings) {
        std::vector<char*> pointers;
        for (std::string& s : Strings) pointers.push_back(s.data());
        pointers.push_back(nullptr);
        return pointers;
    }

    // Adds the sanitizer options of this process to Environment, unless it sets them itself.
    static void PassSanitizerOptions(TArgs& Environment) {
        for (const std::string name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            const auto named = [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; };
            const char* value = std::getenv(name.c_str());
            if (value && std::none_of(Environment.begin(), Environment.end(), named)) {
                Environment.push_back(name + "=" + value);
            }
        }
    }

    // Waits for the child Pid (-1 when it could not start) and reads what it wrote.
    TResult Collect(pid_t Pid, const char* Program) const {
        TResult result;
        EXPECT_GT(Pid, 0) << "cannot start " << Program;
        if (Pid <= 0) return result;
        int status = 0;
        ::waitpid(Pid, &status, 0);
        result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.Out = Slurp(Folder / ".stdout");
        result.Err = Slurp(Folder / ".stderr");
        return result;
    }

    fs::path Folder;
};

// The outcome expected of one run.
void ExpectRun(const TResult& Result, int Status, const std::string& Out, const std::string& Err) {
    EXPECT_EQ(Result.Status, Status);
    EXPECT_EQ(Result.Out, Out);
    EXPECT_EQ(Result.Err, Err);
}

}  // namespace

TEST_F(QuenmarCompute, WritesTheComputedWorksheetWithLfAfterEveryLine) {
    const fs::path file = Folder / "sheet.tsk";
    Put(file, "x=1+2\r\ny=x*2 : 99\r\n/ note: gone\r\n\r\nx+y");
    ExpectRun(Run({file.string()}), 0, "x=1+2 : 3\ny=x*2 : 6\n/ note: gone\n\nx+y : 9\n", "");
    // The file itself is left alone without --in-place.
    EXPECT_EQ(Slurp(file), "x=1+2\r\ny=x*2 : 99\r\n/ note: gone\r\n\r\nx+y");
}

TEST_F(QuenmarCompute, ReadsStandardInputWithAnyLineBreaks) {
    const std::string input = "x=\ny= : 5\rz=\r\n/ c: d\n";
    const std::string output = "x= : 0\ny= : 0\nz= : 0\n/ c: d\n";
    ExpectRun(Run({}, input), 0, output, "");
    ExpectRun(Run({"-"}, input), 0, output, "");
    ExpectRun(Run({}, ""), 0, "", "");
    ExpectRun(Run({}, "\n"), 0, "\n", "");
}

TEST_F(QuenmarCompute, TakesEachDashELineAsOneWorksheetLine) {
    ExpectRun(Run({"-e", "x=", "-e", "", "-e", "/ c: d", "-e", " : 3"}), 0, "x= : 0\n\n/ c: d\n\n",
              "");
    ExpectRun(Run({"-e", "a=2*3", "-e", "A+1"}), 0, "a=2*3 : 6\nA+1 : 7\n", "");
}

TEST_F(QuenmarCompute, TreatsAZeroByteAsAnOrdinaryControlCharacter) {
    using namespace std::string_literals;
    const std::string input = "x=\0 : 1\n/ c\0d: e\nx=1\0+2\n"s;
    const std::string output = "x=\0 : 0\n/ c\0d: e\nx=1\0+2 : 3\n"s;
    ExpectRun(Run({}, input), 0, output, "");
}

TEST_F(QuenmarCompute, ReportsAFailingLineAndStillWritesTheWholeWorksheet) {
    const fs::path file = Folder / "fail.tsk";
    Put(file, "y=\r\n= : 3\r\nz= : 5\r\n/ c: d");
    const std::string output = "y= : 0\n=\nz= : 5\n/ c: d\n";
    const std::string record = ":2: Missing variable name.\n";
    ExpectRun(Run({file.string()}), 1, output, file.string() + record);
    ExpectRun(Run({"-"}, Slurp(file)), 1, output, "-" + record);
    ExpectRun(Run({"-e", "y=", "-e", "= : 3", "-e", "z= : 5", "-e", "/ c: d"}), 1, output,
              "-e" + record);
}

TEST_F(QuenmarCompute, ShowsTheErrorDisplayTextWithLineFeedsForCarriageReturns) {
    const struct {
        TArgs args;
        std::string out, err;
    } cases[] = {
        {{"-e", "1x=5"}, "1x=5\n", "-e:1: 1X.\n"},
        {{"-e", "x=1", "-e", "q+1"}, "x=1 : 1\nq+1\n", "-e:2: Error parsing expression:\nQ\n1.\n"},
        {{"-e", "1/0"}, "1/0\n", "-e:1: Floating point division by zero.\n"},
        {{"-e", "(1"}, "(1\n", "-e:1: Missing brackets in expression.\n"},
    };
    for (const auto& c : cases) ExpectRun(Run(c.args), 1, c.out, c.err);
}

TEST_F(QuenmarCompute, ReportsAFileThatCannotBeRead) {
    const std::string missing = (Folder / "missing.tsk").string();
    ExpectRun(Run({missing}), 2, "", "quenmar-compute: Cannot open file " + missing + "\n");
    ExpectRun(Run({"--in-place", missing}), 2, "",
              "quenmar-compute: Cannot open file " + missing + "\n");
    EXPECT_FALSE(fs::exists(missing));
    ExpectRun(Run({Folder.string()}), 2, "",
              "quenmar-compute: Cannot open file " + Folder.string() + "\n");
}

TEST_F(QuenmarCompute, RefusesABadCommandLineWithTheUsageLine) {
    const fs::path file = Folder / "a.tsk";
    Put(file, "x=");
    const TArgs cases[] = {
        {"--bogus"},
        {"-x"},
        {"-e"},
        {file.string(), file.string()},
        {"-", file.string()},
        {"--in-place"},
        {"--in-place", "-"},
        {"-e", "x", file.string()},
        {"-e", "x", "--in-place"},
        {"-e", "x", "-"},
    };
    for (const TArgs& args : cases) ExpectRun(Run(args), 2, "", kUsage);
    EXPECT_EQ(Slurp(file), "x=");
}

TEST_F(QuenmarCompute, ShowsHelp) {
    const TResult result = Run({"--help"});
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Out.rfind("usage: quenmar-compute [--in-place] [FILE | -]\n", 0), 0u)
        << result.Out;
    EXPECT_NE(result.Out.find("--in-place"), std::string::npos);
    EXPECT_EQ(result.Err, "");
}

TEST_F(QuenmarCompute, AcceptsAFileNamedLikeAnOptionAfterDoubleDash) {
    Put(Folder / "-e", "x=");
    const TResult result = [&] {
        const fs::path saved = fs::current_path();
        fs::current_path(Folder);
        TResult r = Run({"--", "-e"});
        fs::current_path(saved);
        return r;
    }();
    ExpectRun(result, 0, "x= : 0\n", "");
}

TEST_F(QuenmarCompute, WritesTheResultBackInPlaceAsATaskFile) {
    const struct {
        std::string before, after;
        int status;
    } cases[] = {
        {"x=\ny= : 4\n", "x= : 0\r\ny= : 0\r\n", 0},
        {"x=\ry= : 4", "x= : 0\r\ny= : 0", 0},
        {"", "", 0},
        {"\r\n\r\n", "\r\n\r\n", 0},
        {"y=\r\n=\r\nz= : 5", "y= : 0\r\n=\r\nz= : 5", 1},
    };
    for (const auto& c : cases) {
        const fs::path file = Folder / "sheet.tsk";
        Put(file, c.before);
        const TResult result = Run({"--in-place", file.string()});
        EXPECT_EQ(result.Status, c.status) << c.before;
        EXPECT_EQ(Slurp(file), c.after) << c.before;
        EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 4)
            << "a temporary file was left behind";
    }
}

TEST_F(QuenmarCompute, KeepsALongLineWholeInPlace) {
    const std::string line = "x=" + std::string(10000, ' ') + "4";
    const fs::path file = Folder / "long.tsk";
    Put(file, line + "\r\nx*2");
    ExpectRun(Run({"--in-place", file.string()}), 0, line + " : 4\nx*2 : 8\n", "");
    EXPECT_EQ(Slurp(file), line + " : 4\r\nx*2 : 8");
}

TEST_F(QuenmarCompute, ComputesTheWorkedExample) {
    const fs::path file = Folder / "worked.tsk";
    Put(file, "x=1+2*sin(0.7)\r\ny = 100\r\nz=x+y\r\n/ total: see above\r\n\r\nx*10");
    const std::string computed =
        "x=1+2*sin(0.7) : 2.28843537447538\ny = 100 : 100\nz=x+y : 102.288435374475\n"
        "/ total: see above\n\nx*10 : 22.8843537447538\n";
    ExpectRun(Run({"--in-place", file.string()}), 0, computed, "");
    // Computing the result again changes nothing.
    ExpectRun(Run({"--in-place", file.string()}), 0, computed, "");
}

TEST_F(QuenmarCompute, ComputesTheBundledExamples) {
    const std::string expected =
        "x=1+2*sin(0.7) : 2.28843537447538\n"
        "y=100 : 100\n"
        "z=x+y : 102.288435374475\n"
        "/ some comment if needed\n"
        "y=x*10 : 22.8843537447538\n"
        "x= : 0\n"
        "a1=Ln(10) : 2.30258509299405\n"
        "a2=Log2(10) : 3.32192809488736\n"
        "a3=Log10(10) : 1\n"
        "a4=LogN(10,100) : 2\n"
        "a5=IntPower(2,3) : 8\n"
        "a6=Power(2.1,3.4) : 12.4607907207472\n"
        "/ argument for sin, cos, tan, cotan in radians, so sin(90 deg) is\n"
        "sin(90 * 2*Pi/360) : 1\n"
        "Min(1,2) : 1\n"
        "Max(1,2) : 2\n"
        "Abs(-1) : 1\n"
        "Trunc(5.789) : 5\n"
        "Int(5.7) : 5\n"
        "Sqr(4) : 16\n"
        "Sqrt(4) : 2\n"
        "RANDOM(1) : 2.3283064365387E-10\n"
        "Rnd(100) : 3.13799395225942\n"
        "exp(1) : 2.71828182845905\n"
        "sin(cos(exp(-0.3))) : 0.672747920461859\n";
    // The bundled file holds the 25 lines without results, CR LF between them, none at the end.
    std::string source;
    for (std::size_t start = 0; start < expected.size();) {
        const std::size_t end = expected.find('\n', start);
        const std::string line = expected.substr(start, end - start);
        if (!source.empty()) source += "\r\n";
        source += line.substr(0, line.find(" : "));
        start = end + 1;
    }
    EXPECT_EQ(Slurp(QUENMAR_EXAMPLES_FILE), source);
    ExpectRun(Run({QUENMAR_EXAMPLES_FILE}), 0, expected, "");
}

TEST_F(QuenmarCompute, WritesResultsWithTheLocaleDecimalSeparator) {
    // The "C" locale and a locale the system does not know both name ".".
    ExpectRun(Run({"-e", "x=1/4"}), 0, "x=1/4 : 0.25\n", "");
    ExpectRun(Run({"-e", "x=1/4"}, "", {"LC_ALL=xx_NOWHERE.UTF-8"}), 0, "x=1/4 : 0.25\n", "");

    // A German locale, compiled into the test's folder so that no system locale is needed.
    const fs::path locales = Folder / "locales";
    fs::create_directory(locales);
    const std::string compile =
        "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(compile.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE.UTF-8";
    // glibc keeps the LOCPATH list it parses for good; a leak checker must not count it.
    Put(Folder / "lsan.supp", "leak:__argz_add_sep\n");
    const std::string lsan =
        "LSAN_OPTIONS=print_suppressions=0:suppressions=" + (Folder / "lsan.supp").string();
    const TArgs german{"LOCPATH=" + locales.string(), "LC_ALL=de_DE.UTF-8", lsan};
    // Number literals still use ".": only the results take the locale's ",".
    ExpectRun(Run({"-e", "x=1/4", "-e", "2.5e20*-1", "-e", "x*4"}, "", german), 0,
              "x=1/4 : 0,25\n2.5e20*-1 : -2,5E20\nx*4 : 1\n", "");
    const TArgs numericOnly{"LOCPATH=" + locales.string(), "LC_NUMERIC=de_DE.UTF-8", lsan};
    ExpectRun(Run({"-e", "0.00001234"}, "", numericOnly), 0, "0.00001234 : 1,234E-5\n", "");
}

namespace {

// Runs the program in conditions where writing fails: as an ordinary user (nobody, when the
// tests run as root, whom no permission stops), and with a limit on the size of the files it
// writes, as a nearly full disk would impose.
class QuenmarComputeRestricted : public QuenmarCompute {
protected:
    void SetUp() override {
        QuenmarCompute::SetUp();
        // Another user must reach the files inside.
        fs::permissions(Folder, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    }
    void TearDown() override {
        // A locked folder would keep its files from being removed.
        for (const auto& entry : fs::directory_iterator(Folder)) {
            if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::owner_all);
        }
        QuenmarCompute::TearDown();
    }

    TResult RunRestricted(const TArgs& Args, bool AsOrdinaryUser,
                          rlim_t FileSizeLimit = RLIM_INFINITY) const {
        const fs::path out = Folder / ".stdout", err = Folder / ".stderr";
        TArgs all = ProgramAnd(Args);
        std::vector<char*> argv = Pointers(all);
        TArgs environment{"LC_ALL=C"};
        PassSanitizerOptions(environment);
        std::vector<char*> envp = Pointers(environment);

        const pid_t pid = ::fork();
        if (pid == 0) {
            // Only async-signal-safe calls between fork and exec; any failure ends the child
            // with status 127, which no run of the program gives.
            const int in = ::open("/dev/null", O_RDONLY);
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 ||
                ::dup2(e, 2) < 0)
                ::_exit(127);
            if (AsOrdinaryUser && ::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(127);
            const rlimit limit{FileSizeLimit, FileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
            // Past the limit a write falls short instead of ending the program.
            std::signal(SIGXFSZ, SIG_IGN);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        return Collect(pid, argv[0]);
    }

    // A folder of its own with the given permissions, holding one file with Bytes.
    fs::path FileIn(const std::string& FolderName, fs::perms FolderPerms,
                    const std::string& FileName, fs::perms FilePerms,
                    const std::string& Bytes) const {
        const fs::path folder = Folder / FolderName, file = folder / FileName;
        fs::create_directory(folder);
        Put(file, Bytes);
        fs::permissions(file, FilePerms);
        fs::permissions(folder, FolderPerms);
        return file;
    }
};

}  // namespace

TEST_F(QuenmarComputeRestricted, NeverTruncatesATaskFileItCannotReplace) {
    const std::string bytes = "x=1+1\r\ny=x : 9";
    const auto readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const auto openToAll = fs::perms::all;
    const auto readOnly =
        readable | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    const struct {
        const char* shape;
        fs::path file;
    } cases[] = {
        // The file itself may be written: only the folder refuses the new file beside it.
        {"read-only folder", FileIn("locked", readOnly, "sheet.tsk",
                                    readable | fs::perms::owner_write | fs::perms::group_write |
                                        fs::perms::others_write,
                                    bytes)},
        {"read-only file", FileIn("open", openToAll, "sheet.tsk", readable, bytes)},
    };
    for (const auto& c : cases) {
        ExpectRun(RunRestricted({"--in-place", c.file.string()}, true), 2, "x=1+1 : 2\ny=x : 2\n",
                  "quenmar-compute: Cannot create file " + c.file.string() + "\n");
        EXPECT_EQ(Slurp(c.file), bytes) << c.shape;
        EXPECT_EQ(
            std::distance(fs::directory_iterator(c.file.parent_path()), fs::directory_iterator()),
            1)
            << c.shape << ": a temporary file was left behind";
    }
}

TEST_F(QuenmarComputeRestricted, NeverTouchesATaskFileItCannotRead) {
    const fs::path file =
        FileIn("open", fs::perms::all, "secret.tsk", fs::perms::owner_write, "x=1\r\ny=2");
    ExpectRun(RunRestricted({"--in-place", file.string()}, true), 2, "",
              "quenmar-compute: Cannot open file " + file.string() + "\n");
    EXPECT_EQ(Slurp(file), "x=1\r\ny=2");
}

TEST_F(QuenmarComputeRestricted, KeepsTheOldFileWhenTheNewOneCannotBeStoredWhole) {
    // 3000 empty lines fit the limit with LF breaks, on standard output and in the old file,
    // but not with the CR LF breaks of a task file.
    const fs::path file = Folder / "lf.tsk";
    const std::string bytes(3000, '\n');
    Put(file, bytes);
    ExpectRun(RunRestricted({"--in-place", file.string()}, false, 4096), 2, bytes,
              "quenmar-compute: Stream write error\n");
    EXPECT_EQ(Slurp(file), bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 3)
        << "a temporary file was left behind";
}
