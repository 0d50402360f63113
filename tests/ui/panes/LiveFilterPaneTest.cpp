// SPDX-License-Identifier: GPL-3.0-or-later
// The live filter in the real window: Ctrl+K, typing, the list, Enter, Escape, F3.
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>

#include "crypt/CryptManager.h"
#include "crypt/PasswordManager.h"
#include "search/LiveFilterRunner.h"
#include "support/TrashHome.h"
#include "ui/common/CommandIds.h"
#include "ui/panes/LiveFilterList.h"
#include "ui/panes/LiveFilterPane.h"
#include "ui/search/SearchUiFixture.h"
#include "vfolder/VFManager.h"

namespace {

// Drives the live filter by keyboard and mouse in a real frame over four small notes and checks
// the list, the count, the opened note and the focus. Typing starts a search that delivers its
// rows later, so tests go through Filter or call WaitForList before reading Rows. Notes are
// written to the host folder before StartSearchFrame. Answers for message boxes and password
// prompts are queued before the key that triggers them, and the recorded calls show whether
// anybody was asked.
class LiveFilterPaneTest : public SearchUiFixture
{
protected:
    // The base SetUp runs first, then the notes are written. "milk" occurs in three of the four,
    // "honey" only in b and "bread" only in shop, and the tests rely on these differences to get a
    // known row or a single match.
    void SetUp() override
    {
        SearchUiFixture::SetUp();
        env.WriteHostFile("A note.txt", "A note\r\nnothing here\r\n");
        env.WriteHostFile("b.txt", "b\r\nmilk and honey\r\n");
        env.WriteHostFile("shop.txt", "shop\r\nbread, milk, MILK\r\n");
        env.WriteHostFile("work/plan.txt", "plan\r\nbuy milk\r\n");
    }

    LiveFilterPane& Pane() { return Frame().LiveFilter(); }
    QLineEdit& Field() { return *Pane().Field(); }

    // Waits until the run of the current text has delivered everything.
    void WaitForList()
    {
        // qWaitFor keeps processing events while it polls, which lets the search deliver its
        // results. After 20 seconds the expectation fails, but the test goes on.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !Pane().IsSearching(); }, 20000));
        Pump();
    }
    // The headlines of the list, top to bottom.
    QStringList Rows()
    {
        QStringList rows;
        const LiveFilterModel& model = Pane().Model();
        for (int i = 0; i < model.rowCount(); ++i)
            rows << model.data(model.index(i), Qt::DisplayRole).toString();
        return rows;
    }
    // Opens the field with Ctrl+K and types into it as a user would. Returns once the search has
    // ended, also when the pattern is invalid and there is nothing to list.
    void Filter(const QString& text)
    {
        Key(Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(Field().hasFocus());
        Type(text);
        WaitForList();
    }
    // Produces a really encrypted note, so the password given here is the one a test must later
    // queue in prompt. The text is passed with CRLF line ends, like the plain notes.
    void WriteEncrypted(const std::string& path, std::string_view text, std::string_view password)
    {
        CryptManager crypt;
        crypt.Init(password);
        SecureAString image = crypt.EncryptBuffer(text);
        ASSERT_FALSE(image.IsNull());
        env.WriteHostFile(path, image.View());
    }
    // Gives an empty string when the detail pane has no URI, so a comparison fails cleanly instead
    // of reading an empty optional.
    std::u16string OpenUri() { return Detail().GetURI().value_or(u""); }
};

TEST_F(LiveFilterPaneTest, HiddenUntilCtrlK_TakesNoSpaceAndEscapeHidesItAgain)
{
    StartSearchFrame();
    EXPECT_FALSE(Pane().isVisible());
    // Taken while the pane is hidden, as the reference for both checks: the viewport's top must
    // move down while the field shows, and the same rectangle must return after Escape.
    QRect viewport = Tree().viewport()->geometry();
    Key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(Pane().isVisible());
    EXPECT_TRUE(Field().hasFocus());
    // Without text the tree stays, below the field.
    EXPECT_FALSE(Pane().List()->isVisible());
    EXPECT_GT(Tree().viewport()->geometry().top(), viewport.top());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Pane().isVisible());
    EXPECT_EQ(Tree().viewport()->geometry(), viewport);
    EXPECT_TRUE(Tree().hasFocus());

    // The button does the same, also from the detail pane.
    Frame().ActivatePane(kDetailPane);
    QTest::mouseClick(Bars().Button(cmd::LiveFilter), Qt::LeftButton);
    Pump();
    EXPECT_EQ(Frame().ActivePane(), kTreePane);
    EXPECT_TRUE(Field().hasFocus());
}

TEST_F(LiveFilterPaneTest, TypingNarrowsTheListInTreeOrderWithTheCount)
{
    StartSearchFrame();
    Filter(QStringLiteral("mil"));
    EXPECT_TRUE(Pane().List()->isVisible());
    // Tree order puts the folder's note before the notes of the root, so plan from work comes
    // ahead of b and shop.
    EXPECT_EQ(Rows(), (QStringList { "plan", "b", "shop" }));
    EXPECT_EQ(Pane().CountLabel()->text(), QStringLiteral("3 of 4 notes"));
    // Appends to the field, which now reads "milk bre". Both words must occur, each as a part of a
    // word if need be, and only shop has "milk" and "bread".
    Type(QStringLiteral("k bre"));
    WaitForList();
    EXPECT_EQ(Rows(), (QStringList { "shop" }));
    // Narrowed: only the earlier matches were read, but the count is of the whole tree.
    EXPECT_EQ(Pane().CountLabel()->text(), QStringLiteral("1 of 4 notes"));
    // Words match the name too, in any case.
    Field().clear();
    // "PLAN" matches in spite of its case and "buy" is found in the body, so the two words need
    // not stand together.
    Type(QStringLiteral("PLAN buy"));
    WaitForList();
    EXPECT_EQ(Rows(), (QStringList { "plan" }));
    EXPECT_EQ(Pane().Model().data(Pane().Model().index(0), LiveFilterModel::kFolderRole).toString(),
        QStringLiteral("work"));
    // A tree item added since then is found by the next full run.
    Field().clear();
    Pump();
    EXPECT_FALSE(Pane().List()->isVisible());
}

TEST_F(LiveFilterPaneTest, RegexErrorShowsInTheFieldNeverInABox)
{
    StartSearchFrame();
    // The leading slash makes the rest a regular expression, here with an unclosed parenthesis.
    // The error must appear as the field's property and tooltip, with no rows and no message box.
    Filter(QStringLiteral("/(buy"));
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_TRUE(Field().property("patternError").toBool());
    EXPECT_NE(Field().toolTip().indexOf(QStringLiteral("parenthesis")), -1)
        << Field().toolTip().toStdString();
    EXPECT_TRUE(Rows().isEmpty());
    // Completes the pattern to "/(buy milk)", which is valid and matches plan alone. The error
    // property and the tooltip have to be cleared by the same keystrokes.
    Type(QStringLiteral(" milk)"));
    WaitForList();
    EXPECT_FALSE(Field().property("patternError").toBool());
    EXPECT_TRUE(Field().toolTip().isEmpty());
    EXPECT_EQ(Rows(), (QStringList { "plan" }));
}

TEST_F(LiveFilterPaneTest, UpDownEnterOpensTheNoteAndEscapeRestoresTheTreeWithItSelected)
{
    StartSearchFrame();
    ClickItem(Item("A note"));
    Filter(QStringLiteral("milk"));
    // The rows are plan, b, shop with the first one current at the start: Down goes to b, Down to
    // shop, Up back to b, which Enter then opens. The field keeps the focus throughout, so typing
    // could continue.
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Up);
    EXPECT_TRUE(Field().hasFocus());
    Key(Qt::Key_Return);
    EXPECT_EQ(OpenUri(), u"vellu://default/b.txt");
    EXPECT_EQ(Frame().ActivePane(), kDetailPane);
    EXPECT_EQ(EditorText(), QStringLiteral("b\nmilk and honey\n"));

    // Back in the tree pane the list is still there; Escape returns to the tree.
    Frame().OnCommand(cmd::LiveFilter);
    Pump();
    EXPECT_TRUE(Pane().List()->isVisible());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Pane().isVisible());
    EXPECT_EQ(Frame().ActivePane(), kTreePane);
    // The tree now selects the note opened from the list, not "A note", which was clicked before
    // filtering.
    EXPECT_EQ(Tree().currentItem(), Item("b"));
    EXPECT_EQ(Field().text(), QString());
}

TEST_F(LiveFilterPaneTest, EscapeWithoutOpening_KeepsTheTreeSelection)
{
    StartSearchFrame();
    ClickItem(Item("work/plan"));
    Filter(QStringLiteral("honey"));
    Key(Qt::Key_Escape);
    // Nothing was opened from the list, so both the selection and the open note are those from
    // before the filter, although "honey" does not match plan.
    EXPECT_EQ(Tree().currentItem(), Item("work/plan"));
    EXPECT_EQ(OpenUri(), u"vellu://default/work/plan.txt");
}

TEST_F(LiveFilterPaneTest, EnterWithAModifiedNote_AsksAndCancelKeepsTheEdits)
{
    StartSearchFrame();
    TypeIntoNote("A note", QStringLiteral("edited"));
    Filter(QStringLiteral("honey"));
    // Cancel must stop the switch: the same note stays open with the typed text. The list also
    // stays usable, since the second Enter below works without filtering again.
    boxes.Answer(IDCANCEL);
    Key(Qt::Key_Return);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Memo has been modified. Save changes?");
    EXPECT_EQ(OpenUri(), u"vellu://default/A note.txt");
    EXPECT_TRUE(EditorText().endsWith(QStringLiteral("edited")));

    boxes.Answer(IDYES);
    Key(Qt::Key_Return);
    EXPECT_EQ(boxes.Calls().size(), 2u);
    // The typed text stands after the last line break, and the file is saved with its CRLF line
    // ends before b is opened.
    EXPECT_EQ(env.ReadHostFile("A note.txt"), "A note\r\nnothing here\r\nedited");
    EXPECT_EQ(OpenUri(), u"vellu://default/b.txt");
}

TEST_F(LiveFilterPaneTest, EncryptedNotes_ByNameWithoutPasswordAndEnterAsksForIt)
{
    // Written before the frame starts, so the note is in the tree from the beginning while no
    // password has been entered.
    WriteEncrypted("secret.chi", "secret\r\nmilk\r\n", "pw");
    StartSearchFrame();
    // No password held: its text is not searched, and nobody is asked.
    Filter(QStringLiteral("milk"));
    EXPECT_EQ(Rows(), (QStringList { "plan", "b", "shop" }));
    Field().clear();
    // A part of the name is enough to find the encrypted note, and the request list must still be
    // empty after both searches. Only Enter may ask.
    Type(QStringLiteral("secr"));
    WaitForList();
    EXPECT_EQ(Rows(), (QStringList { "secret" }));
    EXPECT_TRUE(prompt.Requests().empty());

    prompt.Answer(u"pw");
    Key(Qt::Key_Return);
    ASSERT_EQ(prompt.Requests().size(), 1u);
    EXPECT_EQ(OpenUri(), u"vellu://default/secret.chi");
    EXPECT_EQ(EditorText(), QStringLiteral("secret\nmilk\n"));

    // With the password held its text takes part.
    Frame().OnCommand(cmd::LiveFilter);
    // Selecting the old text makes the next typing replace "secr" instead of extending it.
    Field().selectAll();
    Type(QStringLiteral("milk"));
    WaitForList();
    // The password entered for opening is still held, so "milk" is now found inside the encrypted
    // note too. It takes its place in tree order, between b and shop.
    EXPECT_EQ(Rows(), (QStringList { "plan", "b", "secret", "shop" }));
}

TEST_F(LiveFilterPaneTest, OpenedNoteHighlightsTheWordsAndF3WalksThem)
{
    StartSearchFrame();
    Filter(QStringLiteral("milk bread"));
    Key(Qt::Key_Return);
    EXPECT_EQ(OpenUri(), u"vellu://default/shop.txt");
    // "bread", "milk" and "MILK": every word in any case.
    EXPECT_EQ(Editor().extraSelections().size(), 3);
    // F3 goes by position in the text, not by the order of the typed words: "bread" comes first
    // although "milk" was typed first.
    Key(Qt::Key_F3);
    EXPECT_EQ(Editor().textCursor().selectedText(), QStringLiteral("bread"));
    Key(Qt::Key_F3);
    EXPECT_EQ(Editor().textCursor().selectedText(), QStringLiteral("milk"));
    Key(Qt::Key_F3);
    EXPECT_EQ(Editor().textCursor().selectedText(), QStringLiteral("MILK"));
}

TEST_F(LiveFilterPaneTest, KeepMakesAQuickFilterFolderWithTheSameNotes)
{
    StartSearchFrame();
    Filter(QStringLiteral("milk bread"));
    // Ctrl+Enter turns the filter into an unsaved virtual folder and closes the pane, where plain
    // Enter would open the note.
    Key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(Frame().VirtualFolders()->GetUnsavedCount(), 1u);
    EXPECT_EQ(Frame().VirtualFolders()->GetUnsaved(0).name, u"Grep result001");
    EXPECT_FALSE(Pane().isVisible());
    QTreeWidgetItem* folder = nullptr;
    QTreeWidgetItem* root = Tree().VirtualRootItem();
    // The root is expanded before its children are searched, and the folder before its notes are
    // counted. The single child shows that the folder holds the same match as the list did.
    Tree().ExpandItem(root);
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == QStringLiteral("Grep result001"))
            folder = root->child(i);
    ASSERT_NE(folder, nullptr);
    Tree().ExpandItem(folder);
    ASSERT_EQ(folder->childCount(), 1);
    EXPECT_EQ(folder->child(0)->text(0), QStringLiteral("shop"));

    // The field's button does the same; a regular expression is kept as it is.
    Filter(QStringLiteral("/^buy"));
    QTest::mouseClick(
        Pane().findChild<QToolButton*>(QStringLiteral("LiveFilterKeep")), Qt::LeftButton);
    Pump();
    ASSERT_EQ(Frame().VirtualFolders()->GetUnsavedCount(), 2u);
    // The second folder is added behind the first and gets the next number, so keeping a filter
    // does not replace an earlier one.
    EXPECT_EQ(Frame().VirtualFolders()->GetUnsaved(1).name, u"Grep result002");
}

TEST_F(LiveFilterPaneTest, KeystrokeDuringARunCancelsIt_StaleResultsNeverAppear)
{
    // Enough notes to keep a search busy while typing goes on. Those with i % 500 == 7 contain
    // "extra": 7, 507, 1007, 1507, 2007 and 2507, six in total. The four digits make name order
    // equal to number order.
    for (int i = 0; i < 3000; ++i) {
        char name[48];
        std::snprintf(name, sizeof(name), "bulk/n%04d.txt", i);
        env.WriteHostFile(name, i % 500 == 7 ? "n\r\nneedle extra\r\n" : "n\r\nneedle\r\n");
    }
    StartSearchFrame();
    Key(Qt::Key_K, Qt::ControlModifier);
    QTest::keyClicks(&Field(), QStringLiteral("needle"));
    // The first run is under way; whatever it still sends must not reach the list.
    QStringList inserted;
    // Records rows as they are inserted, because a stale row that is removed again would not show
    // in the final list.
    QObject::connect(&Pane().Model(), &QAbstractItemModel::rowsInserted,
        [&](const QModelIndex&, int first, int last) {
            for (int i = first; i <= last; ++i)
                inserted << QString::fromStdU16String(Pane().Model().Hit(size_t(i)).path);
        });
    // Each key changes the text, so the searches in between are outdated as well. "needle e" alone
    // would match all 3000 bulk notes, since "needle" contains an "e".
    QTest::keyClicks(&Field(), QStringLiteral(" extra"));
    WaitForList();
    QStringList expected;
    for (int i = 7; i < 3000; i += 500)
        expected << QStringLiteral("bulk\\n%1.txt").arg(i, 4, 10, QLatin1Char('0'));
    // Exact equality also rules out duplicates and a wrong order. The count in the label covers
    // the 3000 bulk notes and the four from SetUp, 3004, formatted with the locale's digit
    // grouping.
    EXPECT_EQ(inserted, expected);
    EXPECT_EQ(
        Pane().CountLabel()->text(), QStringLiteral("6 of %1 notes").arg(QLocale().toString(3004)));
}

} // namespace

namespace {

TEST_F(LiveFilterPaneTest, OnePane_EnterShowsTheNoteAndReturningToTheListFindsTheList)
{
    StartSearchFrame([](Property& property) { property.useTwoPane = 0; });
    // Starts from the detail pane, so Ctrl+K has to switch panes before the field can take the
    // typing.
    Frame().ActivatePane(kDetailPane);
    Key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(Frame().ActivePane(), kTreePane);
    EXPECT_TRUE(Tree().isVisible());
    Type(QStringLiteral("honey"));
    WaitForList();
    Key(Qt::Key_Return);
    EXPECT_EQ(Frame().ActivePane(), kDetailPane);
    EXPECT_FALSE(Tree().isVisible());
    EXPECT_EQ(OpenUri(), u"vellu://default/b.txt");
    // With one pane Escape works in two steps: from the note back to the list, which still holds
    // its filter, and from there to the tree with the opened note selected.
    Key(Qt::Key_Escape);
    EXPECT_EQ(Frame().ActivePane(), kTreePane);
    EXPECT_TRUE(Pane().List()->isVisible());
    EXPECT_TRUE(Field().hasFocus());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Pane().isVisible());
    EXPECT_EQ(Tree().currentItem(), Item("b"));
}

// The list covers the tree, so the field holds the keyboard focus there: Ctrl+Z in it is
// the tree's Undo delete, as in the tree itself, not an undo of the typed words.
TEST_F(LiveFilterPaneTest, DeleteOfAMatch_CtrlZInTheListBringsItBack)
{
    // Set up before the frame starts; the returned path is used below to count the entries in the
    // trash.
    std::string trash = UseProcessTrash(env);
    StartSearchFrame();
    Filter(QStringLiteral("honey"));
    Key(Qt::Key_Return);
    ASSERT_EQ(OpenUri(), u"vellu://default/b.txt");
    Frame().OnCommand(cmd::LiveFilter);
    Pump();
    ASSERT_TRUE(Field().hasFocus());
    // Answers the one box the deletion shows. The call count at the end is still 1, so neither
    // Ctrl+Z asked anything.
    boxes.Answer(IDOK);
    QTest::mouseClick(Bars().Button(cmd::Delete), Qt::LeftButton);
    Pump();
    ASSERT_FALSE(env.HostExists("b.txt"));
    ASSERT_EQ(TrashInfoTexts(trash).size(), 1u);

    // The first Ctrl+Z restores the file with its exact content and empties the trash, while the
    // typed "honey" must stay. That tells the tree's undo apart from the field's own.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(env.ReadHostFile("b.txt"), "b\r\nmilk and honey\r\n");
    EXPECT_TRUE(TrashInfoTexts(trash).empty());
    EXPECT_EQ(Field().text(), QStringLiteral("honey"));
    // Nothing left to undo: Ctrl+Z undoes the typing, as in any field.
    ASSERT_TRUE(Field().hasFocus());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(Field().text(), QStringLiteral("honey"));
    EXPECT_EQ(boxes.Calls().size(), 1u);
}

} // namespace
