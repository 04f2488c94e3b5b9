// Fuzz target for the bitmap and Targa readers: any input must either decode into a buffer that
// matches the reported size or be refused with the readers' own errors. Built as a libFuzzer
// program with clang (-DQUARVIS_FUZZ=ON), and replayed over the corpus by the unit tests.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "BmpReader.h"
#include "Texture.h"

namespace {

void CheckPicture(const RgbaPicture& picture) {
    const auto expected =
        static_cast<std::uint64_t>(picture.Width) * static_cast<std::uint64_t>(picture.Height) * 4;
    if (picture.Width < 0 || picture.Height < 0 || picture.Pixels.size() != expected) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        CheckPicture(DecodeBmp(bytes));
    } catch (const PictureFormatError&) {
    }
    try {
        CheckPicture(DecodeTga(bytes));
    } catch (const TgaDecodeError&) {
    }
    return 0;
}
