// Replays the picture readers' fuzz corpus, so every input that once found a fault stays fixed
// in the ordinary (sanitized) unit test run.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(PictureFuzzReplayTest, EveryCorpusInputIsDecodedOrRefusedCleanly) {
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QUARVIS_PICTURE_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                         bytes.size()),
                  0);
        ++replayed;
    }
    EXPECT_GT(replayed, 0) << "corpus missing: " << QUARVIS_PICTURE_CORPUS;
}

}  // namespace
