// quenmar-compute at the edges of its surroundings: files that are no regular files, links,
// signals, limits on memory and file size, and locales whose separator is not one byte.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "quenmar_compute_fixture.h"
#include "support/sanitizer_build.h"

namespace fs = std::filesystem;
using namespace quenmar::test;

TEST_F(QuenmarCompute, RefusesToRewriteAnythingButARegularFileAndLeavesItAlone) {
    const fs::path fifo = Folder / "fifo.tsk", folder = Folder / "folder.tsk",
                   link = Folder / "link.tsk";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_directory(folder);
    fs::create_symlink("fifo.tsk", link);
    std::vector<fs::path> paths{fifo, folder, link};
    // A device node needs root and a system that allows making one.
    const fs::path device = Folder / "null.tsk";
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) paths.push_back(device);

    for (const fs::path& path : paths) {
        // Reading the FIFO first would wait for a writer for ever: the refusal comes first.
        ExpectRun(
            Run({"--in-place", path.string()}), 2, "",
            "quenmar-compute: Cannot create file " + path.string() + ": not a regular file\n");
    }
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_symlink(link));
    if (paths.size() == 4) {
        EXPECT_EQ(fs::status(device).type(), fs::file_type::character);
    }
    EXPECT_EQ(Entries().size(), paths.size());
}

TEST_F(QuenmarCompute, RewritesTheFileALinkNamesAndKeepsTheLink) {
    fs::create_directory(Folder / "real");
    Put(Folder / "real" / "sheet.tsk", "x=2\r\nx*3");
    fs::create_symlink("real/sheet.tsk", Folder / "link.tsk");
    ExpectRun(Run({"--in-place", (Folder / "link.tsk").string()}), 0, "x=2 : 2\nx*3 : 6\n", "");
    EXPECT_TRUE(fs::is_symlink(Folder / "link.tsk"));
    EXPECT_EQ(fs::read_symlink(Folder / "link.tsk"), "real/sheet.tsk");
    EXPECT_EQ(Slurp(Folder / "real" / "sheet.tsk"), "x=2 : 2\r\nx*3 : 6");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"link.tsk", "real"}));
    EXPECT_EQ(EntriesOf(Folder / "real"), std::vector<std::string>{"sheet.tsk"});
}

TEST_F(QuenmarCompute, StillRewritesTheFileWhenStandardOutputIsClosedEarly) {
    // More than a pipe holds, as `quenmar-compute --in-place big.tsk | head -1` would see.
    const TLongWorksheet sheet = LongWorksheet("\r\n");
    const fs::path file = Folder / "big.tsk";
    Put(file, sheet.Bytes);
    TProgramRun run = RunOf({"--in-place", file.string()});
    run.OutputClosed = true;
    const TProgramResult result = RunProgram(run);
    EXPECT_EQ(result.Status, 2) << "SIGPIPE would give 141";
    EXPECT_EQ(result.Err, "quenmar-compute: Stream write error\n");
    EXPECT_EQ(Slurp(file), sheet.Computed);
    EXPECT_EQ(Entries(), std::vector<std::string>{"big.tsk"});
}

TEST_F(QuenmarCompute, ReportsOutputBeyondTheFileSizeLimitAndKeepsTheOldFile) {
    // Standard output is a file here, so the limit cuts it short too.
    const fs::path file = Folder / "sheet.tsk";
    const std::string before = "x=" + std::string(8000, ' ') + "1";
    Put(file, before);
    TProgramRun run = RunOf({"--in-place", file.string()});
    run.Conditions.FileSize = 4096;
    const TProgramResult result = RunProgram(run);
    EXPECT_EQ(result.Status, 2) << "SIGXFSZ would give 153";
    EXPECT_EQ(result.Err,
              "quenmar-compute: Stream write error\nquenmar-compute: Stream write error\n");
    EXPECT_EQ(Slurp(file), before);
    EXPECT_EQ(Entries(), std::vector<std::string>{"sheet.tsk"});
}

TEST_F(QuenmarCompute, ReportsRunningOutOfMemoryOnALineAsThatLinesError) {
#ifdef QUENMAR_UNDER_SANITIZER
    GTEST_SKIP() << "the sanitizer's own memory use does not fit under a memory limit";
#else
    // A line of many brackets needs several times its length in working memory to compile.
    const std::string deep = std::string(1'000'000, '(') + "1" + std::string(1'000'000, ')');
    const fs::path file = Folder / "deep.tsk";
    Put(file, "x=2\r\n" + deep + "\r\nx*3");
    TProgramRun run = RunOf({"--in-place", file.string()});
    run.Conditions.AddressSpace = 64ull << 20;
    const TProgramResult result = RunProgram(run);
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, file.string() + ":2: Out of memory.\n");
    // What a failing line leaves: the lines before it computed, the rest as they were.
    EXPECT_TRUE(result.Out == "x=2 : 2\n" + deep + "\nx*3\n") << result.Out.size();
    EXPECT_TRUE(Slurp(file) == "x=2 : 2\r\n" + deep + "\r\nx*3");
    EXPECT_EQ(Entries(), std::vector<std::string>{"deep.tsk"});
#endif
}

TEST_F(QuenmarCompute, NamesTheLineWhoseBlankStrippedCopyFindsNoMemory) {
#ifdef QUENMAR_UNDER_SANITIZER
    GTEST_SKIP() << "the sanitizer's own memory use does not fit under a memory limit";
#else
    const fs::path file = Folder / "letters.tsk";
    const std::string letters(10'000'000, 'Q');
    Put(file, "x=1\r\ny=2\r\nz=3\r\nx+y+z\r\n" + letters + "\r\nx");
    TProgramRun run = RunOf({file.string()});
    run.Conditions.AddressSpace = 40ull << 20;
    const TProgramResult result = RunProgram(run);
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, file.string() + ":5: Out of memory.\n");
    EXPECT_TRUE(result.Out == "x=1 : 1\ny=2 : 2\nz=3 : 3\nx+y+z : 6\n" + letters + "\nx\n")
        << result.Out.size();
#endif
}

TEST_F(QuenmarCompute, StopsReadingAnEndlessStandardInputAtTheLimit) {
#ifdef QUENMAR_UNDER_SANITIZER
    GTEST_SKIP() << "a gigabyte read takes too long under the sanitizer";
#else
    // The limit comes before memory does: 3 GB of address space hold the gigabyte read.
    TProgramRun run = RunOf({"-"});
    run.InputPath = "/dev/zero";
    run.Conditions.AddressSpace = 3ull << 30;
    ExpectRun(RunProgram(run), 2, "", "quenmar-compute: Cannot open file -: larger than 1 GB\n");
#endif
}

TEST_F(QuenmarCompute, ShowsTheSignOfAnInfiniteResult) {
    ExpectRun(Run({"-e", "-1E6000", "-e", "1E6000", "-e", "2-1E6000*3", "-e", "x=-1E5120"}), 0,
              "-1E6000 : -INF\n1E6000 : INF\n2-1E6000*3 : -INF\nx=-1E5120 : -INF\n", "");
}

TEST_F(QuenmarCompute, FallsBackToAPointWhereTheLocaleSeparatorIsNotOneByte) {
    // Pashto in Afghanistan writes U+066B, two bytes in UTF-8; compiled into the test's folder.
    const fs::path locales = Folder / "locales";
    fs::create_directory(locales);
    const std::string compile =
        "localedef -i ps_AF -f UTF-8 '" + (locales / "ps_AF.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(compile.c_str()) != 0) GTEST_SKIP() << "localedef cannot build ps_AF.UTF-8";
    // glibc keeps the LOCPATH list it parses for good; a leak checker must not count it.
    Put(Folder / "lsan.supp", "leak:__argz_add_sep\n");
    const TArgs pashto{
        "LOCPATH=" + locales.string(), "LC_ALL=ps_AF.UTF-8",
        "LSAN_OPTIONS=print_suppressions=0:suppressions=" + (Folder / "lsan.supp").string()};
    ExpectRun(Run({"-e", "x=1/4", "-e", "x*1E20"}, "", pashto), 0,
              "x=1/4 : 0.25\nx*1E20 : 2.5E19\n", "");
}
