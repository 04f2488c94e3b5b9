// DPAPI protection of the stored SMTP password, on the real Windows functions.
#include <gtest/gtest.h>

#include <string>

#include "platform/secret.h"

namespace {

TEST(SecretTest, ProtectionIsAvailable) {
    EXPECT_TRUE(platform::SecretProtectionAvailable());
}

TEST(SecretTest, ProtectedFormIsOnePrintableLineThatGivesTheSecretBack) {
    const std::string secrets[] = {
        "",
        "geheim",
        "P\xC3\xA4ssw\xC3\xB6rd \xE2\x82\xAC mit Leerzeichen ",  // UTF-8 beyond Latin-1
        std::string("with\0nul", 8),
        std::string(3000, 'x'),
    };
    for (const std::string& secret : secrets) {
        const std::string protectedForm = platform::ProtectSecret(secret);
        SCOPED_TRACE(protectedForm);
        EXPECT_FALSE(protectedForm.empty());
        EXPECT_EQ(protectedForm.find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(protectedForm.find("geheim"), std::string::npos);
        EXPECT_EQ(platform::UnprotectSecret(protectedForm), secret);
    }
}

TEST(SecretTest, FormsNotMadeByProtectionGiveNothing) {
    // The end of the form is the encrypted secret and its signature; the head is a plain header.
    std::string tampered = platform::ProtectSecret("geheim");
    char& inSignature = tampered[tampered.size() - 6];
    inSignature = inSignature == 'A' ? 'B' : 'A';
    const std::string forms[] = {
        "",
        "geheim",          // clear text written by hand
        "!!keinBase64!!",  // not Base64 at all
        "Z2VoZWlt",        // Base64 of "geheim", but no protected blob
        tampered,
    };
    for (const std::string& form : forms) {
        SCOPED_TRACE(form);
        EXPECT_EQ(platform::UnprotectSecret(form), std::nullopt);
    }
}

}  // namespace
