// The registry through the Win32 layer: values as stored, type errors, the 32-bit view.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/registry.h"

namespace {

using platform::RegistryRoot;

// A key of its own below HKCU\Software, removed with everything in it.
class RegistryTest : public ::testing::Test {
  protected:
    // Removes the test key after each test, even one that failed. Deleting an already-absent tree
    // does not throw, as the subkey test shows, so tests that delete the key themselves still tear
    // down.
    void TearDown() override { platform::DeleteRegistryTree(RegistryRoot::CurrentUser, path_); }

    // Stores a value of any type with the raw API, as an installer or regedit would.
    void StoreRaw(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
        // KEY_WOW64_32KEY writes the raw value into the 32-bit view.
        HKEY key = nullptr;
        // Widening byte by byte is enough because the path holds only ASCII letters, digits and
        // backslashes.
        const std::wstring wide(path_.begin(), path_.end());
        // A failed ASSERT in this void helper returns only from the helper, and the calling test
        // goes on.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, wide.c_str(), 0, nullptr, 0,
                                  KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // bytes is stored as given, so callers decide whether a terminator is included.
        EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), bytes),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // The process id keeps runs of different processes from sharing one key.
    const std::string path_ =
        "Software\\QuarvisTest-" + std::to_string(GetCurrentProcessId()) + "\\Install";
};

TEST_F(RegistryTest, WrittenValuesReadBackAndOtherTypesAreRefusedByName) {
    auto key = platform::WritableRegistryKey::OpenOrCreate(RegistryRoot::CurrentUser, path_);
    key.WriteString("InstallDir", "C:\\Programme\\Quarvis Überwachung");
    key.WriteDword("QCheck", 10);

    const auto readable = platform::RegistryKey::Open(RegistryRoot::CurrentUser, path_);
    ASSERT_TRUE(readable.has_value());
    // Asked for as "installdir": registry value names are case-insensitive. The non-ASCII "Ü" must
    // survive the round trip.
    EXPECT_EQ(readable->ReadString("installdir"), "C:\\Programme\\Quarvis Überwachung");
    // A missing value gives nullopt, while a value of the wrong type throws a RegistryTypeError
    // naming it.
    EXPECT_EQ(readable->ReadString("Database"), std::nullopt);
    try {
        readable->ReadString("QCheck");
        ADD_FAILURE() << "a DWORD read as text";
    } catch (const platform::RegistryTypeError& error) {
        EXPECT_EQ(error.Known().subject, "QCheck");
    }
}

TEST_F(RegistryTest, TextIsReadAsStoredWhateverItsTermination) {
    const wchar_t expandable[] = L"%ProgramFiles%\\Quarvis";
    // sizeof includes the terminating L'\0'. REG_EXPAND_SZ comes back with %ProgramFiles%
    // unexpanded.
    StoreRaw(L"Expandable", REG_EXPAND_SZ, expandable, sizeof expandable);
    const wchar_t unterminated[] = {L'C', L':', L'\\', L'Q'};
    // Four wide characters without a terminator are 8 bytes, and they must read back as exactly
    // "C:\\Q".
    StoreRaw(L"Unterminated", REG_SZ, unterminated, sizeof unterminated);
    // Zero bytes of data must read as an empty string, not as a missing value.
    StoreRaw(L"Empty", REG_SZ, L"", 0);

    const auto key = platform::RegistryKey::Open(RegistryRoot::CurrentUser, path_);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->ReadString("Expandable"), "%ProgramFiles%\\Quarvis");  // not expanded
    EXPECT_EQ(key->ReadString("Unterminated"), "C:\\Q");
    EXPECT_EQ(key->ReadString("Empty"), "");
}

TEST_F(RegistryTest, SubKeysAreListedAndTheTreeGoesAsAWhole) {
    platform::WritableRegistryKey::OpenOrCreate(RegistryRoot::CurrentUser, path_ + "\\Alpha")
        .WriteString("SplashDesc", "A");
    // Creating Beta\Deep also creates Beta. SubKeyNames lists direct children only, so Deep is not
    // listed.
    platform::WritableRegistryKey::OpenOrCreate(RegistryRoot::CurrentUser, path_ + "\\Beta\\Deep")
        .WriteString("SplashDesc", "B");

    // A leading backslash, as key paths are often written, names the same key.
    const auto key = platform::RegistryKey::Open(RegistryRoot::CurrentUser, "\\" + path_);
    ASSERT_TRUE(key.has_value());
    auto names = key->SubKeyNames();
    // Sorted because the order of enumeration is not fixed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta"}));

    // Removes Deep as well. Afterwards every way of opening or testing the key must report it
    // absent, and a second delete must not throw.
    platform::DeleteRegistryTree(RegistryRoot::CurrentUser, path_);
    EXPECT_FALSE(platform::RegistryKeyExists(RegistryRoot::CurrentUser, path_));
    EXPECT_FALSE(platform::RegistryKey::Open(RegistryRoot::CurrentUser, path_).has_value());
    EXPECT_FALSE(
        platform::WritableRegistryKey::OpenExisting(RegistryRoot::CurrentUser, path_).has_value());
    EXPECT_NO_THROW(platform::DeleteRegistryTree(RegistryRoot::CurrentUser, path_));
}

// The programs are 32-bit and their installer writes the 32-bit view; a build for another
// architecture must still find the key there.
TEST_F(RegistryTest, MachineKeysLiveInThe32BitView) {
    const std::string machinePath =
        "SOFTWARE\\QuarvisTest-" + std::to_string(GetCurrentProcessId());
    platform::WritableRegistryKey::OpenOrCreate(RegistryRoot::LocalMachine, machinePath)
        .WriteString("Database", "C:\\Q\\db.txt");

    // Opening with the raw API in the 32-bit view shows the value went there, whatever the build's
    // architecture.
    HKEY raw = nullptr;
    const std::wstring wide(machinePath.begin(), machinePath.end());
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &raw),
              ERROR_SUCCESS);
    if (raw != nullptr)
        RegCloseKey(raw);

    // Deleted here because TearDown only removes the key under HKCU.
    platform::DeleteRegistryTree(RegistryRoot::LocalMachine, machinePath);
    EXPECT_FALSE(platform::RegistryKeyExists(RegistryRoot::LocalMachine, machinePath));
}

}  // namespace
