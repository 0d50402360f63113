// SPDX-License-Identifier: GPL-3.0-or-later
// Finding links in a line of note text, and where note links lead.
#include <gtest/gtest.h>

#include "support/TestStrings.h"
#include "text/NoteLinks.h"

namespace {

// Checks which links are found in a line of note text, which link belongs to a caret column, and
// which address a note link leads to. Links() cuts each link out of the line by its start and
// length, so comparing the texts checks the offsets too. Link targets are tested from literal
// links, where an empty optional means that the link leads nowhere.
std::vector<std::u16string> Links(std::u16string_view line)
{
    std::vector<std::u16string> found;
    for (const NoteLink& link : FindNoteLinks(line))
        found.emplace_back(line.substr(link.start, link.length));
    return found;
}

struct LinkRow
{
    const char16_t* line;
    std::vector<std::u16string> links;
};

TEST(NoteLinksTest, FindsTheLinksOfALine_WithoutTheSentencesPunctuation)
{
    // A closing parenthesis stays if its partner is inside the link: of the two after "A_(b" the
    // first is kept and the second dropped with the comma. Schemes match in either case and keep
    // their spelling.
    const LinkRow rows[] = {
        { u"no links here: none", {} },
        { u"see https://example.org/a?b=c#d.", { u"https://example.org/a?b=c#d" } },
        { u"(http://example.org/wiki/A_(b)), then", { u"http://example.org/wiki/A_(b)" } },
        { u"Mail MAILTO:ann@example.org!", { u"MAILTO:ann@example.org" } },
        { u"file:///home/ann/x.pdf and note:Work/plan.txt;",
            { u"file:///home/ann/x.pdf", u"note:Work/plan.txt" } },
        { u"\"vellu://default/a%20b.txt\"", { u"vellu://default/a%20b.txt" } },
        { u"<ftp://host/f>", { u"ftp://host/f" } },
        // Inside a word, or a scheme with nothing after it, is no link.
        { u"keynote:x anote:y http:// mailto: fileserver", {} },
        { u"https://a.b/\u00E4\u00F6 x", { u"https://a.b/\u00E4\u00F6" } },
        { u"'https://q.example/'", { u"https://q.example/" } },
    };
    for (const LinkRow& row : rows)
        EXPECT_EQ(Links(row.line), row.links) << Utf8(row.line);
}

TEST(NoteLinksTest, LinkAt_TheCharacterUnderTheCaretOrJustAfterTheLink)
{
    // The link fills columns 6 to 15. Column 16, the space right after it, still counts as on the
    // link, while 5 and 18 do not.
    std::u16string_view line = u"go to note:a.txt now";
    EXPECT_FALSE(NoteLinkAt(line, 5).has_value());
    for (size_t column : { 6u, 10u, 16u }) {
        std::optional<NoteLink> link = NoteLinkAt(line, column);
        ASSERT_TRUE(link.has_value()) << column;
        EXPECT_EQ(link->start, 6u);
        EXPECT_EQ(link->length, 10u);
        EXPECT_EQ(link->kind, NoteLink::Kind::Note);
    }
    EXPECT_FALSE(NoteLinkAt(line, 18).has_value());
}

TEST(NoteLinksTest, NoteTargets_StayInsideTheRoot)
{
    // Escapes are decoded as UTF-8, so %C3%A4 is one letter and a lone %C3 has no target. They do
    // not get around the path rules: a%2F..%2Fb, which spells a/../b, is refused like a plain
    // "..". A slash at the end is allowed, an empty part in the middle is not.
    const struct
    {
        const char16_t* link;
        const char16_t* target; // nullptr: none
    } rows[] = {
        { u"note:Work/plan.txt", u"vellu://default/Work/plan.txt" },
        { u"NOTE:Work/", u"vellu://default/Work/" },
        { u"note:my%20plan.txt", u"vellu://default/my plan.txt" },
        { u"note:%C3%A4.txt", u"vellu://default/\u00E4.txt" },
        { u"vellu://default/a/b.txt", u"vellu://default/a/b.txt" },
        { u"note:../outside.txt", nullptr },
        { u"note:a/./b.txt", nullptr },
        { u"note:a//b.txt", nullptr },
        { u"note:a%2F..%2Fb", nullptr },
        { u"note:a%5Cb.txt", nullptr },
        { u"note:%00.txt", nullptr },
        { u"note:%zz", nullptr },
        { u"note:%C3", nullptr },
        { u"note:", nullptr },
        { u"vellu://@vfolder/x", nullptr },
        { u"https://example.org", nullptr },
    };
    for (const auto& row : rows) {
        std::optional<std::u16string> target = NoteLinkTarget(row.link);
        if (!row.target)
            EXPECT_FALSE(target.has_value()) << Utf8(row.link);
        else
            EXPECT_EQ(target.value_or(u"(none)"), row.target) << Utf8(row.link);
    }
}

} // namespace
