// The settings file's rights on Windows: RestrictToOwner leaves SYSTEM and Administrators alone
// in a protected DACL, and IsReadableByOthers tells a file that anyone else may read.
//
// Wine keeps no security descriptors for files: it maps a DACL to the Unix mode bits (Everyone
// to the world bits, the user's own groups to the owner's) and builds the descriptor back from
// them. So the decision is tested on descriptors of their own, and on files only what survives
// that mapping: whether Everyone may read.
// Before windows.h (dacl_text.h), whose WriteProfileString macro would rename the declaration.
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "../../../platform/win32/win32_support.h"
#include "TempFolder.h"
#include "dacl_text.h"
#include "platform/files.h"

// windows.h names the profile function of win.ini so; the platform layer's is meant here.
#undef WriteProfileString

namespace {

using dacl_text::DaclOf;
using dacl_text::LocalFreer;
using dacl_text::Wide;

std::unique_ptr<void, LocalFreer> DescriptorOf(const std::string& sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        Wide(sddl).c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        << sddl;
    return std::unique_ptr<void, LocalFreer>(descriptor);
}

// Gives the file the DACL of an SDDL text, as another tool or an older version may have left it.
void SetDacl(const std::string& path, const std::string& sddl) {
    const auto descriptor = DescriptorOf(sddl);
    ASSERT_TRUE(descriptor &&
                SetFileSecurityW(Wide(path).c_str(), DACL_SECURITY_INFORMATION, descriptor.get()))
        << sddl;
}

// An allow entry for one of the groups every ordinary user is in: Users, Authenticated Users,
// Interactive, Everyone.
bool LetsUsersIn(const std::string& dacl) {
    return std::regex_search(dacl, std::regex(R"(\(A;[^;]*;[^;]*;[^;]*;[^;]*;(BU|AU|IU|WD)\))"));
}

TEST(SettingsAclTest, OthersAreAnyoneButSystemAdministratorsAndTheOwner) {
    const struct {
        const char* sddl;
        bool othersRead;
    } cases[] = {
        {"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)", false},
        {"O:BAD:(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)", true},       // Users: read and execute
        {"O:BAD:(A;;FA;;;SY)(A;;FR;;;WD)", true},                         // Everyone: read
        {"O:BAD:(A;;GR;;;AU)", true},                                     // generic read, unmapped
        {"O:BAD:(A;;GA;;;IU)", true},                                     // generic all
        {"O:BAD:(A;;FA;;;S-1-5-21-1-2-3-1001)", true},                    // another user
        {"O:S-1-5-21-1-2-3-1001D:(A;;FA;;;S-1-5-21-1-2-3-1001)", false},  // the owner
        {"O:BAD:(A;;FA;;;SY)(A;;FW;;;BU)", false},                        // Users: write, not read
        {"O:BAD:(A;;FA;;;SY)(D;;FA;;;BU)", false},        // a deny entry lets no one in
        {"O:BAD:(A;;FA;;;SY)(A;OICIIO;FA;;;BU)", false},  // inherit-only: not this file
        {"O:BAD:", false},                                // empty DACL: nobody
    };
    for (const auto& c : cases) {
        const auto descriptor = DescriptorOf(c.sddl);
        ASSERT_TRUE(descriptor);
        EXPECT_EQ(platform::win32::SecurityDescriptorLetsOthersRead(descriptor.get()), c.othersRead)
            << c.sddl;
    }
    // No DACL at all (not an empty one) lets everybody in. Wine's SDDL parser makes an empty DACL
    // of "D:NO_ACCESS_CONTROL", so the descriptor is built by hand.
    SECURITY_DESCRIPTOR withoutDacl{};
    ASSERT_TRUE(InitializeSecurityDescriptor(&withoutDacl, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&withoutDacl, TRUE, nullptr, FALSE));
    EXPECT_TRUE(platform::win32::SecurityDescriptorLetsOthersRead(&withoutDacl));
}

TEST(SettingsAclTest, RestrictToOwnerShutsOutEveryoneElseAndStaysOverProfileWrites) {
    TempFolder folder;
    const std::string file = folder.File("ServiceQuarvis.ini");
    ASSERT_TRUE(platform::WriteProfileString(file, "SMTP", "Password", "geheim"));
    SetDacl(file, "D:(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;BU)(A;;FR;;;WD)");
    ASSERT_TRUE(platform::IsReadableByOthers(file)) << DaclOf(file);

    platform::RestrictToOwner(file);
    EXPECT_FALSE(platform::IsReadableByOthers(file)) << DaclOf(file);
    EXPECT_FALSE(LetsUsersIn(DaclOf(file))) << DaclOf(file);

    // The administrators (this process) still read and write it; a profile write, which rewrites
    // the file, keeps the rights; restricting again changes nothing.
    ASSERT_TRUE(platform::WriteProfileString(file, "SMTP", "To", "admin@example.test"));
    EXPECT_EQ(platform::ReadProfileString(file, "SMTP", "Password", "", 2048), "geheim");
    EXPECT_EQ(platform::ReadProfileString(file, "SMTP", "To", "", 2048), "admin@example.test");
    const std::string restricted = DaclOf(file);
    EXPECT_FALSE(LetsUsersIn(restricted)) << restricted;
    platform::RestrictToOwner(file);
    EXPECT_EQ(DaclOf(file), restricted);
}

TEST(SettingsAclTest, MissingFileIsNotReadableAndCannotBeRestricted) {
    TempFolder folder;
    const std::string file = folder.File("missing.ini");
    EXPECT_FALSE(platform::IsReadableByOthers(file));
    EXPECT_THROW(platform::RestrictToOwner(file), platform::SystemError);
}

}  // namespace
