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
#include <random>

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

// Writes Bytes to a temporary file beside Target and renames it over Target. The temporary takes
// Existing's owner, group and permissions when Existing is given; returns false, having changed
// nothing, when the owner or group cannot be given to it.
bool ReplaceByRename(const std::string& Target, std::string_view Bytes, const struct stat* Existing,
                     const Exception& CannotCreate) {
    const std::string folder = FolderOf(Target);
    std::string tempPath;
    TFileDescriptor temp(CreateBeside(folder, 0666, tempPath));
    if (temp.Get() < 0) throw CannotCreate;
    TRemoveUnlessKept removeTemp(tempPath);

    if (Existing) {
        struct stat made {};
        if (::fstat(temp.Get(), &made) != 0) throw CannotCreate;
        if ((made.st_uid != Existing->st_uid || made.st_gid != Existing->st_gid) &&
            ::fchown(temp.Get(), Existing->st_uid, Existing->st_gid) != 0) {
            return false;
        }
        // After the change of owner, which may clear the set-id bits.
        if (::fchmod(temp.Get(), Existing->st_mode & 07777) != 0) throw CannotCreate;
    }
    if (!StoreWhole(temp.Get(), Bytes) || !temp.Close()) throw WriteError();
    if (::rename(tempPath.c_str(), Target.c_str()) != 0) throw CannotCreate;
    removeTemp.Keep();
    SyncFolder(folder);
    return true;
}

// Writes Bytes over the existing file Target, which keeps its inode and so its owner, group and
// every hard link. The old content waits in a file beside it until the new one is complete; when
// writing fails, the old content is put back and that copy removed.
void RewriteInPlace(const std::string& Target, std::string_view Bytes,
                    const Exception& CannotCreate) {
    TFileDescriptor file(::open(Target.c_str(), O_RDWR | O_CLOEXEC));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw CannotCreate;
    std::string old;
    if (!ReadAll(file.Get(), old)) throw CannotCreate;

    const std::string folder = FolderOf(Target);
    std::string backupPath;
    TFileDescriptor backup(CreateBeside(folder, 0600, backupPath));
    if (backup.Get() < 0) throw CannotCreate;
    TRemoveUnlessKept removeBackup(backupPath);
    if (!StoreWhole(backup.Get(), old) || !backup.Close()) throw WriteError();
    SyncFolder(folder);

    if (!StoreWhole(file.Get(), Bytes)) {
        // Only when the old content cannot be put back does its copy stay, as the one place
        // that still holds it.
        if (!StoreWhole(file.Get(), old)) removeBackup.Keep();
        throw WriteError();
    }
}

}  // namespace

bool ReadAll(int Fd, std::string& Bytes) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(Fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        Bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

std::string ReadTaskFile(const std::string& Path) {
    TFileDescriptor file(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string bytes;
    // A folder opens but cannot be read: it is no file to open either.
    if (file.Get() < 0 || !ReadAll(file.Get(), bytes)) throw Exception("Cannot open file " + Path);
    return bytes;
}

void RefuseIrregularFile(const std::string& Path) {
    struct stat info {};
    if (::stat(Path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        throw Exception("Cannot create file " + Path + ": not a regular file");
}

void WriteTaskFile(const std::string& Path, std::string_view Bytes) {
    const Exception cannotCreate("Cannot create file " + Path);
    if (Path.empty()) throw cannotCreate;
    RefuseIrregularFile(Path);
    const std::string target = FollowLinks(Path);
    struct stat existing {};
    if (::stat(target.c_str(), &existing) != 0) {
        // Only a name that does not exist yet is created; a loop of links is no place for a file.
        if (errno != ENOENT) throw cannotCreate;
        ReplaceByRename(target, Bytes, nullptr, cannotCreate);
        return;
    }
    if (!S_ISREG(existing.st_mode)) throw cannotCreate;  // replaced since the check above
    // The rename would replace a read-only file too; refuse as creating it anew would.
    if (::access(target.c_str(), W_OK) != 0) throw cannotCreate;
    if (existing.st_nlink > 1 || !ReplaceByRename(target, Bytes, &existing, cannotCreate))
        RewriteInPlace(target, Bytes, cannotCreate);
}

void ReportWriteLimitsAsErrors() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace quenmar
