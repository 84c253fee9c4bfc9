// Replays the fuzzer's seed inputs through the same checks, so that they run
// with every build and not only under clang's fuzzer.

#include "build_path.hpp"
#include "session.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(Corpus, EverySeedPassesTheSessionChecks)
{
    const std::vector<std::filesystem::path> seeds(std::filesystem::directory_iterator(build_path(SPELLDRILL_CORPUS)), {});
    ASSERT_FALSE(seeds.empty()) << "no seeds in " << SPELLDRILL_CORPUS;
    for (const auto& seed : seeds) {
        SCOPED_TRACE(seed.filename().string());
        std::ifstream file(seed, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        EXPECT_EQ(check_session(bytes.str()), "");
    }
}

} // namespace
