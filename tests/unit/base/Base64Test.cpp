/*
 * Checks base::Base64 on inputs of zero to four bytes and on high and zero bytes: one byte left
 * over gets two '=', two get one, and full groups of three get none.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64Test, PadsTheLastGroup) {
    const struct {
        std::string bytes;
        const char* encoded;
    } cases[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xFF\xFE\0", 3), "//4A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base::Base64(c.bytes), c.encoded) << c.encoded;
}

}  // namespace
