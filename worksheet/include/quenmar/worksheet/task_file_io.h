#pragma once

#include <string>
#include <string_view>

namespace quenmar {

// Appends to Bytes every byte that can be read from the descriptor Fd up to its end, retrying
// after interrupts. Returns false when a read fails; raises std::bad_alloc when memory runs out.
bool ReadAll(int Fd, std::string& Bytes);

// All bytes of the file at Path. Raises Exception "Cannot open file <Path>" when it cannot be read.
std::string ReadTaskFile(const std::string& Path);

// Raises Exception "Cannot create file <Path>: not a regular file" when Path names a folder, a
// FIFO, a device or anything else that is no regular file (links followed); the writer refuses
// those and leaves them alone. Nothing at Path raises nothing.
void RefuseIrregularFile(const std::string& Path);

// Writes Bytes as the whole file at Path, as careful editors do:
// - a symbolic link is followed: the file it names gets the text and the link stays;
// - the new text goes to a temporary file beside the old one, which takes the old one's owner,
//   group and permissions and replaces it by a rename once everything is written and synced;
// - a file with several hard links, or one whose owner or group the writer cannot give to a new
//   file, is rewritten in place instead, with a copy of the old text beside it until the new text
//   is complete and synced;
// - after any failure every name of the file shows its old content and nothing is left behind.
// Raises what RefuseIrregularFile raises, Exception "Cannot create file <Path>" when the file
// cannot be created or written at all, and "Stream write error" when the text could not be
// stored whole (a full disk, a file size limit).
void WriteTaskFile(const std::string& Path, std::string_view Bytes);

// Makes a file size limit (SIGXFSZ) and a reader that went away (SIGPIPE) write errors that the
// writer reports, instead of signals that end the process with the user's text unsaved.
void ReportWriteLimitsAsErrors();

}  // namespace quenmar
