// Replays the picture readers' fuzz corpus, so every input that once found a fault stays fixed
// in the ordinary (sanitized) unit test run.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(PictureFuzzReplayTest, EveryCorpusInputIsDecodedOrRefusedCleanly) {
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QUARVIS_PICTURE_CORPUS)) {
        const std::string bytes = platform::ReadFileBytes(entry.path().string());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                         bytes.size()),
                  0);
        ++replayed;
    }
    EXPECT_GT(replayed, 0) << "corpus missing: " << QUARVIS_PICTURE_CORPUS;
}

}  // namespace
