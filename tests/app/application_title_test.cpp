/*
 * Feeds program paths to ApplicationTitle: the folders go, the name is cut at its first period,
 * and letters after the first character become lower case, so "./QuenMar.v2.bin" gives "Quenmar"
 * and ".hidden" gives an empty title.
 */
#include "dialogs/application_title.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

TEST(ApplicationTitle, TakesTheFileNameBeforeItsFirstPeriodInLowerCaseAfterTheFirst) {
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/usr/local/bin/quenmar", "quenmar"},
        {"/opt/Quenmar/QUENMAR.EXE", "Quenmar"},
        {"./QuenMar.v2.bin", "Quenmar"},
        {"quenmar-compute", "quenmar-compute"},
        {"/path.with.dots/App", "App"},
        {"/folder/.hidden", ""},
        {"", ""},
        {"x", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(ApplicationTitle(c.path), c.title) << c.path;
}

}  // namespace
}  // namespace quenmar
