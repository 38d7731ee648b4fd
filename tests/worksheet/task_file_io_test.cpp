// Reading task files and writing them as careful editors do: links, owners, hard links, file
// kinds, name limits, folders that take no new file, files changed since they were read, and
// what every failure leaves behind.
#include "quenmar/worksheet/task_file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "quenmar/exceptions.h"
#include "support/child_process.h"
#include "support/scratch_folder.h"

using namespace quenmar;
using namespace quenmar::test;
namespace fs = std::filesystem;

namespace {

using TaskFileOnDisk = ScratchFolder;

// The message of the Exception that Action raises, or "no error".
template <typename TAction>
std::string ErrorOf(TAction Action) {
    // Only quenmar's Exception is turned into text; another exception type passes through and
    // fails the test by itself.
    try {
        Action();
    } catch (const Exception& error) {
        return error.Message;
    }
    return "no error";
}

// The message WriteTaskFile raises in a child process under Conditions, or "no error".
std::string WriteErrorIn(const TChildConditions& Conditions, const fs::path& Path,
                         const std::string& Bytes) {
    return RunInChild(Conditions,
                      [&] { return ErrorOf([&] { WriteTaskFile(Path.string(), Bytes); }); });
}

// What a write has to preserve about a file. The inode tells the two ways of writing apart:
// unchanged after a rewrite in place, different once another file has taken the name.
struct TOwnership {
    uid_t Owner;
    gid_t Group;
    mode_t Mode;
    ino_t Inode;
};

// stat follows a symbolic link, so the answer is about the file it names. The mask 07777 drops the
// file type, so Mode compares directly with values such as 0640.
TOwnership OwnershipOf(const fs::path& Path) {
    struct stat info {};
    EXPECT_EQ(::stat(Path.c_str(), &info), 0) << Path;
    return {info.st_uid, info.st_gid, info.st_mode & 07777, info.st_ino};
}

// A group that nobody belongs to only when a test says so.
constexpr gid_t kSharedGroup = 23456;

}  // namespace

TEST_F(TaskFileOnDisk, RoundTripsEveryByteValue) {
    std::string bytes;
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
    // The second copy makes 512 bytes and puts a NUL in mid-text, right after 0xff, where a text
    // handled as a C string would be cut off.
    bytes += bytes;
    const std::string path = (Folder / "all.tsk").string();
    WriteTaskFile(path, bytes);
    EXPECT_EQ(Slurp(path), bytes);
    EXPECT_EQ(ReadTaskFile(path), bytes);
    EXPECT_EQ(Entries(), std::vector<std::string>{"all.tsk"});
}

TEST_F(TaskFileOnDisk, WritesAnEmptyTextAsAnEmptyFile) {
    const fs::path path = Folder / "empty.tsk";
    Put(path, "old content");
    WriteTaskFile(path.string(), "");
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_EQ(ReadTaskFile(path.string()), "");
}

TEST_F(TaskFileOnDisk, ReplacesAFileWholeAndKeepsItsPermissions) {
    const fs::path path = Folder / "sheet.tsk";
    Put(path, "a much longer old text that must not leave a tail behind");
    // Mode 0640 differs from the 0644 a new file gets under a umask of 022, so a replacement that
    // took default permissions would show.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteTaskFile(path.string(), "x=1\r\ny=2");
    EXPECT_EQ(Slurp(path), "x=1\r\ny=2");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Entries(), std::vector<std::string>{"sheet.tsk"});
}

TEST_F(TaskFileOnDisk, CreatesANewFileWithTheUsualPermissions) {
    // The umask belongs to the whole process, so it is fixed for this write and put back right
    // after. 0666 less 022 leaves the 0644 expected below, whatever mask the tests were started
    // with.
    const mode_t mask = ::umask(022);
    const fs::path path = Folder / "new.tsk";
    WriteTaskFile(path.string(), "x");
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(TaskFileOnDisk, ReportsAFileThatCannotBeReadWithTheReason) {
    Put(Folder / "plain", "not a folder");
    // A sparse file: its size costs no disk.
    const fs::path huge = Folder / "huge.tsk";
    Put(huge, "");
    // One byte over the limit must be refused; the same file cut to exactly kLargestTaskFile at
    // the end of the test must be read, so the limit itself is allowed.
    fs::resize_file(huge, kLargestTaskFile + 1);
    const struct {
        std::string path, reason;
    } cases[] = {
        {(Folder / "missing.tsk").string(), "No such file or directory"},
        {(Folder / "plain" / "a.tsk").string(), "Not a directory"},
        {Folder.string(), "not a regular file"},
        {"/dev/zero", "not a regular file"},  // would never end
        {"/dev/null", "not a regular file"},
        {huge.string(), "larger than 1 GB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf([&] { ReadTaskFile(c.path); }),
                  "Cannot open file " + c.path + ": " + c.reason);
    }
    fs::resize_file(huge, kLargestTaskFile);
    // The text is returned whole, so this step needs memory for a file of the full limit. A null
    // identity is accepted when the caller has no later write to compare.
    EXPECT_EQ(ErrorOf([&] { ReadTaskFile(huge.string(), nullptr); }), "no error")
        << "the largest file is read";
}

TEST_F(TaskFileOnDisk, ReadsAFifoAsAStream) {
    const fs::path fifo = Folder / "fifo.tsk";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Opening a fifo for writing blocks until somebody opens it for reading, so the writer needs a
    // thread of its own; on this thread Put would wait forever before ReadTaskFile was reached.
    std::thread writer([&] { Put(fifo, "x=1\r\nx+1"); });
    const std::string bytes = ReadTaskFile(fifo.string());
    writer.join();
    EXPECT_EQ(bytes, "x=1\r\nx+1");
}

TEST_F(TaskFileOnDisk, ReportsAStreamThatCannotBeRead) {
    // A descriptor open for writing only cannot be read.
    const fs::path file = Folder / "w.tsk";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ErrorOf([&] { ReadTaskStream(fd, "-"); }), "Cannot open file -: Bad file descriptor");
    ::close(fd);
}

TEST_F(TaskFileOnDisk, ReportsAFileThatCannotBeCreatedAndLeavesTheOldOneAlone) {
    Put(Folder / "plain", "not a folder");
    fs::create_directory(Folder / "sub");
    Put(Folder / "sub" / "keep.tsk", "inside");
    const std::string paths[] = {
        (Folder / "no-such-folder" / "a.tsk").string(),
        (Folder / "plain" / "a.tsk").string(),  // a file stands where the folder should be
        (Folder / "sub").string(),              // a folder is no file to replace
        "",
    };
    const std::string reasons[] = {": No such file or directory", ": Not a directory",
                                   ": not a regular file", ": No such file or directory"};
    for (std::size_t i = 0; i < std::size(paths); ++i) {
        EXPECT_EQ(ErrorOf([&] { WriteTaskFile(paths[i], "new"); }),
                  "Cannot create file " + paths[i] + reasons[i]);
    }
    EXPECT_EQ(Slurp(Folder / "plain"), "not a folder");
    EXPECT_EQ(Slurp(Folder / "sub" / "keep.tsk"), "inside");
    EXPECT_EQ(Entries().size(), 2u);
}

TEST_F(TaskFileOnDisk, ReportsAShortWriteAndLeavesTheOldFileIntact) {
    const fs::path path = Folder / "big.tsk";
    Put(path, "old text");
    // A file size limit makes the write fall short; the signal it would send is ignored.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process, here the whole test program. Ignored, it lets the write
    // report an error instead, which is the path under test.
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Just the soft limit is lowered. The hard limit stays, so the saved soft value can be set
    // again without privileges. 100000 bytes against 4096 make the write fall short.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message =
        ErrorOf([&] { WriteTaskFile(path.string(), std::string(100000, 'x')); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The limit and the handler are process-wide, so both are restored before the checks and
    // before later tests write files.
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_EQ(message, "Stream write error");
    EXPECT_EQ(Slurp(path), "old text");
    EXPECT_EQ(Entries(), std::vector<std::string>{"big.tsk"});
}

TEST_F(TaskFileOnDisk, RefusesSomethingThatIsNoRegularFileAndLeavesItAlone) {
    const fs::path fifo = Folder / "fifo", link = Folder / "link", folder = Folder / "folder";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_symlink("fifo", link);
    fs::create_directory(folder);
    std::vector<fs::path> paths{fifo, link, folder};
    // A device node needs root and a system that allows making one.
    if (::mknod((Folder / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        paths.push_back(Folder / "null");
    for (const fs::path& path : paths) {
        // The refusal has to come before any blocking open: nobody reads the fifo, so opening it
        // for writing would hang the test.
        EXPECT_EQ(ErrorOf([&] { WriteTaskFile(path.string(), "x=1"); }),
                  "Cannot create file " + path.string() + ": not a regular file");
    }
    EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_empty(folder));

    // Links that lead to each other name no file at all.
    fs::create_symlink("loop2", Folder / "loop1");
    fs::create_symlink("loop1", Folder / "loop2");
    const std::string loop = (Folder / "loop1").string();
    EXPECT_EQ(ErrorOf([&] { WriteTaskFile(loop, "x=1"); }),
              "Cannot create file " + loop + ": Too many levels of symbolic links");
    EXPECT_TRUE(fs::is_symlink(Folder / "loop1"));
    EXPECT_TRUE(fs::is_symlink(Folder / "loop2"));
    // Three or four refused paths, depending on whether mknod worked, plus the two looping links.
    EXPECT_EQ(Entries().size(), paths.size() + 2);
}

TEST_F(TaskFileOnDisk, WritesTheFileALinkNamesAndKeepsTheLink) {
    fs::create_directory(Folder / "real");
    Put(Folder / "real" / "sheet.tsk", "old");
    // shape is both the label and the text written, so the final content of a file tells which row
    // wrote it last.
    const struct {
        const char* shape;
        fs::path link, target;
    } cases[] = {
        {"relative link", Folder / "rel", "real/sheet.tsk"},
        {"absolute link", Folder / "abs", Folder / "real" / "sheet.tsk"},
        {"link to a link", Folder / "chain", "rel"},
        {"link to a file not there yet", Folder / "dangling", "real/new.tsk"},
    };
    // The links stay in the folder from row to row and the order counts: "chain" leads to "rel",
    // which the first row made.
    for (const auto& c : cases) {
        fs::create_symlink(c.target, c.link);
        WriteTaskFile(c.link.string(), c.shape);
        EXPECT_EQ(fs::read_symlink(c.link), c.target) << c.shape;
        EXPECT_EQ(Slurp(c.link), c.shape);
    }
    // The first three rows end at the same file, so the third row's text is what remains.
    EXPECT_EQ(Slurp(Folder / "real" / "sheet.tsk"), "link to a link");
    EXPECT_EQ(Slurp(Folder / "real" / "new.tsk"), "link to a file not there yet");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"abs", "chain", "dangling", "real", "rel"}));
    EXPECT_EQ(EntriesOf(Folder / "real"), (std::vector<std::string>{"new.tsk", "sheet.tsk"}));
}

TEST_F(TaskFileOnDisk, RewritesAHardLinkedFileInPlaceSoEveryNameShowsTheNewText) {
    const fs::path file = Folder / "a.tsk", other = Folder / "b.tsk";
    // A rewrite in place has to shorten the file too: "x=1" is 3 bytes, and the longer old text
    // would leave its end behind if the size were kept.
    Put(file, "a longer old text than the new one");
    fs::create_hard_link(file, other);
    const ino_t inode = OwnershipOf(file).Inode;
    WriteTaskFile(file.string(), "x=1");
    EXPECT_EQ(Slurp(file), "x=1");
    EXPECT_EQ(Slurp(other), "x=1");
    // A rename over a.tsk would give it a new inode and leave b.tsk with the old text.
    EXPECT_EQ(OwnershipOf(file).Inode, inode);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.tsk", "b.tsk"}));
}

TEST_F(TaskFileOnDisk, KeepsEveryNameOfAHardLinkedFileWholeWhenTheNewTextDoesNotFit) {
    const fs::path file = Folder / "a.tsk", other = Folder / "b.tsk";
    // 3005 bytes, below the 4096 the child may write, so the old text can still be put back under
    // the same limit that stops the 10000 new bytes.
    const std::string old = "x=1\r\n" + std::string(3000, 'y');
    Put(file, old);
    fs::create_hard_link(file, other);
    TChildConditions limited;
    limited.FileSize = 4096;
    // The signal a short write would send is what the program ignores; so does the child here.
    const std::string message = RunInChild(limited, [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        return ErrorOf([&] { WriteTaskFile(file.string(), std::string(10000, 'z')); });
    });
    EXPECT_EQ(message, "Stream write error");
    EXPECT_EQ(Slurp(file), old);
    EXPECT_EQ(Slurp(other), old);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.tsk", "b.tsk"}));
}

TEST_F(TaskFileOnDisk, FitsItsTemporaryNameBesideTheLongestFileNames) {
    // 244 bytes here and 255 below, the longest name common Linux file systems take. A temporary
    // name made by adding to the target's name would be too long for the second one.
    const fs::path file = Folder / (std::string(240, 'n') + ".tsk");
    const fs::path longest = Folder / std::string(255, 'm');
    for (const fs::path& path : {file, longest}) {
        Put(path, "old");
        WriteTaskFile(path.string(), "new");
        EXPECT_EQ(Slurp(path), "new");
    }
    EXPECT_EQ(Entries().size(), 2u);
}

TEST_F(TaskFileOnDisk, KeepsOwnerGroupAndPermissionsOfAnotherUsersFile) {
    if (!RunningAsRoot()) GTEST_SKIP() << "only root can write another user's file";
    const fs::path file = Folder / "theirs.tsk";
    Put(file, "old");
    // A file newly made by root would belong to root, so these ids survive a replacement only if
    // they are set on the new file.
    ASSERT_EQ(::chown(file.c_str(), kNobody, kSharedGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    WriteTaskFile(file.string(), "new");
    const TOwnership after = OwnershipOf(file);
    EXPECT_EQ(after.Owner, kNobody);
    EXPECT_EQ(after.Group, kSharedGroup);
    EXPECT_EQ(after.Mode, 0640u);
    EXPECT_EQ(Slurp(file), "new");
    EXPECT_EQ(Entries(), std::vector<std::string>{"theirs.tsk"});
}

TEST_F(TaskFileOnDisk, AGroupMemberKeepsTheFilesGroupAndOwner) {
    if (!RunningAsRoot()) GTEST_SKIP() << "a child becomes another user only from root";
    // Lets the child create files in Folder, so a replacement is possible here and ownership alone
    // decides between replacing and rewriting.
    fs::permissions(Folder, fs::perms::all);
    TChildConditions member;
    member.AsNobody = true;
    // Membership lets nobody give a file it owns to kSharedGroup; a change to a group outside
    // one's own needs privileges.
    member.Groups = {kSharedGroup};

    // Nobody's own file in a group that is not nobody's first: the new file gets that group.
    const fs::path own = Folder / "own.tsk";
    Put(own, "old");
    ASSERT_EQ(::chown(own.c_str(), kNobody, kSharedGroup), 0);
    ASSERT_EQ(::chmod(own.c_str(), 0660), 0);
    EXPECT_EQ(WriteErrorIn(member, own, "new own"), "no error");
    EXPECT_EQ(Slurp(own), "new own");
    TOwnership after = OwnershipOf(own);
    EXPECT_EQ(after.Owner, kNobody);
    EXPECT_EQ(after.Group, kSharedGroup);
    EXPECT_EQ(after.Mode, 0660u);

    // Root's file, writable by the group: no new file can be given to root, so it is rewritten in
    // place, and a failure there puts the old text back.
    const fs::path roots = Folder / "roots.tsk";
    Put(roots, "old text of root");
    ASSERT_EQ(::chown(roots.c_str(), 0, kSharedGroup), 0);
    ASSERT_EQ(::chmod(roots.c_str(), 0664), 0);
    const ino_t inode = OwnershipOf(roots).Inode;
    TChildConditions limited = member;
    limited.FileSize = 4096;
    EXPECT_EQ(RunInChild(limited,
                         [&] {
                             std::signal(SIGXFSZ, SIG_IGN);
                             return ErrorOf(
                                 [&] { WriteTaskFile(roots.string(), std::string(10000, 'z')); });
                         }),
              "Stream write error");
    EXPECT_EQ(Slurp(roots), "old text of root");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"own.tsk", "roots.tsk"}));

    EXPECT_EQ(WriteErrorIn(member, roots, "new roots"), "no error");
    EXPECT_EQ(Slurp(roots), "new roots");
    after = OwnershipOf(roots);
    EXPECT_EQ(after.Owner, 0u);
    EXPECT_EQ(after.Group, kSharedGroup);
    EXPECT_EQ(after.Mode, 0664u);
    // The same inode, with root still the owner, shows a rewrite, since a file created by the
    // child would be nobody's.
    EXPECT_EQ(after.Inode, inode);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"own.tsk", "roots.tsk"}));
}

// A folder that takes no new file, as an ordinary user meets one: read and search only.
class ReadOnlyFolder : public TaskFileOnDisk {
protected:
    // The base makes Folder first. A skip raised in SetUp also keeps the test body from running,
    // so the tests need no check for root themselves.
    void SetUp() override {
        TaskFileOnDisk::SetUp();
        if (!RunningAsRoot()) GTEST_SKIP() << "a child becomes another user only from root";
        User.AsNobody = true;
    }
    // Writes Bytes to Path as nobody while Folder takes no new file; the error, or "no error".
    std::string WriteAsUser(const fs::path& Path, const std::string& Bytes,
                            TChildConditions Conditions) {
        Conditions.AsNobody = true;
        // Mode 0755: the child can list and enter Folder but create, rename or remove nothing in
        // it. Existing files can still be opened as their own permissions allow.
        fs::permissions(Folder, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
        const std::string message = RunInChild(Conditions, [&] {
            std::signal(SIGXFSZ, SIG_IGN);
            return ErrorOf([&] { WriteTaskFile(Path.string(), Bytes); });
        });
        fs::permissions(Folder, fs::perms::owner_all);
        return message;
    }
    TChildConditions User;
};

TEST_F(ReadOnlyFolder, AWritableFileIsRewrittenInPlace) {
    const fs::path file = Folder / "sheet.tsk";
    const std::string previous = "x=1 : 1\r\n/ every byte \xff\r\n";
    Put(file, previous);
    // 0777 less the three execute bits is 0666, so nobody may write a file that root owns.
    fs::permissions(file, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                             fs::perms::others_exec));
    const ino_t inode = OwnershipOf(file).Inode;
    EXPECT_EQ(WriteAsUser(file, "x=2", User), "no error");
    EXPECT_EQ(Slurp(file), "x=2");
    EXPECT_EQ(OwnershipOf(file).Inode, inode);
    EXPECT_EQ(OwnershipOf(file).Owner, 0u) << "the file keeps its owner";
    EXPECT_EQ(Entries(), std::vector<std::string>{"sheet.tsk"});

    // With no room for a copy beside it, the old text waits in memory and goes back on failure.
    TChildConditions limited = User;
    limited.FileSize = 4096;
    EXPECT_EQ(WriteAsUser(file, std::string(10000, 'z'), limited), "Stream write error");
    EXPECT_EQ(Slurp(file), "x=2");
    EXPECT_EQ(Entries(), std::vector<std::string>{"sheet.tsk"});
}

TEST_F(ReadOnlyFolder, ANewFileOrAReadOnlyOneIsRefusedWithTheReason) {
    const fs::path readOnly = Folder / "read-only.tsk";
    Put(readOnly, "kept");
    // Mode 0444. Neither way is open to the child: no temporary file can be made in the folder,
    // and the file itself cannot be opened for writing. new.tsk fails because the folder refuses
    // it.
    fs::permissions(readOnly,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    for (const fs::path& path : {Folder / "new.tsk", readOnly}) {
        EXPECT_EQ(WriteAsUser(path, "x=1", User),
                  "Cannot create file " + path.string() + ": Permission denied");
    }
    EXPECT_EQ(Slurp(readOnly), "kept");
    EXPECT_EQ(Entries(), std::vector<std::string>{"read-only.tsk"});
}

// What another program may do to a file between its reading and its writing.
TEST_F(TaskFileOnDisk, RefusesToReplaceAFileThatChangedSinceItWasRead) {
    // make is run between the read and the write. The rows alter different traits: the size, the
    // size of a file with two names, the inode, and the modification time at an unchanged size.
    const struct {
        const char* change;
        bool hardLinked;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"a line appended", false,
         [](const fs::path& Path) {
             std::ofstream(Path, std::ios::binary | std::ios::app) << "\r\nappended";
         }},
        {"a line appended to a hard-linked file", true,
         [](const fs::path& Path) {
             std::ofstream(Path, std::ios::binary | std::ios::app) << "\r\nappended";
         }},
        {"replaced by a rename", false,
         [](const fs::path& Path) {
             // Comparing contents would miss this change; the inode is what differs for certain.
             Put(Path.string() + ".new", "x=1");  // the very same bytes, another file
             fs::rename(Path.string() + ".new", Path);
         }},
        {"rewritten at the same size", false,
         [](const fs::path& Path) {
             // UTIME_OMIT leaves the access time alone, and the modification time is set to a
             // fixed moment in 2001. Without it a rewrite soon after the read could carry the same
             // time stamp, and the size, 3 bytes, is the same too.
             const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
             // The unnamed stream is flushed and closed at the semicolon, so the time set next is
             // not overwritten by a later flush.
             std::ofstream(Path, std::ios::binary) << "x=9";
             ::utimensat(AT_FDCWD, Path.c_str(), times, 0);
         }},
    };
    for (const auto& c : cases) {
        const fs::path file = Folder / "sheet.tsk", other = Folder / "other.tsk";
        Put(file, "x=1");
        if (c.hardLinked) fs::create_hard_link(file, other);
        TFileIdentity read;
        ASSERT_EQ(ReadTaskFile(file.string(), &read), "x=1");
        c.make(file);
        const std::string theirs = Slurp(file);
        EXPECT_EQ(ErrorOf([&] { WriteTaskFile(file.string(), "x=1 : 1", &read); }),
                  file.string() + " changed since it was read; not written")
            << c.change;
        EXPECT_EQ(Slurp(file), theirs) << c.change;
        EXPECT_EQ(Entries().size(), c.hardLinked ? 2u : 1u) << c.change;
        fs::remove(file);
        // In rows without a hard link, other does not exist; fs::remove then returns false and
        // raises nothing.
        fs::remove(other);
    }
}

TEST_F(TaskFileOnDisk, ReplacesTheFileReadOrWrittenLastAndOneThatWentAway) {
    const fs::path file = Folder / "sheet.tsk";
    Put(file, "x=1");
    TFileIdentity identity;
    ReadTaskFile(file.string(), &identity);
    // The old identity is read during the call and replaced by the returned one after it, so the
    // same variable can serve as both.
    identity = WriteTaskFile(file.string(), "x=1 : 1", &identity);
    EXPECT_EQ(Slurp(file), "x=1 : 1");
    // The identity of what was written is what the next write compares with.
    identity = WriteTaskFile(file.string(), "x=2", &identity);
    EXPECT_EQ(Slurp(file), "x=2");
    fs::create_hard_link(file, Folder / "other.tsk");
    // The new hard link raises the link count and changes the status time of the file, yet its
    // text is as written, so the write must still be accepted.
    identity = WriteTaskFile(file.string(), "x=3", &identity);
    EXPECT_EQ(Slurp(Folder / "other.tsk"), "x=3") << "rewritten in place";
    identity = WriteTaskFile(file.string(), "x=4", &identity);
    EXPECT_EQ(Slurp(file), "x=4");
    // Nothing is lost by writing a file that is gone.
    fs::remove(file);
    fs::remove(Folder / "other.tsk");
    // identity describes a file that no longer exists: a missing file does not count as changed,
    // and a new one is made.
    WriteTaskFile(file.string(), "x=5", &identity);
    EXPECT_EQ(Slurp(file), "x=5");
}
