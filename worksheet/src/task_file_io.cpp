#include "quenmar/worksheet/task_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <system_error>

#include "quenmar/exceptions.h"

namespace quenmar {

namespace {

// Closes the descriptor it holds when it goes out of scope.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int Fd) : FFd(Fd) {}
    ~TFileDescriptor() {
        if (FFd >= 0) ::close(FFd);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    int Get() const { return FFd; }
    // Closes now and tells whether the close succeeded (a late write error shows up here).
    bool Close() {
        const int fd = FFd;
        FFd = -1;
        return ::close(fd) == 0;
    }

private:
    int FFd;
};

// Removes the file at its path when it goes out of scope, unless told it is wanted.
class TRemoveUnlessKept {
public:
    explicit TRemoveUnlessKept(std::string Path) : FPath(std::move(Path)) {}
    ~TRemoveUnlessKept() {
        if (!FKept) ::unlink(FPath.c_str());
    }
    TRemoveUnlessKept(const TRemoveUnlessKept&) = delete;
    TRemoveUnlessKept& operator=(const TRemoveUnlessKept&) = delete;
    void Keep() { FKept = true; }

private:
    std::string FPath;
    bool FKept = false;
};

// Writes all of Bytes from Offset on, retrying after interrupts and partial writes; false on
// any shortfall (a full disk, a file size limit).
bool WriteAllAt(int Fd, std::string_view Bytes, off_t Offset) {
    while (!Bytes.empty()) {
        const ssize_t written = ::pwrite(Fd, Bytes.data(), Bytes.size(), Offset);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        Bytes.remove_prefix(static_cast<std::size_t>(written));
        Offset += written;
    }
    return true;
}

// Bytes as the whole content of the open file Fd, synced to the disk.
bool StoreWhole(int Fd, std::string_view Bytes) {
    return WriteAllAt(Fd, Bytes, 0) && ::ftruncate(Fd, static_cast<off_t>(Bytes.size())) == 0 &&
           ::fsync(Fd) == 0;
}

std::string FolderOf(const std::string& Path) {
    const auto slash = Path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : Path.substr(0, slash);
}

// Makes renames and removals in Folder durable; the files are in place whether or not it works.
void SyncFolder(const std::string& Folder) {
    TFileDescriptor folder(::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0) ::fsync(folder.Get());
}

// The name that holds the file at Path once symbolic links are followed; Path itself when it is
// no link. A link to a file that does not exist yet gives the path it points at.
std::string FollowLinks(const std::string& Path) {
    if (const std::unique_ptr<char, decltype(&std::free)> real(::realpath(Path.c_str(), nullptr),
                                                               &std::free);
        real) {
        return real.get();
    }
    std::string current = Path;
    // The system's own limit on links in a row; past it, creating the file fails with ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length <= 0) return current;
        target.resize(static_cast<std::size_t>(length));
        current = target[0] == '/' ? target : FolderOf(current) + "/" + target;
    }
    return current;
}

// A fresh hidden name for a file in Folder, short enough for the folder's file system however
// long the task file's own name is: a prefix that tells where it comes from and random letters.
std::string TemporaryName(const std::string& Folder) {
    long limit = ::pathconf(Folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = 255;
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string suffix;
    for (int i = 0; i < 10; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
    const std::string name = ".quenmar-" + suffix;
    if (name.size() <= static_cast<std::size_t>(limit)) return name;
    return "." + suffix.substr(0, static_cast<std::size_t>(std::max(limit - 1, 1L)));
}

// Creates a new, empty file in Folder with a temporary name and the permissions Mode as the
// process's umask leaves them. Returns its descriptor and sets Path, or returns -1.
int CreateBeside(const std::string& Folder, mode_t Mode, std::string& Path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        Path = Folder + "/" + TemporaryName(Folder);
        const int fd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, Mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

Exception WriteError() { return Exception("Stream write error"); }

// "Cannot create file <Path>: " and the system's reason for Error.
Exception CannotCreate(const std::string& Path, int Error) {
    return Exception("Cannot create file " + Path + ": " + std::generic_category().message(Error));
}

Exception CannotOpen(const std::string& Name, const std::string& Reason) {
    return Exception("Cannot open file " + Name + ": " + Reason);
}

Exception NotRegular(const std::string& Path) {
    return Exception("Cannot create file " + Path + ": not a regular file");
}

TFileIdentity IdentityOf(const struct stat& Info) {
    return {static_cast<std::uint64_t>(Info.st_dev), static_cast<std::uint64_t>(Info.st_ino),
            static_cast<std::int64_t>(Info.st_size), static_cast<std::int64_t>(Info.st_mtim.tv_sec),
            static_cast<std::int64_t>(Info.st_mtim.tv_nsec)};
}

// Where a write stands against the file it would replace.
struct TWriteCheck {
    const std::string& Path;        // as the caller named it, for the messages
    const TFileIdentity* ReadFrom;  // the file the text came from, when known
    // Raises when Info is not the file that was read.
    void Compare(const struct stat& Info) const {
        if (ReadFrom && IdentityOf(Info) != *ReadFrom)
            throw Exception(Path + " changed since it was read; not written");
    }
};

// Bytes from Fd up to its end, at most Limit; false with errno set when a read fails, and
// *TooLarge set when more would come.
bool ReadAtMost(int Fd, std::string& Bytes, std::size_t Limit, bool& TooLarge) {
    char buffer[65536];
    TooLarge = false;
    for (;;) {
        const ssize_t got = ::read(Fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (static_cast<std::size_t>(got) > Limit - std::min(Limit, Bytes.size())) {
            TooLarge = true;
            return true;
        }
        Bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

enum class TRenameOutcome { Replaced, OwnerRefused, FolderRefused };

// Writes Bytes to a temporary file beside Target and renames it over Target. The temporary takes
// Existing's owner, group and permissions when Existing is given. Changes nothing and says why
// when the owner or group cannot be given to it or the folder takes no new file for an existing
// one. *Written receives the new file's identity.
TRenameOutcome ReplaceByRename(const std::string& Target, std::string_view Bytes,
                               const struct stat* Existing, const TWriteCheck& Check,
                               TFileIdentity& Written) {
    const std::string folder = FolderOf(Target);
    std::string tempPath;
    TFileDescriptor temp(CreateBeside(folder, 0666, tempPath));
    if (temp.Get() < 0) {
        if (Existing) return TRenameOutcome::FolderRefused;
        throw CannotCreate(Check.Path, errno);
    }
    TRemoveUnlessKept removeTemp(tempPath);

    struct stat made {};
    if (::fstat(temp.Get(), &made) != 0) throw CannotCreate(Check.Path, errno);
    if (Existing) {
        if ((made.st_uid != Existing->st_uid || made.st_gid != Existing->st_gid) &&
            ::fchown(temp.Get(), Existing->st_uid, Existing->st_gid) != 0) {
            return TRenameOutcome::OwnerRefused;
        }
        // After the change of owner, which may clear the set-id bits.
        if (::fchmod(temp.Get(), Existing->st_mode & 07777) != 0)
            throw CannotCreate(Check.Path, errno);
    }
    if (!StoreWhole(temp.Get(), Bytes) || ::fstat(temp.Get(), &made) != 0 || !temp.Close())
        throw WriteError();
    // As late as can be: the file in place now must still be the one read.
    if (Existing) {
        struct stat now {};
        if (::stat(Target.c_str(), &now) == 0) Check.Compare(now);
    }
    if (::rename(tempPath.c_str(), Target.c_str()) != 0) throw CannotCreate(Check.Path, errno);
    removeTemp.Keep();
    SyncFolder(folder);
    Written = IdentityOf(made);
    return TRenameOutcome::Replaced;
}

// Writes Bytes over the existing file Target, which keeps its inode and so its owner, group and
// every hard link. The old content waits in a file beside it, where the folder allows one, else
// in memory, until the new one is complete; when writing fails, the old content is put back and
// that copy removed. Returns the identity of the file written.
TFileIdentity RewriteInPlace(const std::string& Target, std::string_view Bytes,
                             const TWriteCheck& Check) {
    TFileDescriptor file(::open(Target.c_str(), O_RDWR | O_CLOEXEC));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0) throw CannotCreate(Check.Path, errno);
    if (!S_ISREG(info.st_mode)) throw NotRegular(Check.Path);
    // The descriptor holds the very file to be rewritten: no other can take its place now.
    Check.Compare(info);
    std::string old;
    if (!ReadAll(file.Get(), old)) throw CannotCreate(Check.Path, errno);

    const std::string folder = FolderOf(Target);
    std::string backupPath;
    TFileDescriptor backup(CreateBeside(folder, 0600, backupPath));
    std::optional<TRemoveUnlessKept> removeBackup;
    if (backup.Get() >= 0) {
        removeBackup.emplace(backupPath);
        if (!StoreWhole(backup.Get(), old) || !backup.Close()) throw WriteError();
        SyncFolder(folder);
    }

    if (!StoreWhole(file.Get(), Bytes)) {
        // Only when the old content cannot be put back does its copy stay, as the one place
        // that still holds it.
        if (!StoreWhole(file.Get(), old) && removeBackup) removeBackup->Keep();
        throw WriteError();
    }
    if (::fstat(file.Get(), &info) != 0) throw WriteError();
    return IdentityOf(info);
}

}  // namespace

bool ReadAll(int Fd, std::string& Bytes) {
    bool tooLarge = false;
    return ReadAtMost(Fd, Bytes, Bytes.max_size(), tooLarge);
}

std::string ReadTaskStream(int Fd, const std::string& Name) {
    std::string bytes;
    bool tooLarge = false;
    if (!ReadAtMost(Fd, bytes, kLargestTaskFile, tooLarge))
        throw CannotOpen(Name, std::generic_category().message(errno));
    if (tooLarge) throw CannotOpen(Name, "larger than 1 GB");
    return bytes;
}

std::string ReadTaskFile(const std::string& Path, TFileIdentity* Identity) {
    // A device or a folder is refused before it is opened: opening some devices does something,
    // and reading /dev/zero never ends. A FIFO is read as standard input is.
    const auto readable = [](const struct stat& Info) {
        return S_ISREG(Info.st_mode) || S_ISFIFO(Info.st_mode);
    };
    const std::string notRegular = "not a regular file";
    struct stat info {};
    if (::stat(Path.c_str(), &info) == 0 && !readable(info)) throw CannotOpen(Path, notRegular);
    TFileDescriptor file(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0)
        throw CannotOpen(Path, std::generic_category().message(errno));
    if (!readable(info)) throw CannotOpen(Path, notRegular);
    if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > kLargestTaskFile)
        throw CannotOpen(Path, "larger than 1 GB");
    // Taken before the bytes: a change while they are read then shows when the file is written.
    if (Identity) *Identity = IdentityOf(info);
    return ReadTaskStream(file.Get(), Path);
}

void RefuseIrregularFile(const std::string& Path) {
    struct stat info {};
    if (::stat(Path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) throw NotRegular(Path);
}

TFileIdentity WriteTaskFile(const std::string& Path, std::string_view Bytes,
                            const TFileIdentity* ReadFrom) {
    const TWriteCheck check{Path, ReadFrom};
    if (Path.empty()) throw CannotCreate(Path, ENOENT);
    RefuseIrregularFile(Path);
    const std::string target = FollowLinks(Path);
    TFileIdentity written;
    struct stat existing {};
    if (::stat(target.c_str(), &existing) != 0) {
        // Only a name that does not exist yet is created; a loop of links is no place for a
        // file. A file read that has gone since leaves nothing to keep.
        if (errno != ENOENT) throw CannotCreate(Path, errno);
        ReplaceByRename(target, Bytes, nullptr, check, written);
        return written;
    }
    if (!S_ISREG(existing.st_mode)) throw NotRegular(Path);  // replaced since the check above
    // The rename would replace a read-only file too; refuse as creating it anew would.
    if (::access(target.c_str(), W_OK) != 0) throw CannotCreate(Path, errno);
    check.Compare(existing);
    if (existing.st_nlink > 1 ||
        ReplaceByRename(target, Bytes, &existing, check, written) != TRenameOutcome::Replaced)
        return RewriteInPlace(target, Bytes, check);
    return written;
}

void ReportWriteLimitsAsErrors() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace quenmar
