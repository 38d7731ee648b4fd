#include "quenmar/worksheet/task_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>

#include "quenmar/exceptions.h"

namespace quenmar {

std::string NormaliseLineBreaks(std::string_view Bytes) {
    bool endsWithBreak = false;
    const std::vector<std::string> lines = SplitLines(Bytes, &endsWithBreak);
    return JoinLines(lines, endsWithBreak);
}

std::vector<std::string> SplitLines(std::string_view Text, bool* EndsWithBreak) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < Text.size()) {
        const char c = Text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines.emplace_back(Text.substr(start, i - start));
        i += (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < Text.size()) lines.emplace_back(Text.substr(start));
    const bool endsWithBreak = !Text.empty() && start == Text.size();
    if (EndsWithBreak) *EndsWithBreak = endsWithBreak;
    return lines;
}

std::string JoinLines(const std::vector<std::string>& Lines, bool TrailingBreak) {
    std::string text;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += Lines[i];
    }
    if (TrailingBreak) text += "\r\n";
    return text;
}

bool IsFilled(std::string_view Text) {
    if (Text.empty()) return false;
    const auto first = static_cast<unsigned char>(Text[0]);
    return first > ' ' || (first == ' ' && Text.size() > 1);
}

bool HoldsWorksheetText(std::string_view Text) {
    return Text.find_first_not_of(" \r\n") != std::string_view::npos;
}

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

// Writes all of Bytes, retrying after interrupts and partial writes; false on any shortfall.
bool WriteAll(int Fd, std::string_view Bytes) {
    while (!Bytes.empty()) {
        const ssize_t written = ::write(Fd, Bytes.data(), Bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        Bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string FolderOf(const std::string& Path) {
    const auto slash = Path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : Path.substr(0, slash);
}

// Creates a new, empty temporary file beside Path, with the permissions a newly created file
// would get. Returns its descriptor and sets TempPath, or returns -1.
int CreateTempBeside(const std::string& Path, std::string& TempPath) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const auto slash = Path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : Path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? Path : Path.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        TempPath = folder + "." + name + "." + std::to_string(::getpid()) + "." +
                   std::to_string(counter++) + "." + std::to_string(random() % 1000000) + ".tmp";
        const int fd = ::open(TempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

std::string ReadTaskFile(const std::string& Path) {
    const Exception cannotOpen("Cannot open file " + Path);
    TFileDescriptor file(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) throw cannotOpen;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // A folder opens but cannot be read: it is no file to open either.
        if (got < 0) throw cannotOpen;
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

void WriteTaskFile(const std::string& Path, std::string_view Bytes) {
    const Exception cannotCreate("Cannot create file " + Path);
    if (Path.empty()) throw cannotCreate;
    struct stat existing {};
    const bool exists = ::stat(Path.c_str(), &existing) == 0;
    // The rename below would replace a read-only file too; refuse as creating it anew would.
    if (exists && ::access(Path.c_str(), W_OK) != 0) throw cannotCreate;

    std::string tempPath;
    TFileDescriptor temp(CreateTempBeside(Path, tempPath));
    if (temp.Get() < 0) throw cannotCreate;
    const auto fail = [&](const Exception& Error) {
        ::unlink(tempPath.c_str());
        throw Error;
    };

    if (exists && S_ISREG(existing.st_mode) &&
        ::fchmod(temp.Get(), existing.st_mode & 07777) != 0) {
        fail(cannotCreate);
    }
    const Exception writeError("Stream write error");
    if (!WriteAll(temp.Get(), Bytes) || ::fsync(temp.Get()) != 0 || !temp.Close()) {
        fail(writeError);
    }
    if (::rename(tempPath.c_str(), Path.c_str()) != 0) fail(cannotCreate);

    // Makes the rename itself durable; the file is in place whether or not this succeeds.
    TFileDescriptor folder(::open(FolderOf(Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0) ::fsync(folder.Get());
}

}  // namespace quenmar
