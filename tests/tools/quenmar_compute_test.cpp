// quenmar-compute run as a program: its output, error records, exit status and files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "quenmar_compute_fixture.h"

namespace fs = std::filesystem;
using namespace quenmar::test;

namespace {

// Each test starts quenmar-compute with a set of arguments, some with standard input or
// environment settings as well, and ExpectRun compares exit status, standard output and standard
// error exactly. Put creates the input under Folder before the run; Slurp and Entries then show
// what the run left on disk. Status 0 means that every line computed, 1 that a line failed, and 2
// that the command line was refused or a file could not be read or written. The later tests build
// the run with RunOf first, so that conditions or a callback can be added before RunProgram starts
// it.
const std::string kUsage =
    "usage: quenmar-compute [--in-place] [FILE | -]  or  quenmar-compute -e LINE [-e LINE ...]\n";

}  // namespace

TEST_F(QuenmarCompute, WritesTheComputedWorksheetWithLfAfterEveryLine) {
    const fs::path file = Folder / "sheet.tsk";
    // The old result 99 is dropped and y becomes 3*2 = 6, so the last line gives 3+6 = 9. The
    // comment line keeps its colon and the text after it. The last line has no break here but gets
    // one on output.
    Put(file, "x=1+2\r\ny=x*2 : 99\r\n/ note: gone\r\n\r\nx+y");
    ExpectRun(Run({file.string()}), 0, "x=1+2 : 3\ny=x*2 : 6\n/ note: gone\n\nx+y : 9\n", "");
    // The file itself is left alone without --in-place.
    EXPECT_EQ(Slurp(file), "x=1+2\r\ny=x*2 : 99\r\n/ note: gone\r\n\r\nx+y");
}

TEST_F(QuenmarCompute, ReadsStandardInputWithAnyLineBreaks) {
    // The CR LF pair has to count as one break, or an empty line would appear before the comment.
    // The 5 is an old result and no value: an assignment with nothing after "=" gives 0.
    const std::string input = "x=\ny= : 5\rz=\r\n/ c: d\n";
    const std::string output = "x= : 0\ny= : 0\nz= : 0\n/ c: d\n";
    ExpectRun(Run({}, input), 0, output, "");
    ExpectRun(Run({"-"}, input), 0, output, "");
    // Empty input holds no line and writes nothing, while a lone line feed is one empty line and
    // comes back as such.
    ExpectRun(Run({}, ""), 0, "", "");
    ExpectRun(Run({}, "\n"), 0, "\n", "");
}

TEST_F(QuenmarCompute, TakesTheLinesOfEachDashEArgumentAsAFileWould) {
    // An empty argument still makes one empty line, unlike empty standard input. The argument " :
    // 3" is nothing but an old result, so it also ends up as an empty line.
    ExpectRun(Run({"-e", "x=", "-e", "", "-e", "/ c: d", "-e", " : 3"}), 0, "x= : 0\n\n/ c: d\n\n",
              "");
    // All arguments form one worksheet with shared variables, and names ignore case: a is 6, so
    // A+1 is 7.
    ExpectRun(Run({"-e", "a=2*3", "-e", "A+1"}), 0, "a=2*3 : 6\nA+1 : 7\n", "");
    // A break at the end of an argument closes its line and adds no empty one, so x=5 and x+1 stay
    // adjacent. In the last case x reads as 0 without an assignment, whereas the unassigned q
    // further down is an error.
    const struct {
        TArgs args;
        std::string out;
    } cases[] = {
        {{"-e", "1+1\n2+2"}, "1+1 : 2\n2+2 : 4\n"},
        {{"-e", "1+1\r\n2+2\r3+3"}, "1+1 : 2\n2+2 : 4\n3+3 : 6\n"},
        {{"-e", "x=5\n", "-e", "x+1"}, "x=5 : 5\nx+1 : 6\n"},
        {{"-e", "\n\nx"}, "\n\nx : 0\n"},
    };
    for (const auto& c : cases) ExpectRun(Run(c.args), 0, c.out, "");
    // A failing line is counted among all the lines.
    ExpectRun(Run({"-e", "x=1\ny=2", "-e", "z=3\nq"}), 1, "x=1 : 1\ny=2 : 2\nz=3 : 3\nq\n",
              "-e:4: Error parsing expression:\nQ.\n");
}

TEST_F(QuenmarCompute, TreatsAZeroByteAsAnOrdinaryControlCharacter) {
    using namespace std::string_literals;
    // The s suffix keeps the full length; a plain literal would end at its first zero byte when
    // converted to a string. No \0 may be followed by an octal digit, which would become part of
    // the escape. The byte is ignored in computing but kept in the text, so 1\0+2 gives 3.
    const std::string input = "x=\0 : 1\n/ c\0d: e\nx=1\0+2\n"s;
    const std::string output = "x=\0 : 0\n/ c\0d: e\nx=1\0+2 : 3\n"s;
    ExpectRun(Run({}, input), 0, output, "");
}

TEST_F(QuenmarCompute, ReportsAFailingLineAndStillWritesTheWholeWorksheet) {
    const fs::path file = Folder / "fail.tsk";
    Put(file, "y=\r\n= : 3\r\nz= : 5\r\n/ c: d");
    // The failing second line loses its old result and gets no new one. Computing stops there, so
    // z keeps the 5 it came with although z= alone would give 0.
    const std::string output = "y= : 0\n=\nz= : 5\n/ c: d\n";
    // The same worksheet arrives as a file, on standard input and as arguments; only the source
    // name in front of this record differs.
    const std::string record = ":2: Missing variable name.\n";
    ExpectRun(Run({file.string()}), 1, output, file.string() + record);
    ExpectRun(Run({"-"}, Slurp(file)), 1, output, "-" + record);
    ExpectRun(Run({"-e", "y=", "-e", "= : 3", "-e", "z= : 5", "-e", "/ c: d"}), 1, output,
              "-e" + record);
}

TEST_F(QuenmarCompute, ShowsTheErrorDisplayTextWithLineFeedsForCarriageReturns) {
    // A term of exactly 200 characters is shown without an ellipsis. The limit counts for each
    // term by itself, so X stays whole beside the shortened Q term. In the last case the leading 1
    // counts too, which leaves room for 199 of the 300 X.
    const struct {
        TArgs args;
        std::string out, err;
    } cases[] = {
        {{"-e", "1x=5"}, "1x=5\n", "-e:1: 1X.\n"},
        {{"-e", "x=1", "-e", "q+1"}, "x=1 : 1\nq+1\n", "-e:2: Error parsing expression:\nQ\n1.\n"},
        {{"-e", "1/0"}, "1/0\n", "-e:1: Floating point division by zero.\n"},
        {{"-e", "(1"}, "(1\n", "-e:1: Missing brackets in expression.\n"},
        // A quoted term shows its first 200 characters; the line itself stays whole.
        {{"-e", std::string(200, 'Q')},
         std::string(200, 'Q') + "\n",
         "-e:1: Error parsing expression:\n" + std::string(200, 'Q') + ".\n"},
        {{"-e", "x+" + std::string(5000, 'Q')},
         "x+" + std::string(5000, 'Q') + "\n",
         "-e:1: Error parsing expression:\nX\n" + std::string(200, 'Q') + "\u2026.\n"},
        {{"-e", "1" + std::string(300, 'X') + "=1"},
         "1" + std::string(300, 'X') + "=1\n",
         "-e:1: 1" + std::string(199, 'X') + "\u2026.\n"},
    };
    for (const auto& c : cases) ExpectRun(Run(c.args), 1, c.out, c.err);
}

TEST_F(QuenmarCompute, WritesALineFeedAndABackslashInTheFileNameAsEscapes) {
    // A raw line feed in the name would split the record's first line. The backslash is doubled so
    // that a name holding a backslash and an n stays distinct from one holding a real line feed;
    // the third name holds both.
    const struct {
        std::string name, shown;
    } cases[] = {
        {"two\nlines.tsk", "two\\nlines.tsk"},
        {"back\\slash.tsk", "back\\\\slash.tsk"},
        {"\\n\n", "\\\\n\\n"},
        {"plain name.tsk", "plain name.tsk"},
    };
    for (const auto& c : cases) {
        const fs::path file = Folder / c.name;
        Put(file, "x=1\r\nq");
        ExpectRun(Run({file.string()}), 1, "x=1 : 1\nq\n",
                  (Folder / c.shown).string() + ":2: Error parsing expression:\nQ.\n");
    }
}

TEST_F(QuenmarCompute, ReportsAFileThatCannotBeReadWithTheReason) {
    const std::string missing = (Folder / "missing.tsk").string();
    const std::string noSuchFile = ": No such file or directory\n";
    ExpectRun(Run({missing}), 2, "", "quenmar-compute: Cannot open file " + missing + noSuchFile);
    ExpectRun(Run({"--in-place", missing}), 2, "",
              "quenmar-compute: Cannot open file " + missing + noSuchFile);
    // In-place mode must not create the file that it failed to open.
    EXPECT_FALSE(fs::exists(missing));
    // A sparse file past the limit costs no disk.
    const fs::path huge = Folder / "huge.tsk";
    Put(huge, "");
    // One byte more than the 1,000,000,000 that the limit allows.
    fs::resize_file(huge, 1'000'000'001);
    // The path alone decides nothing here: /dev/zero opens without trouble but never ends, so it
    // has to be refused by its type. A FIFO is no regular file either, yet the next test expects
    // it to be read.
    for (const auto& [path, reason] :
         {std::pair<std::string, std::string>{Folder.string(), "not a regular file"},
          {"/dev/zero", "not a regular file"},
          {"/dev/null", "not a regular file"},
          {huge.string(), "larger than 1 GB"}}) {
        ExpectRun(Run({path}), 2, "",
                  "quenmar-compute: Cannot open file " + path + ": " + reason + "\n");
    }
}

TEST_F(QuenmarCompute, ReadsAFifoNamedAsTheFile) {
    const fs::path fifo = Folder / "fifo.tsk";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Opening a FIFO for writing blocks until someone opens it for reading, so the writer needs a
    // thread of its own while this one runs the program.
    std::thread writer([&] { Put(fifo, "x=2\r\nx*3"); });
    ExpectRun(Run({fifo.string()}), 0, "x=2 : 2\nx*3 : 6\n", "");
    writer.join();
}

TEST_F(QuenmarCompute, LeavesAFileThatChangedWhileItComputedAndStillWritesTheResult) {
    // More than a pipe holds, so the program waits with its output until the file has changed.
    const TLongWorksheet sheet = LongWorksheet("\n");
    const fs::path file = Folder / "big.tsk";
    Put(file, sheet.Bytes);
    TProgramRun run = RunOf({"--in-place", file.string()});
    // The text is appended after the program has read the file and before it can have finished its
    // output. The program therefore has to compare the file with what it read after writing the
    // output and before storing the result.
    run.OnFirstOutput = [&] {
        std::ofstream(file, std::ios::binary | std::ios::app) << "/ added by another program";
    };
    ExpectRun(RunProgram(run), 2, sheet.Computed,
              "quenmar-compute: " + file.string() + " changed since it was read; not written\n");
    EXPECT_EQ(Slurp(file), sheet.Bytes + "/ added by another program");
    EXPECT_EQ(Entries(), std::vector<std::string>{"big.tsk"});
}

TEST_F(QuenmarCompute, RefusesABadCommandLineWithTheUsageLine) {
    const fs::path file = Folder / "a.tsk";
    Put(file, "x=");
    // In-place mode needs a named file, so it is refused alone, with standard input and with -e.
    // An -e needs its line and cannot be combined with a file or "-", and only one input may be
    // named.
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
    const TProgramResult result = Run({"--help"});
    EXPECT_EQ(result.Status, 0);
    // Searching backwards from position 0 can match only at the start, so this checks a prefix.
    // The help text ends its first line after the file form, so it cannot be compared with kUsage.
    EXPECT_EQ(result.Out.rfind("usage: quenmar-compute [--in-place] [FILE | -]\n", 0), 0u)
        << result.Out;
    EXPECT_NE(result.Out.find("--in-place"), std::string::npos);
    EXPECT_EQ(result.Err, "");
}

TEST_F(QuenmarCompute, AcceptsAFileNamedLikeAnOptionAfterDoubleDash) {
    Put(Folder / "-e", "x=");
    // A full path would not begin with a dash, so the file has to be named relative to its folder,
    // which the program inherits as its current directory. The old directory is restored before
    // the result is checked, because the setting belongs to the whole test process.
    const TProgramResult result = [&] {
        const fs::path saved = fs::current_path();
        fs::current_path(Folder);
        TProgramResult r = Run({"--", "-e"});
        fs::current_path(saved);
        return r;
    }();
    ExpectRun(result, 0, "x= : 0\n", "");
}

TEST_F(QuenmarCompute, WritesTheResultBackInPlaceAsATaskFile) {
    // Every break becomes CR LF, but a last line without a break stays without one, unlike on
    // standard output. The last case shows that a failing line does not prevent the rewrite: y
    // gets its result, and z keeps its old 5.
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
        const TProgramResult result = Run({"--in-place", file.string()});
        EXPECT_EQ(result.Status, c.status) << c.before;
        EXPECT_EQ(Slurp(file), c.after) << c.before;
        EXPECT_EQ(Entries(), std::vector<std::string>{"sheet.tsk"})
            << "a temporary file was left behind";
    }
}

TEST_F(QuenmarCompute, KeepsALongLineWholeInPlace) {
    // The line has 2 + 10000 + 1 = 10003 characters. The blanks do not affect the value 4, but
    // they must all come back in the file.
    const std::string line = "x=" + std::string(10000, ' ') + "4";
    const fs::path file = Folder / "long.tsk";
    Put(file, line + "\r\nx*2");
    ExpectRun(Run({"--in-place", file.string()}), 0, line + " : 4\nx*2 : 8\n", "");
    EXPECT_EQ(Slurp(file), line + " : 4\r\nx*2 : 8");
}

TEST_F(QuenmarCompute, ComputesTheWorkedExample) {
    const fs::path file = Folder / "worked.tsk";
    Put(file, "x=1+2*sin(0.7)\r\ny = 100\r\nz=x+y\r\n/ total: see above\r\n\r\nx*10");
    // Results carry up to 15 significant digits, so x shows 14 decimals and z, with three digits
    // before the point, only 12.
    const std::string computed =
        "x=1+2*sin(0.7) : 2.28843537447538\ny = 100 : 100\nz=x+y : 102.288435374475\n"
        "/ total: see above\n\nx*10 : 22.8843537447538\n";
    ExpectRun(Run({"--in-place", file.string()}), 0, computed, "");
    // Computing the result again changes nothing.
    ExpectRun(Run({"--in-place", file.string()}), 0, computed, "");
}

TEST_F(QuenmarCompute, ComputesTheBundledExamples) {
    // The lines share one set of variables, so their order matters: y=x*10 needs the x from the
    // first line, before x= resets it. The RANDOM and Rnd results are fixed values, which requires
    // the random sequence to start the same way in every run.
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
        // The expected text must end with a line feed. Without it find would return npos, end + 1
        // would wrap to 0 and the loop would start over without end.
        const std::size_t end = expected.find('\n', start);
        const std::string line = expected.substr(start, end - start);
        if (!source.empty()) source += "\r\n";
        // A comment line has no " : ", so find returns npos and substr keeps the whole line.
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
    // Only the German part is skipped when the locale cannot be built; the two checks above have
    // already run.
    if (std::system(compile.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE.UTF-8";
    // glibc keeps the LOCPATH list it parses for good; a leak checker must not count it.
    Put(Folder / "lsan.supp", "leak:__argz_add_sep\n");
    const std::string lsan =
        "LSAN_OPTIONS=print_suppressions=0:suppressions=" + (Folder / "lsan.supp").string();
    const TArgs german{"LOCPATH=" + locales.string(), "LC_ALL=de_DE.UTF-8", lsan};
    // Number literals still use ".": only the results take the locale's ",".
    ExpectRun(Run({"-e", "x=1/4", "-e", "2.5e20*-1", "-e", "x*4"}, "", german), 0,
              "x=1/4 : 0,25\n2.5e20*-1 : -2,5E20\nx*4 : 1\n", "");
    // LC_ALL would override LC_NUMERIC, so this list leaves it out to show that the numeric
    // category alone is enough.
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
        // The base class goes first, since Folder must exist before its permissions can be set.
        // They become 0755: other users can read and enter the folder but cannot create files in
        // it.
        QuenmarCompute::SetUp();
        // Another user must reach the files inside.
        fs::permissions(Folder, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    }

    TProgramResult RunRestricted(const TArgs& Args, bool AsOrdinaryUser,
                                 rlim_t FileSizeLimit = RLIM_INFINITY) const {
        TProgramRun run = RunOf(Args);
        run.Conditions.AsNobody = AsOrdinaryUser;
        // The limit is in bytes and applies to each file separately; the default RLIM_INFINITY
        // sets none.
        run.Conditions.FileSize = FileSizeLimit;
        return RunProgram(run);
    }

    // A folder of its own with the given permissions, holding one file with Bytes.
    fs::path FileIn(const std::string& FolderName, fs::perms FolderPerms,
                    const std::string& FileName, fs::perms FilePerms,
                    const std::string& Bytes) const {
        const fs::path folder = Folder / FolderName, file = folder / FileName;
        fs::create_directory(folder);
        // The file is filled before any permission is taken away, and the folder comes last,
        // because a folder without write permission would refuse the new file to an ordinary user.
        Put(file, Bytes);
        fs::permissions(file, FilePerms);
        fs::permissions(folder, FolderPerms);
        return file;
    }
};

}  // namespace

TEST_F(QuenmarComputeRestricted, RewritesAWritableFileInAFolderThatTakesNoNewFileInPlace) {
    const std::string bytes = "x=1+1\r\ny=x : 9";
    const auto readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const auto readOnly =
        readable | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    // The folder gets mode 0555 and the file 0666. No new file can be created beside the old one,
    // so the result has to be written into the existing file. The bits are the same for owner,
    // group and others, so it makes no difference which user runs the tests.
    const fs::path file =
        FileIn("locked", readOnly, "sheet.tsk",
               readable | fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
               bytes);
    ExpectRun(RunRestricted({"--in-place", file.string()}, true), 0, "x=1+1 : 2\ny=x : 2\n", "");
    EXPECT_EQ(Slurp(file), "x=1+1 : 2\r\ny=x : 2");
    EXPECT_EQ(EntriesOf(file.parent_path()), std::vector<std::string>{"sheet.tsk"});
}

TEST_F(QuenmarComputeRestricted, NeverTruncatesATaskFileItCannotReplace) {
    const std::string bytes = "x=1+1\r\ny=x : 9";
    const auto readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    // The folder is open to everyone, so its permissions alone would let the file be swapped for a
    // new one. The file's own mode 0444 has to decide instead. The computed worksheet still
    // reaches standard output.
    const fs::path file = FileIn("open", fs::perms::all, "sheet.tsk", readable, bytes);
    ExpectRun(RunRestricted({"--in-place", file.string()}, true), 2, "x=1+1 : 2\ny=x : 2\n",
              "quenmar-compute: Cannot create file " + file.string() + ": Permission denied\n");
    EXPECT_EQ(Slurp(file), bytes);
    EXPECT_EQ(EntriesOf(file.parent_path()), std::vector<std::string>{"sheet.tsk"})
        << "a temporary file was left behind";
}

TEST_F(QuenmarComputeRestricted, NeverTouchesATaskFileItCannotRead) {
    const fs::path file =
        FileIn("open", fs::perms::all, "secret.tsk", fs::perms::owner_write, "x=1\r\ny=2");
    // Nothing was read, so standard output stays empty, unlike in the test above, where only the
    // storing failed.
    ExpectRun(RunRestricted({"--in-place", file.string()}, true), 2, "",
              "quenmar-compute: Cannot open file " + file.string() + ": Permission denied\n");
    EXPECT_EQ(Slurp(file), "x=1\r\ny=2");
}

TEST_F(QuenmarComputeRestricted, KeepsTheOldFileWhenTheNewOneCannotBeStoredWhole) {
    // 3000 empty lines fit the limit with LF breaks, on standard output and in the old file,
    // but not with the CR LF breaks of a task file.
    const fs::path file = Folder / "lf.tsk";
    const std::string bytes(3000, '\n');
    Put(file, bytes);
    // The 3000 line feeds take 3000 bytes, under the limit of 4096, but as CR LF they need 6000.
    // The write thus fails partway, and the old content survives only if the file is not emptied
    // before the new text is stored completely.
    ExpectRun(RunRestricted({"--in-place", file.string()}, false, 4096), 2, bytes,
              "quenmar-compute: Stream write error\n");
    EXPECT_EQ(Slurp(file), bytes);
    EXPECT_EQ(Entries(), std::vector<std::string>{"lf.tsk"}) << "a temporary file was left behind";
}
