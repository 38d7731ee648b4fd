/*
 * Reads and writes whole files as raw bytes, and gives a test its own folder under the system's
 * temporary directory, deleted when the test ends.
 */
#include "scratch_folder.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace quenmar::test {

std::string Slurp(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const fs::path& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary) << Bytes;
}

void ScratchFolder::SetUp() {
    std::string pattern = (fs::temp_directory_path() / "quenmar-test-XXXXXX").string();
    // mkdtemp fills in the pattern in place, so Folder is set only after it succeeds.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Folder = pattern;
}

void ScratchFolder::TearDown() {
    // A locked folder inside would keep its files from being removed.
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(Folder, ignored)) {
        // Both is_directory and permissions follow links, so without the link test a folder
        // outside this one could have its permissions changed.
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(Folder, ignored);
}

std::vector<std::string> ScratchFolder::EntriesOf(const fs::path& Path) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Path)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace quenmar::test
