/*
 * Checks RenderChangeList, which turns lists of added and removed paths into CRLF-separated lines.
 * Added paths get "+ " and removed ones the Minus mark, with paths shown relative to the watched
 * folder. Added lines come before removed ones. After MaxChangeLines lines the list ends with a
 * count of the paths left out, which includes any the caller counted but did not pass.
 */
#include "mail/ChangeList.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"

namespace {

// Prefix of every removed line: a multibyte mark followed by a blank.
const std::string Minus = "\xE2\x88\x92 ";

std::string InFolder(const std::string& name) {
    // Uses the platform separator, so the expected relative names hold on either platform.
    return std::string("/srv/q") + platform::PathSeparator + name;
}

TEST(RenderChangeListTest, MarksAddedAndRemovedPathsRelativeToTheFolder) {
    const std::string sub = std::string("sub") + platform::PathSeparator + "b.dll";
    // "/srv/qq/x" stays whole because the folder prefix only counts when a separator follows it; a
    // removed path outside the folder is shown whole too. Control characters in names come out
    // escaped, as "\n" does here.
    const struct {
        const char* name;
        std::vector<std::string> added, removed;
        std::string expected;
    } cases[] = {
        {"Added", {InFolder("a.exe")}, {}, "+ a.exe"},
        {"Removed", {}, {InFolder(sub)}, Minus + sub},
        {"AddedBeforeRemoved",
         {InFolder("Virus.exe")},
         {InFolder("virus.exe")},
         "+ Virus.exe\r\n" + Minus + "virus.exe"},
        {"PathOutsideTheFolderStaysWhole", {}, {"/old/q/x"}, Minus + "/old/q/x"},
        {"PrefixMustEndAtASeparator", {"/srv/qq/x"}, {}, "+ /srv/qq/x"},
        {"NothingChanged", {}, {}, ""},
        {"NamesMadePrintable", {InFolder("zwei\nZeilen")}, {}, "+ zwei\\nZeilen"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RenderChangeList(c.added, c.removed, "/srv/q"), c.expected) << c.name;
        // The folder as typed with a separator at its end lists the same paths.
        EXPECT_EQ(
            RenderChangeList(c.added, c.removed, std::string("/srv/q") + platform::PathSeparator),
            c.expected)
            << c.name;
    }
}

TEST(RenderChangeListTest, CutsOffAfterTheLineLimit) {
    // Builds count paths named stem0 to stemN-1 inside the folder.
    const auto paths = [](std::size_t count, const char* stem) {
        std::vector<std::string> list;
        for (std::size_t i = 0; i < count; ++i)
            list.push_back(InFolder(stem + std::to_string(i)));
        return list;
    };
    // Splits at CRLF; text without one, including the empty text, yields a single element.
    const auto lines = [](const std::string& text) {
        std::vector<std::string> result;
        std::size_t start = 0, end;
        while ((end = text.find("\r\n", start)) != std::string::npos) {
            result.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        result.push_back(text.substr(start));
        return result;
    };
    // The first case ends in "+ n49", so MaxChangeLines lines fit without a summary. Past that,
    // one summary line follows. For example, 30 added and 40000 removed show 30 added lines and 20
    // removed ones, then "... und 39980 weitere" (40030 − 50), which makes MaxChangeLines + 1
    // lines.
    const struct {
        std::size_t added, removed, notListed;
        std::size_t lines;
        const char* last;
    } cases[] = {
        {MaxChangeLines, 0, 0, MaxChangeLines, "+ n49"},
        {MaxChangeLines - 1, 1, 0, MaxChangeLines, "\xE2\x88\x92 r0"},
        {MaxChangeLines + 1, 0, 0, MaxChangeLines + 1, "... und 1 weitere"},
        {30, 40000, 0, MaxChangeLines + 1, "... und 39980 weitere"},
        // The caller kept only the shown paths and counted the rest.
        {MaxChangeLines, 0, 7, MaxChangeLines + 1, "... und 7 weitere"},
        {2, 1, 0, 3, "\xE2\x88\x92 r0"},
    };
    for (const auto& c : cases) {
        const auto shown = lines(
            RenderChangeList(paths(c.added, "n"), paths(c.removed, "r"), "/srv/q", c.notListed));
        ASSERT_EQ(shown.size(), c.lines) << c.added << "/" << c.removed;
        EXPECT_EQ(shown.back(), c.last);
        // The first line is always the first added path when there is one, since added lines are
        // listed first.
        EXPECT_EQ(shown.front(), c.added > 0 ? "+ n0" : Minus + "r0");
    }
}

}  // namespace
