/*
 * Moves whole files between disk and a string in binary mode, failing the running test when one
 * cannot be opened.
 */
#include "app_fixture.h"

#include <fstream>
#include <iterator>

namespace quenmar::test {

std::string ReadBytes(const QString& Path) {
    std::ifstream file(Path.toStdString(), std::ios::binary);
    EXPECT_TRUE(file.is_open()) << Path.toStdString();
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteBytes(const QString& Path, const std::string& Bytes) {
    std::ofstream file(Path.toStdString(), std::ios::binary | std::ios::trunc);
    // A failed ASSERT_TRUE leaves only this function; the calling test carries on.
    ASSERT_TRUE(file.is_open()) << Path.toStdString();
    file.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

}  // namespace quenmar::test
