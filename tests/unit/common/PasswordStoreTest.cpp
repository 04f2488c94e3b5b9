// Here the system offers no secret protection: the scrambled form is the stored one.
#include "PasswordStore.h"

#include <gtest/gtest.h>

#include "LoadFunctions.h"
#include "platform/secret.h"

namespace {

TEST(PasswordStoreTest, ScrambledSettingKeepsScrambledForm) {
    // Every case below depends on this: with no protection available, the scrambled form is what
    // gets stored.
    ASSERT_FALSE(platform::SecretProtectionAvailable());
    const std::string stored = StoredPasswordForm("geheim", true);
    EXPECT_EQ(stored, ScramblePassword("geheim"));
    EXPECT_EQ(PasswordFromStoredForm(stored, true), "geheim");
    EXPECT_EQ(StoredPasswordForm("", true), "");
    EXPECT_EQ(PasswordFromStoredForm("", true), "");
}

TEST(PasswordStoreTest, PlainSettingKeepsPasswordAsEntered) {
    // With scrambling off, the value passes through both ways, even one that looks like a
    // protected form.
    for (const std::string password : {"geheim", "{DPAPI}AQAAAA==", ""}) {
        EXPECT_EQ(StoredPasswordForm(password, false), password);
        EXPECT_EQ(PasswordFromStoredForm(password, false), password);
    }
}

TEST(PasswordStoreTest, ProtectedFormFromAnotherMachineIsAnErrorNotAPassword) {
    // With the setting on, a value with this prefix is read as a protected form rather than
    // unscrambled, and here reading it throws std::runtime_error.
    EXPECT_THROW(PasswordFromStoredForm("{DPAPI}AQAAANCMnd8BFdERjHoAwE", true), std::runtime_error);
}

}  // namespace
