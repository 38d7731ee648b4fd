// Arbitrary bytes saved as a task file and opened again, through the real file routines in a
// folder of the fuzzer's own. A task file is 8-bit text, so every byte must come back unchanged;
// the line-break conversion done on opening must give CR LF breaks only, keep every line's
// bytes, and survive a further save and open unchanged. A save that is refused must raise the
// engine's error and leave the old file whole, with no temporary file behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "quenmar/exceptions.h"
#include "quenmar/worksheet/task_file_format.h"
#include "quenmar/worksheet/task_file_io.h"

namespace {

namespace fs = std::filesystem;

void Check(bool Holds) {
    if (!Holds) std::abort();
}

// A fresh folder for the whole run, on a memory file system when there is one, removed at exit.
class TScratchFolder {
public:
    TScratchFolder() {
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "quenmar-task-fuzz-XXXXXX").string();
        Check(::mkdtemp(pattern.data()) != nullptr);
        FPath = pattern;
        fs::create_directory(FPath / "folder");
    }
    ~TScratchFolder() {
        std::error_code ignored;
        fs::remove_all(FPath, ignored);
    }
    std::string File() const { return (FPath / "task.tsk").string(); }
    std::string Folder() const { return (FPath / "folder").string(); }
    std::size_t EntryCount() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(FPath), fs::directory_iterator()));
    }

private:
    fs::path FPath;
};

void CheckRoundTrip(const std::string& Path, std::string_view Bytes) {
    quenmar::WriteTaskFile(Path, Bytes);
    Check(quenmar::ReadTaskFile(Path) == Bytes);
}

// Saving to Path must be refused with "Cannot create file <Path>" and the Reason given.
void CheckRefused(const std::string& Path, std::string_view Bytes, const std::string& Reason) {
    try {
        quenmar::WriteTaskFile(Path, Bytes);
    } catch (const quenmar::ETaskFileError& error) {
        Check(error.Message == "Cannot create file " + Path && error.Reason() == Reason);
        return;
    }
    Check(false);
}

void CheckLineBreaks(std::string_view Bytes, const std::string& Normalised) {
    for (std::size_t i = 0; i < Normalised.size(); ++i) {
        if (Normalised[i] == '\r') Check(i + 1 < Normalised.size() && Normalised[i + 1] == '\n');
        if (Normalised[i] == '\n') Check(i > 0 && Normalised[i - 1] == '\r');
    }
    bool endsWithBreak = false;
    const std::vector<std::string> lines = quenmar::SplitLines(Bytes, &endsWithBreak);
    Check(endsWithBreak == (!Bytes.empty() && (Bytes.back() == '\r' || Bytes.back() == '\n')));
    for (const std::string& line : lines) {
        Check(line.find_first_of("\r\n") == std::string::npos);
    }
    Check(quenmar::JoinLines(lines, endsWithBreak) == Normalised);
    bool normalisedEnds = false;
    Check(quenmar::SplitLines(Normalised, &normalisedEnds) == lines);
    Check(normalisedEnds == endsWithBreak);
    Check(quenmar::NormaliseLineBreaks(Normalised) == Normalised);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static const TScratchFolder scratch;
    const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    const std::string file = scratch.File();

    CheckRoundTrip(file, bytes);
    const std::string normalised = quenmar::NormaliseLineBreaks(bytes);
    CheckLineBreaks(bytes, normalised);
    // What an opened worksheet saves again: over the file that is there.
    CheckRoundTrip(file, normalised);

    // A folder cannot be replaced by a file, and a file cannot hold one.
    CheckRefused(scratch.Folder(), bytes, "not a regular file");
    Check(std::filesystem::is_directory(scratch.Folder()));
    CheckRefused(file + "/", bytes, "Not a directory");
    Check(quenmar::ReadTaskFile(file) == normalised);
    Check(scratch.EntryCount() == 2);
    return 0;
}
