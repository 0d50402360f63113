// SPDX-License-Identifier: GPL-3.0-or-later
// The "Security" page's password button: registering, changing over real notes in the
// progress dialog, Cancel there, and finishing the stopped change later. The password
// prompt and the message boxes are answered by script; the sheet, the page and the
// progress dialog are the real widgets.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <atomic>

#include "crypt/CryptManager.h"
#include "crypt/Fingerprint.h"
#include "crypt/PasswordManager.h"
#include "messages/MessageIds.h"
#include "passwords/PasswordJournal.h"
#include "platform/FileFault.h"
#include "PropertyPagesFixture.h"
#include "store/NoteFileWriter.h"
#include "store/Repository.h"
#include "support/ProcessCheckValues.h"
#include "ui/common/QtText.h"
#include "ui/crypt/PasswordChangeDialog.h"
#include "ui/crypt/PasswordSetup.h"

namespace {

constexpr int kPasswordButton = 1073;

// Each test queues its prompt and box answers in the order they will be asked for, then presses
// the button through OnSecurityPage. Results are checked outside the user interface: Opens
// decrypts the note files, StoredMatches reads the saved fingerprint, and the journal tells
// whether a change is still pending.
class SecurityPasswordTest : public PropertyPagesFixture
{
protected:
    void SetUp() override
    {
        PropertyPagesFixture::SetUp();
        passwords.Init(nullptr, nullptr, nullptr);
        Repository::Instance().ResetForTests();
        // The repository is a singleton that is handed the address of a fixture member, so
        // TearDown resets it before that member is destroyed.
        Repository::Instance().SetPasswordManager(&passwords);
    }
    void TearDown() override
    {
        // A test that stops early at an ASSERT can leave its hook installed, and the hook in the
        // Cancel test refers to that test's local variables.
        SetStoreFaultHook({});
        passwords.ForgetPassword();
        Repository::Instance().ResetForTests();
        PropertyPagesFixture::TearDown();
    }

    void WriteNote(const std::string& path, std::string_view text, std::string_view password)
    {
        // Uses its own CryptManager, so a note can be written under any password without touching
        // the PasswordManager under test.
        CryptManager crypt;
        crypt.Init(password);
        SecureAString image = crypt.EncryptBuffer(text);
        env.WriteHostFile(path, image.View());
    }
    bool Opens(const std::string& path, std::string_view password) const
    {
        CryptManager crypt;
        crypt.Init(password);
        std::u16string full = env.DeviceRoot() + u"\\";
        // Turns the host path into the device form: "sub/b.chi" becomes the device root followed
        // by \sub\b.chi. The cast copies char by char, so it suits plain ASCII names.
        for (char c : path)
            full += c == '/' ? u'\\' : char16_t(c);
        // A null result counts as not opening, whether the password is wrong or the file could not
        // be read.
        return !crypt.LoadAndDecrypt(full).IsNull();
    }
    static bool StoredMatches(std::string_view password)
    {
        RegistryKey key;
        FingerprintBytes bytes {};
        uint32_t type = 0, size = kFingerprintSize;
        // Reads the stored value and not Property::Instance(), so it proves what was saved. A
        // missing value or a failed read gives false, and size goes in as the capacity of the
        // buffer.
        return key.Create() && key.QueryValue(u"FingerPrint", &type, bytes.data(), &size)
            && CheckFingerprint(bytes, password);
    }
    // Sets up the state of an earlier registration with the password "old", both in the stored
    // settings and in the live Property. The PasswordManager is not given the password, so the
    // change still has to ask for it.
    void RegisterOld()
    {
        FingerprintBytes fingerprint;
        ASSERT_TRUE(MakeFingerprint("old", fingerprint));
        ASSERT_TRUE(SaveFingerprint(fingerprint));
        Property::Instance().fingerprint = fingerprint;
        Property::Instance().fingerprintPresent = true;
    }
    // Opens the sheet on the Security page and runs `step` with the page.
    void OnSecurityPage(const std::function<void(QWidget* sheet, QWidget* page)>& step)
    {
        RunSheet([&](QWidget* sheet) {
            ClickTab(sheet, kSecurityTab);
            step(sheet, SheetPage(sheet, kSecurityPage));
            // Closes the sheet once the step is done, since RunSheet waits for that. Boxes and
            // prompts raised by the step have been answered by then.
            ClickControl(sheet, IDOK);
        });
    }
    static QString ButtonText(QWidget* page)
    {
        return FindControl<QPushButton>(page, kPasswordButton)->text();
    }

    ScriptedPasswordPrompt prompt;
    PasswordManager passwords;
};

TEST_F(SecurityPasswordTest, Register_AsksTwiceStoresTheFingerprintAndHoldsThePassword)
{
    // This note is what the typed password is checked against: "wrong" does not open it and
    // "first" does.
    WriteNote("a.chi", "a\r\ntext", "first");
    prompt.Answer(u"wrong");
    prompt.Answer(u"first");
    boxes.Answer(IDOK); // "Password doesn't match."
    boxes.Answer(IDOK); // "Password has registered."
    OnSecurityPage([&](QWidget*, QWidget* page) {
        EXPECT_EQ(ButtonText(page), QStringLiteral("Register password."));
        ClickControl(page, kPasswordButton); // a password no note has
        // The label doubles as the state of the page: a refused password must leave it on
        // registering.
        EXPECT_EQ(ButtonText(page), QStringLiteral("Register password."));
        ClickControl(page, kPasswordButton);
        EXPECT_EQ(ButtonText(page), QStringLiteral("Change password"));
    });
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Password doesn't match.");
    EXPECT_EQ(boxes.Calls()[1].text, u"Password has registered.");
    // One prompt for each click. The confirm flag is set because a new password is being chosen.
    ASSERT_EQ(prompt.Requests().size(), 2u);
    EXPECT_TRUE(prompt.Requests()[0].confirm);
    EXPECT_EQ(prompt.Requests()[0].caption, u"Please set password.");
    EXPECT_TRUE(StoredMatches("first"));
    ASSERT_TRUE(passwords.HasPassword());
    EXPECT_STREQ(passwords.GetPassword(nullptr, false), "first");
}

TEST_F(SecurityPasswordTest, Change_ReencryptsTheNotesAndReportsTheOnesLeft)
{
    RegisterOld();
    WriteNote("a.chi", "a\r\nalpha", "old");
    WriteNote("sub/1234567890123456.chs", "b\r\nbeta", "old");
    // Opens with neither the old nor the new password, so the change has to leave it alone and
    // name it in the report.
    WriteNote("foreign.chi", "f\r\nforeign", "someone");
    prompt.Answer(u"old");
    prompt.Answer(u"new");
    boxes.Answer(IDOK);
    OnSecurityPage([&](QWidget*, QWidget* page) {
        EXPECT_EQ(ButtonText(page), QStringLiteral("Change password"));
        ClickControl(page, kPasswordButton);
    });
    ASSERT_EQ(prompt.Requests().size(), 2u);
    // The current password is asked for once without confirmation, and only the new one has to be
    // confirmed.
    EXPECT_FALSE(prompt.Requests()[0].confirm);
    EXPECT_EQ(prompt.Requests()[0].caption, u"Change password");
    EXPECT_TRUE(prompt.Requests()[1].confirm);
    EXPECT_TRUE(Opens("a.chi", "new"));
    EXPECT_TRUE(Opens("sub/1234567890123456.chs", "new"));
    EXPECT_TRUE(Opens("foreign.chi", "someone"));
    EXPECT_TRUE(StoredMatches("new"));
    // The live settings must follow the stored ones, or the running program would go on checking
    // against the old password.
    EXPECT_TRUE(CheckFingerprint(Property::Instance().fingerprint, "new"));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    const std::u16string& report = boxes.Calls()[0].text;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The list of notes left over follows it.
    EXPECT_EQ(report.rfind(u"Password has registered.", 0), 0u) << Utf8(report);
    EXPECT_NE(report.find(u"foreign.chi"), std::u16string::npos) << Utf8(report);
    EXPECT_STREQ(passwords.GetPassword(nullptr, false), "new");
}

TEST_F(SecurityPasswordTest, Change_NotesThatCannotBeRead_AreListedAsLinuxPathsWithTheReason)
{
    RegisterOld();
    WriteNote("a.chi", "a\r\nalpha", "old");
    WriteNote("sub/b.chi", "b\r\nbeta", "old");
    prompt.Answer(u"old");
    prompt.Answer(u"new");
    boxes.Answer(IDOK);
    // Every read of a note fails as a failing disk fails it; listing the folders still works.
    ArmFileFault({ FileCallBit(FileCall::Read), 1, true, EIO });
    OnSecurityPage([&](QWidget*, QWidget* page) { ClickControl(page, kPasswordButton); });
    // Has to come before the checks below, because Opens reads the notes too and would fail under
    // the armed fault.
    DisarmFileFault();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    const std::u16string& report = boxes.Calls()[0].text;
    EXPECT_EQ(report.rfind(MessageView(kMsgNotesNotRead), 0), 0u) << Utf8(report);
    EXPECT_NE(report.find(u"a.chi: Input/output error"), std::u16string::npos) << Utf8(report);
    // The path is relative to the root and uses forward slashes, although the root itself is in
    // device form. The reason is the system's text for EIO.
    EXPECT_NE(report.find(u"sub/b.chi: Input/output error"), std::u16string::npos) << Utf8(report);
    EXPECT_TRUE(Opens("a.chi", "old"));
    // The stored fingerprint stays with the old password as long as notes remain under it, and the
    // journal carries the unfinished change.
    EXPECT_TRUE(StoredMatches("old"));
    EXPECT_TRUE(ReadPasswordJournal()) << "kept for the change to be finished";
}

TEST_F(SecurityPasswordTest, Change_WrongCurrentPasswordIsRefusedBeforeTheNewOneIsAsked)
{
    RegisterOld();
    WriteNote("a.chi", "a\r\nalpha", "old");
    prompt.Answer(u"guess");
    boxes.Answer(IDOK);
    OnSecurityPage([&](QWidget*, QWidget* page) { ClickControl(page, kPasswordButton); });
    // A second request would mean that the new password was asked for despite the wrong current
    // one.
    EXPECT_EQ(prompt.Requests().size(), 1u);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Password doesn't match.");
    EXPECT_EQ(boxes.Calls()[0].caption, u"Warning");
    EXPECT_TRUE(Opens("a.chi", "old"));
    EXPECT_TRUE(StoredMatches("old"));
    // The refusal comes before any work starts, so there must be nothing to finish later.
    EXPECT_FALSE(ReadPasswordJournal());
}

TEST_F(SecurityPasswordTest, CancelInTheProgressDialog_StopsAndTheNextChangeFinishes)
{
    RegisterOld();
    for (const char* path : { "a.chi", "b.chi", "c.chi" })
        WriteNote(path, std::string(path) + "\r\ntext", "old");
    // The worker waits at its first note until Cancel was clicked.
    std::atomic<bool> cancelClicked { false };
    // Atomic because the hook runs on the worker thread while the dialog step runs on the user
    // interface thread.
    std::atomic<bool> waited { false };
    SetStoreFaultHook([&](StoreStep step) {
        // exchange returns the earlier value, so only the first Seed step finds false and waits.
        // Later ones pass straight through.
        if (step == StoreStep::Seed && !waited.exchange(true))
            while (!cancelClicked.load())
                QThread::msleep(2);
        return true;
    });
    prompt.Answer(u"old");
    prompt.Answer(u"new");
    boxes.Answer(IDOK); // the report of the stop
    OnSecurityPage([&](QWidget* sheet, QWidget* page) {
        // Queued from inside the sheet's step and before the button click, because that click
        // blocks until the progress dialog has closed.
        OnNextModal(
            [&](QWidget* progress) {
                EXPECT_EQ(progress->objectName(), QStringLiteral("140"));
                auto* count = FindControl<QLabel>(progress, PasswordChangeDialog::kCountId);
                // Polls, as the count arrives from the worker. With the worker held at its first
                // note, the label has to settle at 0 done and 3 left.
                QTRY_COMPARE(count->text(), QStringLiteral("Notes done: 0, left: 3"));
                ClickControl(progress, IDCANCEL);
                EXPECT_EQ(FindControl<QLabel>(progress, PasswordChangeDialog::kStatusId)->text(),
                    QStringLiteral("Wait a moment..."));
                // Released only after the status text was checked. Releasing earlier would let the
                // worker finish and the dialog close before the check.
                cancelClicked = true;
                // The dialog ends by itself once the note in progress is done.
                QTRY_VERIFY(!progress->isVisible());
            },
            sheet);
        ClickControl(page, kPasswordButton);
    });
    ASSERT_EQ(boxes.Calls().size(), 1u);
    // Cancel does not break off the note in progress: the held one is completed and the other two
    // are not started, hence 1 of 3.
    EXPECT_NE(boxes.Calls()[0].text.find(u"stopped after 1 of 3"), std::u16string::npos)
        << Utf8(boxes.Calls()[0].text);
    // Adds up the bools, so the test does not depend on which of the three notes was handled
    // first.
    int withNew = Opens("a.chi", "new") + Opens("b.chi", "new") + Opens("c.chi", "new");
    EXPECT_EQ(withNew, 1);
    // One note already has the new password, yet the stored fingerprint moves only when the whole
    // change is complete.
    EXPECT_TRUE(StoredMatches("old"));
    // With the notes split between two passwords, neither is kept in memory.
    EXPECT_FALSE(passwords.HasPassword());
    ASSERT_TRUE(ReadPasswordJournal());

    // The next Change offers to finish the stopped one.
    SetStoreFaultHook({});
    // The order follows the dialogs: Yes to finishing the stopped change, the old and the new
    // password, then the closing message.
    boxes.Answer(IDYES);
    prompt.Answer(u"old");
    prompt.Answer(u"new");
    boxes.Answer(IDOK);
    OnSecurityPage([&](QWidget*, QWidget* page) { ClickControl(page, kPasswordButton); });
    // Calls are collected over the whole test. Index 0 is the earlier stop report, so this run
    // added the question at 1 and the result at 2.
    ASSERT_EQ(boxes.Calls().size(), 3u);
    EXPECT_EQ(boxes.Calls()[1].caption, u"Change password");
    EXPECT_EQ(boxes.Calls()[1].style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(boxes.Calls()[2].text, u"Password has registered.");
    // Covers the note converted before the stop as well: finishing must accept it as already done.
    for (const char* path : { "a.chi", "b.chi", "c.chi" })
        EXPECT_TRUE(Opens(path, "new")) << path;
    EXPECT_TRUE(StoredMatches("new"));
    EXPECT_FALSE(ReadPasswordJournal());
}

TEST_F(SecurityPasswordTest, StartUpOffer_DeclinedLeavesTheChangePending)
{
    RegisterOld();
    WriteNote("a.chi", "a\r\nalpha", "old");
    // Writes by hand what a stopped change leaves behind: the root it worked on and the
    // fingerprints of both passwords. No note has been converted yet.
    PasswordJournal journal;
    journal.root = env.DeviceRoot();
    journal.oldFingerprint = Property::Instance().fingerprint;
    ASSERT_TRUE(MakeFingerprint("new", journal.newFingerprint));
    ASSERT_TRUE(WritePasswordJournal(journal));

    boxes.Answer(IDNO);
    OfferToFinishPasswordChange(nullptr, &passwords, ProcessCheckValues());
    // Declining must end the offer before any password is asked for, and the journal stays so that
    // the offer can be made again.
    EXPECT_EQ(prompt.CallCount(), 0);
    EXPECT_TRUE(ReadPasswordJournal());

    boxes.Answer(IDYES);
    prompt.Answer(u"old");
    prompt.Answer(u"new");
    boxes.Answer(IDOK);
    // The same journal is offered a second time. Accepting converts the note, saves the new
    // fingerprint, removes the journal and leaves the new password held.
    OfferToFinishPasswordChange(nullptr, &passwords, ProcessCheckValues());
    EXPECT_TRUE(Opens("a.chi", "new"));
    EXPECT_TRUE(StoredMatches("new"));
    EXPECT_FALSE(ReadPasswordJournal());
    EXPECT_STREQ(passwords.GetPassword(nullptr, false), "new");
}

} // namespace
