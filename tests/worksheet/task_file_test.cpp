// Task-file text: line breaks, the filled test, and reading and replacing files on disk.
#include "quenmar/worksheet/task_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quenmar/exceptions.h"

using namespace quenmar;
namespace fs = std::filesystem;

namespace {

using TLines = std::vector<std::string>;

// A fresh folder for one test, removed with everything in it afterwards.
class TaskFileOnDisk : public ::testing::Test {
protected:
    // mkdtemp replaces the six X's in pattern itself with the name it made, so Folder is taken
    // from pattern after the call. Each test gets a folder of its own, and the counts of entries
    // below rely on that.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quenmar-task-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Folder = pattern;
    }
    void TearDown() override { fs::remove_all(Folder); }

    // Reads without ReadTaskFile, so a fault there cannot hide one in the writer. Binary mode
    // keeps CR LF as it is. A file that cannot be opened reads as "".
    static std::string Slurp(const fs::path& Path) {
        std::ifstream in(Path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Put(const fs::path& Path, const std::string& Bytes) {
        // The unnamed stream cuts off old content, and is flushed and closed by the end of the
        // statement, so the bytes are in the file when Put returns.
        std::ofstream(Path, std::ios::binary) << Bytes;
    }
    // The names in the folder, to see that no temporary file was left behind.
    std::vector<std::string> Entries() const {
        // directory_iterator gives no fixed order and nothing is sorted here, so the tests compare
        // names just where one entry is expected and otherwise the count.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    fs::path Folder;
};

std::string AllBytesExceptLineBreaks() {
    std::string bytes;
    // An int counter, since an 8-bit char could not reach 256 and the loop would not end.
    for (int c = 0; c < 256; ++c) {
        if (c != '\r' && c != '\n') bytes += static_cast<char>(c);
    }
    return bytes;
}

// The message of the Exception that Action raises, or "no error".
template <typename TAction>
std::string ErrorOf(TAction Action) {
    try {
        Action();
    } catch (const Exception& error) {
        return error.Message;
    }
    return "no error";
}

}  // namespace

TEST(TaskFileText, BreaksLinesAtCrLfLoneLfAndLoneCr) {
    const struct {
        std::string text;
        TLines lines;
        bool endsWithBreak;
        std::string normalised;
    } cases[] = {
        {"", {}, false, ""},
        {"a", {"a"}, false, "a"},
        {"y=100\r\nz=x+y", {"y=100", "z=x+y"}, false, "y=100\r\nz=x+y"},
        {"a\nb\rc\r\nd", {"a", "b", "c", "d"}, false, "a\r\nb\r\nc\r\nd"},
        {"a\r\n", {"a"}, true, "a\r\n"},
        {"a\n", {"a"}, true, "a\r\n"},
        {"a\r", {"a"}, true, "a\r\n"},
        {"\r\n", {""}, true, "\r\n"},
        {"\n\r", {"", ""}, true, "\r\n\r\n"},
        {"\r\r\n\n", {"", "", ""}, true, "\r\n\r\n\r\n"},
        {"a\r\n\r\nb", {"a", "", "b"}, false, "a\r\n\r\nb"},
        {std::string("a\0b\nc", 5),
         {std::string("a\0b", 3), "c"},
         false,
         std::string("a\0b\r\nc", 6)},
    };
    // In "\r\r\n\n" the breaks are CR, CR LF and LF: three breaks, three empty lines, and no
    // further line after the last one.
    for (const auto& c : cases) {
        // Set to the wrong answer first, so the check below fails if SplitLines does not write the
        // flag.
        bool endsWithBreak = !c.endsWithBreak;
        EXPECT_EQ(SplitLines(c.text, &endsWithBreak), c.lines) << c.text;
        EXPECT_EQ(endsWithBreak, c.endsWithBreak) << c.text;
        EXPECT_EQ(NormaliseLineBreaks(c.text), c.normalised) << c.text;
        EXPECT_EQ(JoinLines(c.lines, c.endsWithBreak), c.normalised) << c.text;
    }
}

TEST(TaskFileText, JoinsLinesWithCrLfAndATrailingBreakOnlyWhenAsked) {
    EXPECT_EQ(JoinLines({"y=100", "z=x+y"}, false), "y=100\r\nz=x+y");
    // Five bytes, CR LF, five bytes: 5 + 2 + 5 = 12.
    EXPECT_EQ(JoinLines({"y=100", "z=x+y"}, false).size(), 12u);
    EXPECT_EQ(JoinLines({"y=100", "z=x+y"}, true), "y=100\r\nz=x+y\r\n");
    EXPECT_EQ(JoinLines({}, false), "");
    EXPECT_EQ(JoinLines({""}, false), "");
    EXPECT_EQ(JoinLines({"", ""}, false), "\r\n");
}

TEST(TaskFileText, KeepsEveryOtherByteValue) {
    const std::string bytes = AllBytesExceptLineBreaks();
    EXPECT_EQ(SplitLines(bytes), TLines{bytes});
    // The lone LF grows to CR LF, so 509 bytes become 510, and no other byte changes.
    EXPECT_EQ(NormaliseLineBreaks(bytes + "\n" + bytes), bytes + "\r\n" + bytes);
}

TEST(TaskFileText, CountsAsFilledOnlyAboveASingleBlank) {
    // The rows agree with comparing the whole text to a single blank (0x20), bytes taken as
    // unsigned: "\r\nx=1" starts with 0x0D and is below it, "  " is longer and so above, "\x80"
    // counts as 128 and not as a negative char.
    const struct {
        std::string text;
        bool filled;
    } cases[] = {
        {"", false},
        {" ", false},
        {"\r\nx=1", false},
        {"\tx", false},
        {std::string(1, '\0') + "x", false},
        {"x", true},
        {"  ", true},
        {" \r\n", true},
        {"!", true},
        {"\x80", true},
        {"\xff", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsFilled(c.text), c.filled) << c.text;
}

TEST(TaskFileText, HoldsWorksheetTextWhenAnythingButBlanksAndBreaksIsThere) {
    // A different question from IsFilled: blanks, CR and LF do not count wherever they stand.
    // "\r\nx=1" holds text though it is not filled, because what matters is the "x=1" after the
    // break.
    EXPECT_FALSE(HoldsWorksheetText(""));
    EXPECT_FALSE(HoldsWorksheetText(" \r\n \n\r  "));
    EXPECT_TRUE(HoldsWorksheetText("\r\nx=1"));
    // A tab and a NUL count as text here.
    EXPECT_TRUE(HoldsWorksheetText(" \t"));
    EXPECT_TRUE(HoldsWorksheetText(std::string(1, '\0')));
}

TEST_F(TaskFileOnDisk, RoundTripsEveryByteValue) {
    std::string bytes;
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
    bytes += bytes;
    const std::string path = (Folder / "all.tsk").string();
    WriteTaskFile(path, bytes);
    EXPECT_EQ(Slurp(path), bytes);
    EXPECT_EQ(ReadTaskFile(path), bytes);
    EXPECT_EQ(Entries(), std::vector<std::string>{"all.tsk"});
}

TEST_F(TaskFileOnDisk, WritesAnEmptyTextAsAnEmptyFile) {
    const fs::path path = Folder / "empty.tsk";
    // Old bytes must be there first: size 0 then shows that the empty text really replaced them.
    Put(path, "old content");
    WriteTaskFile(path.string(), "");
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_EQ(ReadTaskFile(path.string()), "");
}

TEST_F(TaskFileOnDisk, ReplacesAFileWholeAndKeepsItsPermissions) {
    const fs::path path = Folder / "sheet.tsk";
    Put(path, "a much longer old text that must not leave a tail behind");
    // Mode 0640, which is not what a new file gets under umask 022 (0644), so kept permissions can
    // be told from default ones.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteTaskFile(path.string(), "x=1\r\ny=2");
    EXPECT_EQ(Slurp(path), "x=1\r\ny=2");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Entries(), std::vector<std::string>{"sheet.tsk"});
}

TEST_F(TaskFileOnDisk, CreatesANewFileWithTheUsualPermissions) {
    // The call returns the former mask, which goes back right after the write.
    const mode_t mask = ::umask(022);
    const fs::path path = Folder / "new.tsk";
    WriteTaskFile(path.string(), "x");
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(TaskFileOnDisk, ReportsAFileThatCannotBeRead) {
    const std::string missing = (Folder / "missing.tsk").string();
    EXPECT_EQ(ErrorOf([&] { ReadTaskFile(missing); }), "Cannot open file " + missing);
    // A folder opens, but reading it fails all the same.
    EXPECT_EQ(ErrorOf([&] { ReadTaskFile(Folder.string()); }),
              "Cannot open file " + Folder.string());
}

TEST_F(TaskFileOnDisk, ReportsAFileThatCannotBeCreatedAndLeavesTheOldOneAlone) {
    Put(Folder / "plain", "not a folder");
    fs::create_directory(Folder / "sub");
    Put(Folder / "sub" / "keep.tsk", "inside");
    const std::string paths[] = {
        (Folder / "no-such-folder" / "a.tsk").string(),
        (Folder / "plain" / "a.tsk").string(),  // a file stands where the folder should be
        (Folder / "sub").string(),              // a folder cannot be replaced by a file
        "",
    };
    for (const std::string& path : paths) {
        EXPECT_EQ(ErrorOf([&] { WriteTaskFile(path, "new"); }), "Cannot create file " + path);
    }
    EXPECT_EQ(Slurp(Folder / "plain"), "not a folder");
    EXPECT_EQ(Slurp(Folder / "sub" / "keep.tsk"), "inside");
    // "plain" and "sub" alone; a temporary file left by a failed write would be a third name.
    EXPECT_EQ(Entries().size(), 2u);
}

TEST_F(TaskFileOnDisk, ReportsAShortWriteAndLeavesTheOldFileIntact) {
    const fs::path path = Folder / "big.tsk";
    Put(path, "old text");
    // A file size limit makes the write fall short; the signal it would send is ignored.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The soft limit alone goes down to 4096; with the hard limit untouched, the saved value can
    // be set again without privileges.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message =
        ErrorOf([&] { WriteTaskFile(path.string(), std::string(100000, 'x')); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and handler are process-wide, so both are back before the checks and the tests that
    // follow.
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_EQ(message, "Stream write error");
    EXPECT_EQ(Slurp(path), "old text");
    EXPECT_EQ(Entries(), std::vector<std::string>{"big.tsk"});
}
