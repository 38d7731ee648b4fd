#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quenmar {

// The most bytes a task file, standard input or a FIFO may hold: a worksheet is text, and a
// device that never ends (/dev/zero) must not take all memory first.
inline constexpr std::size_t kLargestTaskFile = 1'000'000'000;

// What tells the file a text was read from apart from any other and from itself changed: a
// write checks against it that nobody replaced or changed the file in the meantime.
struct TFileIdentity {
    std::uint64_t Device = 0, Inode = 0;
    std::int64_t Size = 0, ModifiedSeconds = 0, ModifiedNanoseconds = 0;
    bool operator==(const TFileIdentity&) const = default;
};

// Appends to Bytes every byte that can be read from the descriptor Fd up to its end, retrying
// after interrupts. Returns false when a read fails (errno tells why); raises std::bad_alloc when
// memory runs out.
bool ReadAll(int Fd, std::string& Bytes);

// All bytes that can be read from the descriptor Fd (standard input, a FIFO), at most
// kLargestTaskFile. Raises Exception "Cannot open file <Name>: <reason>" when a read fails and
// "Cannot open file <Name>: larger than 1 GB" when more would come.
std::string ReadTaskStream(int Fd, const std::string& Name);

// All bytes of the file at Path, a regular file or a FIFO; *Identity (when given) receives the
// file's identity as it was opened. Raises Exception "Cannot open file <Path>: <reason>": the
// system's reason when it cannot be opened or read, "not a regular file" for a folder, a device
// or the like (refused before it is opened), "larger than 1 GB" past kLargestTaskFile.
std::string ReadTaskFile(const std::string& Path, TFileIdentity* Identity = nullptr);

// Raises Exception "Cannot create file <Path>: not a regular file" when Path names a folder, a
// FIFO, a device or anything else that is no regular file (links followed); the writer refuses
// those and leaves them alone. Nothing at Path raises nothing.
void RefuseIrregularFile(const std::string& Path);

// Writes Bytes as the whole file at Path, as careful editors do, and returns the identity of the
// file written:
// - a symbolic link is followed: the file it names gets the text and the link stays;
// - the new text goes to a temporary file beside the old one, which takes the old one's owner,
//   group and permissions and replaces it by a rename once everything is written and synced;
// - a file with several hard links, one whose owner or group the writer cannot give to a new
//   file, or one in a folder that takes no new file, is rewritten in place instead, with a copy
//   of the old text beside it where the folder allows one (else in memory) until the new text
//   is complete and synced;
// - with ReadFrom given, a file that is no longer the one read (another file put in its place,
//   or changed in size or time) is left alone; it is checked right before it is replaced;
// - after any failure every name of the file shows its old content and nothing is left behind.
// Raises what RefuseIrregularFile raises, Exception "Cannot create file <Path>: <reason>" with
// the system's reason when the file cannot be created or written at all, "<Path> changed since
// it was read; not written", and "Stream write error" when the text could not be stored whole
// (a full disk, a file size limit).
TFileIdentity WriteTaskFile(const std::string& Path, std::string_view Bytes,
                            const TFileIdentity* ReadFrom = nullptr);

// Makes a file size limit (SIGXFSZ) and a reader that went away (SIGPIPE) write errors that the
// writer reports, instead of signals that end the process with the user's text unsaved.
void ReportWriteLimitsAsErrors();

}  // namespace quenmar
