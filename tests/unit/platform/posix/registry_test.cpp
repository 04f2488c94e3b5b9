// The .reg files that stand in for the registry here.
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>

#include "TempFolder.h"
#include "platform/files.h"

namespace {

using platform::RegistryKey;
using platform::RegistryRoot;

// Each test gets its own machine and user root files in a fresh temp folder, found through the
// environment variables set here; TearDown clears them so later tests cannot reach these paths.
class RegistryFileTest : public testing::Test {
  protected:
    void SetUp() override {
        platform::SetRegistryRootFiles({"QUARVIS_HKLM", "", "QUARVIS_HKCU", ""});
        setenv("QUARVIS_HKLM", folder_.File("etc/hklm.reg").c_str(), 1);
        setenv("QUARVIS_HKCU", folder_.File("home/hkcu.reg").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("QUARVIS_HKLM");
        unsetenv("QUARVIS_HKCU");
    }
    void WriteMachineFile(const std::string& text) { folder_.Write("etc/hklm.reg", text); }

    TempFolder folder_;
};

// Key paths are relative to a root and separated by backslashes; several tests open this one.
constexpr const char* InstallKey = "SOFTWARE\\brevon\\Quarvis Service for Antivirus";

TEST_F(RegistryFileTest, ReadsTextValuesOfAnExport) {
    // An export with a header line, CRLF line ends and a blank line before the key's section.
    WriteMachineFile(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\brevon\\Quarvis Service for Antivirus]\r\n"
        "\"InstallDir\"=\"/opt/quarvis\"\r\n"
        "\"Quoted\"=\"say \\\"hi\\\" C:\\\\Q\\\\\"\r\n"
        "@=\"default value\"\r\n"
        // "%SystemRoot%\\x" as an expandable string, split over two lines.
        "\"Expand\"=hex(2):25,00,53,00,79,00,73,00,74,00,65,00,6d,00,52,00,6f,00,6f,00,74,00,\\\r\n"
        "  25,00,5c,00,78,00,00,00\r\n");
    const auto key = RegistryKey::Open(RegistryRoot::LocalMachine, InstallKey);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadString("InstallDir"), "/opt/quarvis");
    // Value names match without regard to case.
    EXPECT_EQ(key->ReadString("installdir"), "/opt/quarvis");
    // Inside quotes the file's backslash escapes are undone: a backslash before a quote gives the
    // quote, two backslashes give one.
    EXPECT_EQ(key->ReadString("Quoted"), "say \"hi\" C:\\Q\\");
    // The empty name reads the key's default value, written as @ in the file.
    EXPECT_EQ(key->ReadString(""), "default value");
    // A trailing backslash joins the next line to the hex data, and the expandable string comes
    // back as stored, with its variable not expanded.
    EXPECT_EQ(key->ReadString("Expand"), "%SystemRoot%\\x");
    // A missing value is nullopt, not an exception.
    EXPECT_EQ(key->ReadString("Missing"), std::nullopt);
}

TEST_F(RegistryFileTest, KeyPathIgnoresCaseAndShortRootIsAccepted) {
    // Both the short root name HKLM and a key path in other case still find the key.
    WriteMachineFile(
        "[HKLM\\software\\BREVON\\quarvis service for antivirus]\n\"LogDir\"=\"/var/log\"\n");
    const auto key = RegistryKey::Open(RegistryRoot::LocalMachine, InstallKey);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadString("LogDir"), "/var/log");
}

// Only text values read as strings; a dword or binary value throws RegistryTypeError naming the
// value.
TEST_F(RegistryFileTest, NonTextValueThrowsNamingTheValue) {
    WriteMachineFile(
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\X]\n\"Count\"=dword:0000000a\n\"Bin\"=hex:01,02\n");
    const auto key = RegistryKey::Open(RegistryRoot::LocalMachine, "SOFTWARE\\X");
    ASSERT_TRUE(key);
    for (const char* name : {"Count", "Bin"}) {
        try {
            key->ReadString(name);
            ADD_FAILURE() << name << " read as text";
        } catch (const platform::RegistryTypeError& error) {
            EXPECT_EQ(error.Known().subject, name);
        }
    }
}

TEST_F(RegistryFileTest, MissingFileOrKeyOrOtherRootIsAMissingKey) {
    // With no file yet, Open gives an empty result instead of throwing.
    EXPECT_FALSE(RegistryKey::Open(RegistryRoot::LocalMachine, InstallKey));
    // A file holds its own root only.
    WriteMachineFile("[HKEY_CURRENT_USER\\SOFTWARE\\X]\n\"A\"=\"1\"\n");
    // A section for another root in the machine file is seen by neither root, and the user root's
    // own file does not exist.
    EXPECT_FALSE(RegistryKey::Open(RegistryRoot::LocalMachine, "SOFTWARE\\X"));
    EXPECT_FALSE(RegistryKey::Open(RegistryRoot::CurrentUser, "SOFTWARE\\X"));
    EXPECT_FALSE(RegistryKey::Open(RegistryRoot::LocalMachine, "SOFTWARE\\Y"));
}

// Children are matched without case, so Product A and product a count once, under the first
// spelling. Product B counts though only its Sub has a section. A key whose last name only starts
// with the parent's last name is no child. The parent needs no section of its own to open.
TEST_F(RegistryFileTest, ParentOfAKeyExistsAndListsDirectChildren) {
    WriteMachineFile(
        "[HKEY_LOCAL_MACHINE\\Software\\brevon\\Product A]\n\"SplashDesc\"=\"A\"\n"
        "[HKEY_LOCAL_MACHINE\\Software\\brevon\\Product B\\Sub]\n"
        "[HKEY_LOCAL_MACHINE\\Software\\BREVON\\product a\\Other]\n"
        "[HKEY_LOCAL_MACHINE\\Software\\brevonX]\n");
    const auto key = RegistryKey::Open(RegistryRoot::LocalMachine, "Software\\brevon");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->SubKeyNames(), (std::vector<std::string>{"Product A", "Product B"}));
}

TEST_F(RegistryFileTest, WritesCreateTheFileAndReadBack) {
    {
        // The block ends before anything is read back, so the reads see what the file holds after
        // the writable key is gone.
        auto key = platform::WritableRegistryKey::OpenOrCreate(
            RegistryRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\ServiceQuarvis");
        key.WriteString("Description", "www.brevon.de | \"quoted\" C:\\path");
        key.WriteDword("TypesSupported", 7);
        // Writing a name again replaces its value, so Description reads second.
        key.WriteString("Description", "second");
    }
    const auto key = RegistryKey::Open(RegistryRoot::LocalMachine,
                                       "SYSTEM\\CurrentControlSet\\Services\\ServiceQuarvis");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadString("Description"), "second");
    // The dword is kept, but reading it as text throws.
    EXPECT_THROW(key->ReadString("TypesSupported"), platform::RegistryTypeError);
    // A dword is saved as 8 hex digits: 7 as 00000007.
    EXPECT_NE(folder_.Read("etc/hklm.reg").find("\"TypesSupported\"=dword:00000007"),
              std::string::npos);

    // OpenExisting finds the key in other case; for a key not there it gives an empty result, as
    // the last line checks.
    auto writable = platform::WritableRegistryKey::OpenExisting(
        RegistryRoot::LocalMachine, "system\\currentcontrolset\\services\\servicequarvis");
    ASSERT_TRUE(writable);
    writable->WriteString("Text", "with \\ and \"");
    // A fresh Open sees the write while writable still exists.
    EXPECT_EQ(RegistryKey::Open(RegistryRoot::LocalMachine,
                                "SYSTEM\\CurrentControlSet\\Services\\ServiceQuarvis")
                  ->ReadString("Text"),
              "with \\ and \"");
    EXPECT_FALSE(platform::WritableRegistryKey::OpenExisting(RegistryRoot::LocalMachine, "NoSuch"));
}

TEST_F(RegistryFileTest, WriteKeepsOtherKeysOtherRootsAndComments) {
    // One key is added to a file holding a comment, another machine key and a section of the user
    // root; all three must survive the rewrite.
    WriteMachineFile(
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Keep]\n; kept comment\n\"A\"=\"1\"\n\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\Foreign]\n\"B\"=\"2\"\n");
    platform::WritableRegistryKey::OpenOrCreate(RegistryRoot::LocalMachine, "SOFTWARE\\New")
        .WriteString("C", "3");
    const std::string text = folder_.Read("etc/hklm.reg");
    EXPECT_NE(text.find("; kept comment"), std::string::npos);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\SOFTWARE\\Foreign]\n\"B\"=\"2\""), std::string::npos);
    EXPECT_EQ(RegistryKey::Open(RegistryRoot::LocalMachine, "SOFTWARE\\Keep")->ReadString("A"),
              "1");
    EXPECT_EQ(RegistryKey::Open(RegistryRoot::LocalMachine, "SOFTWARE\\New")->ReadString("C"), "3");
}

TEST_F(RegistryFileTest, LineBreakInValueIsRefused) {
    // A line break would let the text after it stand as a line of its own, here a forged Injected
    // value; the write throws instead.
    auto key =
        platform::WritableRegistryKey::OpenOrCreate(RegistryRoot::CurrentUser, "SOFTWARE\\X");
    try {
        key.WriteString("A", "one\n\"Injected\"=\"x\"");
        ADD_FAILURE() << "a line break written";
    } catch (const platform::RegistryError& error) {
        EXPECT_EQ(error.Attempt(), platform::RegistryAttempt::WriteLineBreak);
        EXPECT_EQ(error.Known().subject, "A");
        EXPECT_EQ(error.Code(), EINVAL);
    }
    // The refused write left no Injected value, and Open still finds the key that OpenOrCreate
    // made.
    EXPECT_EQ(RegistryKey::Open(RegistryRoot::CurrentUser, "SOFTWARE\\X")->ReadString("Injected"),
              std::nullopt);
}

TEST_F(RegistryFileTest, RootFileWhoseFolderCannotBeMadeFailsNamingTheFile) {
    // A plain file stands where a folder of the root file's path would have to be made, so saving
    // fails with ENOTDIR and names the root file.
    folder_.Write("etc/plain", "a file where the folder should be");
    const std::string rootFile = folder_.File("etc/plain/sub/hklm.reg");
    // Overrides SetUp's path for this test only; TearDown removes it.
    setenv("QUARVIS_HKLM", rootFile.c_str(), 1);
    try {
        platform::WritableRegistryKey::OpenOrCreate(RegistryRoot::LocalMachine, "SOFTWARE\\X");
        ADD_FAILURE() << "a key made below a file";
    } catch (const platform::RegistryError& error) {
        EXPECT_EQ(error.Attempt(), platform::RegistryAttempt::SaveRootFile);
        EXPECT_EQ(error.Known().subject, rootFile);
        EXPECT_EQ(error.Code(), ENOTDIR);
        EXPECT_FALSE(error.Known().systemText.empty());
    }
}

TEST_F(RegistryFileTest, DeleteTreeRemovesKeyAndEverythingBelowOnly) {
    WriteMachineFile(
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\Services\\EventLog\\Application\\ServiceQuarvis]\n\"A\"="
        "\"1\"\n"
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\Services\\EventLog\\Application\\ServiceQuarvis\\Sub]\n"
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\Services\\EventLog\\Application\\ServiceQuarvisOther]\n");
    // The lower-case path still matches; the sibling whose name only starts with the deleted key's
    // name must survive.
    platform::DeleteRegistryTree(RegistryRoot::LocalMachine,
                                 "system\\services\\eventlog\\application\\servicequarvis");
    EXPECT_FALSE(platform::RegistryKeyExists(
        RegistryRoot::LocalMachine, "SYSTEM\\Services\\EventLog\\Application\\ServiceQuarvis"));
    EXPECT_TRUE(platform::RegistryKeyExists(
        RegistryRoot::LocalMachine,
        "SYSTEM\\Services\\EventLog\\Application\\ServiceQuarvisOther"));
    // A missing key is nothing to delete.
    EXPECT_NO_THROW(platform::DeleteRegistryTree(RegistryRoot::LocalMachine, "SOFTWARE\\None"));
}

}  // namespace
