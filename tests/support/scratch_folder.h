#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quenmar::test {

// All bytes of the file at Path ("" when it cannot be read).
std::string Slurp(const std::filesystem::path& Path);

// Replaces the file at Path by one holding Bytes.
void Put(const std::filesystem::path& Path, const std::string& Bytes);

// A fresh folder for each test, removed with everything in it afterwards.
class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The names in the folder, sorted, to see that nothing was left behind.
    std::vector<std::string> Entries() const { return EntriesOf(Folder); }
    static std::vector<std::string> EntriesOf(const std::filesystem::path& Path);

    std::filesystem::path Folder;
};

}  // namespace quenmar::test
