// SPDX-License-Identifier: GPL-3.0-or-later
#include "RandomUseDriver.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "crypt/PasswordManager.h"
#include "platform/DevicePath.h"
#include "platform/Time.h"
#include "store/NoteURI.h"
#include "ui/common/CommandIds.h"
#include "ui/common/QtText.h"
#include "ui/panes/TreeViewItem.h"

namespace fs = std::filesystem;

namespace {

// Drives the window through a seeded random run of weighted user actions and checks after each
// step that files, tree and detail pane still fit together. Run picks an action, remembers the
// editor's text before and after it, and calls CheckInvariants, which accepts only remembered
// texts in plain note files. Message boxes and password prompts are answered by handlers that the
// constructor installs and the destructor takes back; other modal dialogs are answered from a
// timer. The first failure ends the run and prints the seed with the last log lines.
constexpr char16_t kPassword[] = u"pw";

// Several rounds, so that events posted while others are handled get their turn too. The count is
// fixed: this does not wait until nothing is pending.
void Pump()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Drops a "\r" only when "\n" follows: "a\r\nb" becomes "a\nb", while a lone "\r" stays. Files
// then compare equal to the editor's text, which has "\n" between lines.
std::string Normalised(std::string text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out.push_back(text[i]);
    }
    return out;
}

// Reads without any newline translation; a file that cannot be opened gives an empty string.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool EndsWith(const std::string& text, const char* tail)
{
    std::string t(tail);
    // The length is compared first, because the subtraction would wrap around for a text shorter
    // than the tail.
    return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

// The files CheckTree expects to find as items; the match is case-sensitive, and files with other
// endings are not counted.
bool IsNoteName(const std::string& name)
{
    return EndsWith(name, ".txt") || EndsWith(name, ".chi") || EndsWith(name, ".chs");
}

} // namespace

// The second generator starts from the same seed with some bits flipped, so it gives a different
// sequence that the seed still determines.
RandomUseDriver::RandomUseDriver(uint64_t seed, TestEnvironment& env, Hooks hooks)
    : m_seed(seed)
    , m_random(seed)
    , m_modalRandom(seed ^ 0x9e3779b97f4a7c15ull)
    , m_env(env)
    , m_hooks(std::move(hooks))
{
    // The handlers capture this, so they must not outlive the driver. The ones they replace are
    // kept for the destructor to put back.
    m_previousBoxes
        = SetMessageBoxHandler([this](OwnerWindow, std::u16string_view text, std::u16string_view,
                                   uint32_t style) { return AnswerMessageBox(text, style); });
    m_previousPrompt = SetPasswordPromptHandler(
        [this](const PasswordRequest&, SecureWString& out) { return AnswerPassword(out); });
    // A timer also fires inside the event loop of a modal dialog, so a dialog can be answered
    // while the action that opened it has not yet returned.
    m_modalTimer.setInterval(5);
    QObject::connect(&m_modalTimer, &QTimer::timeout, [this] { AnswerModal(); });
    m_modalTimer.start();
    // An empty note file is allowed from the start, before any editor text has been remembered.
    m_allowedTexts.insert("");
    const char* trace = std::getenv("VELLU_RANDOM_TRACE");
    // A variable that is set but empty leaves tracing off.
    m_trace = trace && *trace;
}

RandomUseDriver::~RandomUseDriver()
{
    // Stopped first, so that no tick answers a dialog while the rest is taken down. The clock is
    // reset whether or not this run had set one.
    m_modalTimer.stop();
    SetMessageBoxHandler(std::move(m_previousBoxes));
    SetPasswordPromptHandler(std::move(m_previousPrompt));
    SetTestClock(std::nullopt);
}

// The prefix keeps these words apart from NewWord's, and the final "q" keeps one word from being
// found inside another: "m1q" does not occur in "m12q". CheckFiles searches for them as plain
// substrings and relies on that.
QString RandomUseDriver::ModalWord()
{
    // Dialogs are answered from a timer, so when one is seen depends on timing: they
    // draw from their own sequence, and the actions stay the seed's.
    std::string word = "m" + std::to_string(++m_modalWords) + "q";
    m_words_typed.insert(word);
    return QString::fromStdString(word);
}

QString RandomUseDriver::NewWord()
{
    // Every word is unique, so a text found on disk tells where it came from.
    std::string word = "w" + std::to_string(++m_words) + "q";
    // Recorded so that CheckFiles can look for the word in encrypted files, where it must not be
    // readable.
    m_words_typed.insert(word);
    return QString::fromStdString(word);
}

// Each text written here must also go into m_allowedTexts, because the check at the start of Run
// already reads these files.
void RandomUseDriver::MakeStartingTree()
{
    int kind = Below(6);
    Note("tree " + std::to_string(kind));
    auto note = [this](const std::string& path, const std::string& headline) {
        std::string text = headline + "\r\n" + NewWord().toStdString() + "\r\n";
        m_env.WriteHostFile(path, text);
        // Stored in the form CheckFiles compares: "plan\r\nw3q\r\n" on disk is allowed as
        // "plan\nw3q\n".
        m_allowedTexts.insert(Normalised(text));
    };
    switch (kind) {
    case 0: // empty root
        break;
    case 1: // empty folders
        m_env.MakeHostDir("empty");
        m_env.MakeHostDir("also empty/inner");
        break;
    case 2: // deep folders
        m_env.MakeHostDir("a/b/c/d/e/f");
        note("a/b/c/d/e/f/deep.txt", "deep");
        note("a/top.txt", "top");
        break;
    case 3: // names that collide when headlines change
        note("plan.txt", "plan");
        note("plan(1).txt", "plan");
        note("Plan2.txt", "Plan2");
        m_env.MakeHostDir("plan");
        note("plan/plan.txt", "plan");
        break;
    case 4: { // a name that is no UTF-8
        // The byte 0xE9 would have to begin a longer sequence in UTF-8, but "\r" follows here and
        // "." in the file name. The raw bytes are allowed by hand, as text decoded by the editor
        // need not give them back.
        std::string text = "caf\xe9\r\nlatin\r\n";
        m_env.WriteHostFile("caf\xe9.txt", text);
        m_allowedTexts.insert(Normalised(text));
        note("ok.txt", "ok");
        break;
    }
    default: // a few plain notes (encrypted ones are made through the window)
        note("one.txt", "one");
        note("two.txt", "two");
        note("work/three.txt", "three");
        break;
    }
    if (Chance(40)) {
        SetTestClock(TestClock {});
        Note("test clock");
    }
}

// Lines that begin with blanks are details of the numbered step above them.
void RandomUseDriver::Note(std::string line)
{
    // Traced, every line goes out at once: a crash shows what led to it.
    if (m_trace)
        std::fprintf(stderr, "trace: %s\n", line.c_str());
    m_log.push_back(std::move(line));
}

// ---- answers ----

int RandomUseDriver::AnswerMessageBox(std::u16string_view text, uint32_t style)
{
    int answer = IDOK;
    // The low four bits of a message box style select the buttons; icon and default button flags
    // lie above them. A box with buttons not listed here gets IDOK.
    switch (style & 0xF) {
    case MB_YESNOCANCEL: {
        // Yes stands here twice, so it comes up half the time, No and Cancel a quarter each.
        static const int answers[] = { IDYES, IDYES, IDNO, IDCANCEL };
        answer = answers[Below(4)];
        break;
    }
    case MB_YESNO:
        answer = Chance(60) ? IDYES : IDNO;
        break;
    case MB_OKCANCEL:
        answer = Chance(60) ? IDOK : IDCANCEL;
        break;
    default:
        break;
    }
    Note("  box \"" + ToQString(text).toStdString() + "\" -> " + std::to_string(answer));
    return answer;
}

bool RandomUseDriver::AnswerPassword(SecureWString& out)
{
    // 0 cancels, 1 gives a wrong password and 2 to 9 the right one. The right one is the same
    // throughout the run, so a note encrypted in one step can be opened in a later one.
    int pick = Below(10);
    if (pick == 0) {
        Note("  password: cancel");
        return false;
    }
    std::u16string_view password = pick == 1 ? std::u16string_view(u"wrong") : kPassword;
    Note(pick == 1 ? "  password: wrong" : "  password: right");
    out.Assign(password);
    return true;
}

// Runs on each timer tick. With a modal widget up, the first tick only counts, the second answers
// the dialog, the following ones wait, and from tick 201, about a second at 5 ms each, the widget
// is closed by force.
void RandomUseDriver::AnswerModal()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
        // The count starts over only on a tick that finds no modal widget.
        m_modalTicks = 0;
        return;
    }
    ++m_modalTicks;
    if (m_modalTicks < 2)
        return;
    auto* dialog = qobject_cast<QDialog*>(modal);
    QString name = modal->objectName();
    if (m_modalTicks > 200) {
        // Something no step knows how to answer: close it rather than hang.
        Note("  modal " + name.toStdString() + ": closed");
        if (dialog)
            dialog->reject();
        else
            modal->close();
        return;
    }
    // Each dialog gets one answer, on tick 2; a later tick must not type or click again while it
    // closes. A modal widget that is no QDialog has no answer here and waits for the forced close.
    if (m_modalTicks > 2 || !dialog)
        return;
    // A dialog with text fields gets a word in each empty one (a new folder, a pattern).
    if (name != QStringLiteral("PropertySheet")) {
        for (QLineEdit* line : modal->findChildren<QLineEdit*>()) {
            // Only empty fields are filled, so a value the dialog proposes itself is kept.
            if (line->isVisible() && line->isEnabled() && line->text().isEmpty()
                && !line->isReadOnly()) {
                // The short "w" occurs in each word from NewWord, so as a search pattern it can
                // match many notes. It is not recorded as typed, since a single letter can turn up
                // by chance in encrypted bytes.
                QString word = m_modalRandom() % 100 < 20 ? QStringLiteral("w") : ModalWord();
                Note("  typed \"" + word.toStdString() + "\"");
                line->setFocus();
                QTest::keyClicks(line, word);
            }
        }
    }
    bool ok = m_modalRandom() % 100 < 75;
    Note("  modal " + name.toStdString() + (ok ? ": OK" : ": Cancel"));
    // Buttons carry their command number as object name. If the wanted button is missing, hidden
    // or disabled, the dialog is accepted or rejected directly, so it is not left open.
    auto* button = modal->findChild<QAbstractButton*>(QString::number(ok ? IDOK : IDCANCEL));
    if (button && button->isVisible() && button->isEnabled())
        button->click();
    else if (ok)
        dialog->accept();
    else
        dialog->reject();
}

// ---- helpers ----

std::vector<QTreeWidgetItem*> RandomUseDriver::VisibleItems() const
{
    std::vector<QTreeWidgetItem*> items;
    // Frame() is not const; the cast is only for reading, and the walk changes nothing in the
    // tree.
    MemoSelectView& tree = const_cast<RandomUseDriver*>(this)->Frame().TreeView();
    std::vector<QTreeWidgetItem*> open;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        open.push_back(tree.topLevelItem(i));
    // A depth-first walk with its own stack. It takes the last item first, so the list does not
    // follow the order on screen, but the same tree gives the same list and a seed picks the same
    // items again.
    while (!open.empty()) {
        QTreeWidgetItem* item = open.back();
        open.pop_back();
        // An item without an object is left out together with its children.
        if (!MemoSelectView::ObjectOf(item))
            continue;
        items.push_back(item);
        if (item->isExpanded())
            for (int i = 0; i < item->childCount(); ++i)
                open.push_back(item->child(i));
    }
    return items;
}

// Returns null when the tree shows no items; this can happen with an empty tree, so callers have
// to allow for it.
QTreeWidgetItem* RandomUseDriver::RandomItem()
{
    std::vector<QTreeWidgetItem*> items = VisibleItems();
    if (items.empty())
        return nullptr;
    QTreeWidgetItem* item = items[size_t(Below(int(items.size())))];
    Note("  item " + Describe(item));
    return item;
}

// An item without a URI is given by its quoted label, which sets it apart from a URI in the log.
std::string RandomUseDriver::Describe(QTreeWidgetItem* item)
{
    std::u16string uri;
    if (!item || !Frame().TreeView().GetURI(item, uri))
        return item ? "\"" + item->text(0).toStdString() + "\"" : "none";
    return ToQString(uri).toStdString();
}

// Gives a line such as "  [two panes, selected none, shown none]", logged after each step so that
// a replay can be compared with it.
std::string RandomUseDriver::State()
{
    MainFrame& frame = Frame();
    const std::optional<std::u16string>& open = frame.DetailView().GetURI();
    std::string state = frame.TwoPaneMode() ? "  [two panes" : "  [one pane";
    state += ", selected " + Describe(frame.TreeView().currentItem());
    state += ", shown " + (open ? ToQString(*open).toStdString() : std::string("none"));
    if (frame.DetailView().IsModify())
        state += " (modified)";
    if (frame.Passwords().HasPassword())
        state += ", password held";
    return state + "]";
}

// With one pane the tree takes the focus only while ActivePane() is 1. Otherwise the focus stays
// where it is, and the caller's next key goes there.
void RandomUseDriver::FocusTree()
{
    if (Frame().TwoPaneMode() || Frame().ActivePane() == 1) {
        Frame().TreeView().setFocus();
        Pump();
    }
}

void RandomUseDriver::FocusDetail()
{
    // Without a visible editor the focus does not move, and the caller carries on all the same.
    MemoEditor* editor = Frame().DetailView().ActiveEditor();
    if (editor && editor->isVisible()) {
        editor->setFocus();
        Pump();
    }
}

// ---- actions ----

void RandomUseDriver::NewNote()
{
    // Here and in several other actions chance picks between the shortcut and the command, so that
    // both ways are exercised.
    if (Chance(50))
        m_hooks.key(Qt::Key_N, Qt::ControlModifier);
    else
        Frame().OnCommand(cmd::NewMemo);
    Pump();
}

void RandomUseDriver::TypeWords()
{
    FocusDetail();
    QString text;
    // Counts down to and including 0, so Below(4) gives one to four words. Some follow each other
    // without a space, as in "w7qw8q", and can still be found one by one.
    for (int i = Below(4); i >= 0; --i)
        text += NewWord() + (Chance(80) ? QStringLiteral(" ") : QString());
    m_hooks.type(text);
}

void RandomUseDriver::TypeReturn()
{
    FocusDetail();
    m_hooks.key(Qt::Key_Return, Qt::NoModifier);
}

void RandomUseDriver::Save()
{
    if (Chance(70))
        m_hooks.key(Qt::Key_S, Qt::ControlModifier);
    else
        Frame().OnCommand(cmd::Save);
}

void RandomUseDriver::ClickRandomItem()
{
    if (QTreeWidgetItem* item = RandomItem())
        m_hooks.click(item);
}

void RandomUseDriver::OpenRandomItem()
{
    QTreeWidgetItem* item = RandomItem();
    if (!item)
        return;
    if (Chance(50)) {
        m_hooks.doubleClick(item);
    } else {
        m_hooks.click(item);
        FocusTree();
        m_hooks.key(Qt::Key_Return, Qt::NoModifier);
    }
}

void RandomUseDriver::ExpandOrCollapse()
{
    QTreeWidgetItem* item = RandomItem();
    TreeViewItem* object = MemoSelectView::ObjectOf(item);
    // Notes cannot be expanded, so picking one makes this step do nothing.
    if (!object || !object->IsContainer())
        return;
    if (item->isExpanded())
        Frame().TreeView().CollapseItem(item);
    else
        Frame().TreeView().ExpandItem(item);
    Pump();
}

void RandomUseDriver::ReturnToList()
{
    FocusDetail();
    m_hooks.key(Qt::Key_Escape, Chance(20) ? Qt::ShiftModifier : Qt::NoModifier);
}

void RandomUseDriver::DeleteSelected()
{
    // If no item is visible, nothing is clicked and the key acts on whatever was selected before.
    ClickRandomItem();
    FocusTree();
    m_hooks.key(Qt::Key_Delete, Qt::NoModifier);
}

void RandomUseDriver::RenameSelected()
{
    ClickRandomItem();
    FocusTree();
    Frame().OnCommand(cmd::Rename);
    Pump();
    // If the command opened no label editor, the focus is elsewhere and the name must not be typed
    // there.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!editor || editor->objectName() != QStringLiteral("LabelEditor"))
        return;
    editor->selectAll();
    // Sometimes a name a sibling already has.
    QString name = NewWord();
    if (Chance(30)) {
        // This takes any visible item, so it may also pick the one being renamed, which gives it
        // its old name again.
        if (QTreeWidgetItem* other = RandomItem())
            name = other->text(0);
    }
    // Qt's test keyboard types ASCII only; other labels (a name that is no UTF-8) are
    // put in as a paste would.
    Note("  name \"" + name.toStdString() + "\"");
    bool ascii = std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        QTest::keyClicks(editor, name);
    else
        editor->insert(name);
    QTest::keyClick(editor, Chance(85) ? Qt::Key_Return : Qt::Key_Escape);
    Pump();
}

void RandomUseDriver::CutCopyPaste()
{
    ClickRandomItem();
    FocusTree();
    // The two arrays run in parallel and must keep the same order and length, matching Below(4).
    // Paste is in twice, so it is half the picks. Cut and paste fall in different steps, with
    // other actions possibly between them.
    static const CommandId ids[] = { cmd::Cut, cmd::Copy, cmd::Paste, cmd::Paste };
    static const char* const names[] = { "cut", "copy", "paste", "paste" };
    int pick = Below(4);
    Note(std::string("  ") + names[pick]);
    Frame().OnCommand(ids[pick]);
    Pump();
}

void RandomUseDriver::EncryptOrDecrypt()
{
    ClickRandomItem();
    FocusTree();
    bool encrypt = Chance(60);
    Note(encrypt ? "  encrypt" : "  decrypt");
    if (Chance(50))
        m_hooks.key(encrypt ? Qt::Key_E : Qt::Key_P, Qt::ControlModifier);
    else
        Frame().OnCommand(encrypt ? cmd::Encrypt : cmd::Decrypt);
    Pump();
}

void RandomUseDriver::ErasePassword()
{
    FocusTree();
    Frame().OnCommand(cmd::ErasePassword);
    Pump();
}

void RandomUseDriver::PasswordTimeOut()
{
    // Six minutes in milliseconds. The clock moves before the event is posted, so the frame
    // handles the event at the later time. Qt owns a posted event and deletes it.
    AdvanceTestClock(6 * 60 * 1000);
    QCoreApplication::postEvent(&Frame(), new QEvent(QEvent::User));
    Pump();
}

void RandomUseDriver::SwitchPanes()
{
    Frame().OnCommand(cmd::TwoPanes);
    Pump();
}

void RandomUseDriver::ToggleReadOnly()
{
    FocusDetail();
    m_hooks.key(Qt::Key_B, Qt::ControlModifier);
}

void RandomUseDriver::PasteText()
{
    QClipboard* clipboard = QApplication::clipboard();
    // Pasting with an empty clipboard is a case of its own. Otherwise the text is a new word, so
    // pasted text can be traced like typed text.
    if (Chance(25))
        clipboard->clear();
    else
        clipboard->setText(NewWord() + (Chance(50) ? QStringLiteral("\n") : QString()));
    FocusDetail();
    if (Chance(70))
        m_hooks.key(Qt::Key_V, Qt::ControlModifier);
    else
        m_hooks.key(Qt::Key_Insert, Qt::ShiftModifier);
}

void RandomUseDriver::UndoOrSelectAll()
{
    FocusDetail();
    // After a select all, a later typing step replaces the whole note.
    if (Chance(50))
        m_hooks.key(Qt::Key_Z, Qt::ControlModifier);
    else
        m_hooks.key(Qt::Key_A, Qt::ControlModifier);
}

void RandomUseDriver::NewFolder()
{
    ClickRandomItem();
    FocusTree();
    Frame().OnCommand(cmd::NewFolder);
    Pump();
}

void RandomUseDriver::FindInNote()
{
    // The focus is moved only some of the time, so the search also starts from wherever the last
    // step left it.
    if (Chance(50))
        FocusDetail();
    if (Chance(60))
        m_hooks.key(Qt::Key_F, Qt::ControlModifier);
    else
        m_hooks.key(Qt::Key_F3, Chance(50) ? Qt::ShiftModifier : Qt::NoModifier);
    Pump();
}

void RandomUseDriver::QuickFilter()
{
    ClickRandomItem();
    FocusTree();
    m_hooks.key(Qt::Key_G, Qt::ControlModifier);
    Pump();
}

void RandomUseDriver::ExpandVirtualFolders()
{
    QTreeWidgetItem* root = Frame().TreeView().VirtualRootItem();
    if (!root)
        return;
    if (root->isExpanded() && Chance(50))
        Frame().TreeView().CollapseItem(root);
    else
        Frame().TreeView().ExpandItem(root);
    Pump();
    // The root is looked at again after the events have run, since it may be collapsed or empty by
    // now, and Below needs a count above zero.
    if (root->isExpanded() && root->childCount() > 0) {
        QTreeWidgetItem* folder = root->child(Below(root->childCount()));
        if (MemoSelectView::ObjectOf(folder))
            Frame().TreeView().ExpandItem(folder);
        Pump();
    }
}

void RandomUseDriver::Bookmark()
{
    ClickRandomItem();
    if (Chance(70)) {
        Frame().OnCommand(cmd::AddBookmark);
    } else {
        Frame().OnCommand(cmd::FirstBookmark);
    }
    Pump();
}

void RandomUseDriver::Options()
{
    FocusTree();
    Frame().OnCommand(cmd::Options);
    Pump();
}

void RandomUseDriver::Restart()
{
    // Closed as the window manager would: a refused close keeps the window.
    bool closed = Frame().close();
    Pump();
    Note(closed ? "  closed" : "  close refused");
    // A refused close goes on with the same window. After a restart Run asks for Frame() again at
    // each use, so it holds no pointer to the old one.
    if (closed)
        m_hooks.restart();
}

// ---- the run ----

void RandomUseDriver::Run(int steps)
{
    // The weights are relative and add up to 91, so "type" is chosen in 14 of 91 steps. Adding,
    // removing or reordering rows changes what an existing seed replays.
    static const NamedAction actions[] = {
        { "new note", &RandomUseDriver::NewNote, 6 },
        { "type", &RandomUseDriver::TypeWords, 14 },
        { "return", &RandomUseDriver::TypeReturn, 5 },
        { "save", &RandomUseDriver::Save, 7 },
        { "click item", &RandomUseDriver::ClickRandomItem, 10 },
        { "open item", &RandomUseDriver::OpenRandomItem, 5 },
        { "expand/collapse", &RandomUseDriver::ExpandOrCollapse, 5 },
        { "return to list", &RandomUseDriver::ReturnToList, 4 },
        { "delete", &RandomUseDriver::DeleteSelected, 3 },
        { "rename", &RandomUseDriver::RenameSelected, 3 },
        { "cut/copy/paste", &RandomUseDriver::CutCopyPaste, 4 },
        { "encrypt/decrypt", &RandomUseDriver::EncryptOrDecrypt, 4 },
        { "erase password", &RandomUseDriver::ErasePassword, 1 },
        { "password time-out", &RandomUseDriver::PasswordTimeOut, 1 },
        { "switch panes", &RandomUseDriver::SwitchPanes, 2 },
        { "read-only", &RandomUseDriver::ToggleReadOnly, 1 },
        { "paste text", &RandomUseDriver::PasteText, 3 },
        { "undo/select all", &RandomUseDriver::UndoOrSelectAll, 2 },
        { "new folder", &RandomUseDriver::NewFolder, 2 },
        { "find", &RandomUseDriver::FindInNote, 2 },
        { "quick filter", &RandomUseDriver::QuickFilter, 2 },
        { "virtual folders", &RandomUseDriver::ExpandVirtualFolders, 2 },
        { "bookmark", &RandomUseDriver::Bookmark, 1 },
        { "options", &RandomUseDriver::Options, 1 },
        { "restart", &RandomUseDriver::Restart, 1 },
    };
    int total = 0;
    for (const NamedAction& a : actions)
        total += a.weight;
    Remember();
    CheckInvariants("start");
    for (int i = 0; i < steps && !m_failed; ++i) {
        // Walks along the weights: with pick 22, "new note" takes off 6 and "type" 14, and the
        // remaining 2 is below the 5 of "return". Since pick is less than the total, the loop
        // always finds a row.
        int pick = Below(total);
        const NamedAction* chosen = &actions[0];
        for (const NamedAction& a : actions) {
            if (pick < a.weight) {
                chosen = &a;
                break;
            }
            pick -= a.weight;
        }
        Note(std::to_string(m_steps) + " " + chosen->name);
        // Done before the action as well, because the action may save this text and then show
        // another note, after which the editor no longer has it.
        Remember();
        (this->*chosen->action)();
        Pump();
        Remember();
        // Raised before the check, so a failure names the number of steps done: the step logged as
        // 12 is reported as step 13.
        ++m_steps;
        Note(State());
        CheckInvariants(chosen->name);
    }
}

void RandomUseDriver::Remember()
{
    MemoEditor* editor = Frame().DetailView().ActiveEditor();
    // The set only grows: a file may hold any text the editor had at one of these points, not just
    // the latest, since changes can be discarded or undone.
    if (editor)
        m_allowedTexts.insert(editor->toPlainText().toStdString());
}

// ---- invariants ----

void RandomUseDriver::CheckInvariants(const char* action)
{
    {
        // Limited to the inner block, so that the seed and step are attached to the checks but not
        // to the replay message below.
        SCOPED_TRACE(testing::Message()
            << "seed " << m_seed << ", step " << m_steps << " (" << action << ")");
        CheckFiles();
        MemoSelectView& tree = Frame().TreeView();
        if (tree.RootItem())
            CheckTree(tree.RootItem(), "");
        else
            ADD_FAILURE() << "the tree has no root item";
        CheckDetailPane();
    }
    // True for any failure in the running test so far, including one raised during the action
    // itself. Setting m_failed ends the loop in Run.
    if (::testing::Test::HasFailure()) {
        m_failed = true;
        std::string trail;
        // Keeps the last 2000 lines: a log of 2500 starts at index 500, a shorter one is printed
        // whole.
        size_t from = m_log.size() > 2000 ? m_log.size() - 2000 : 0;
        for (size_t i = from; i < m_log.size(); ++i)
            trail += m_log[i] + "\n";
        ADD_FAILURE() << "replay: VELLU_RANDOM_SEED=" << m_seed << " the last steps:\n" << trail;
    }
}

void RandomUseDriver::CheckFiles()
{
    fs::path root(m_env.HostRoot());
    // Temporary files are looked for in the whole host directory, while the contents below are
    // checked only under the root of the notes.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_env.HostDir())) {
        std::string name = entry.path().filename().string();
        if (EndsWith(name, ".tmp"))
            ADD_FAILURE() << "temporary file left: " << entry.path();
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        std::string name = entry.path().filename().string();
        std::string bytes = ReadBytes(entry.path());
        if (EndsWith(name, ".txt")) {
            if (m_allowedTexts.count(Normalised(bytes)) == 0)
                ADD_FAILURE() << entry.path() << " holds a text nobody had: \"" << bytes << "\"";
        } else if (EndsWith(name, ".chi") || EndsWith(name, ".chs")) {
            // Searches for all words recorded so far, not just those of this note, as the file
            // does not tell which text it was made from.
            for (const std::string& word : m_words_typed)
                if (bytes.find(word) != std::string::npos)
                    ADD_FAILURE() << entry.path() << " holds \"" << word << "\" in plain text";
        }
    }
}

// The relative path is empty for the root and otherwise ends in "/", so a child's name can be
// appended directly.
void RandomUseDriver::CheckTree(QTreeWidgetItem* container, const std::string& relative)
{
    if (!container->isExpanded())
        return;
    fs::path folder = fs::path(m_env.HostRoot()) / relative;
    size_t onDisk = 0;
    std::string names;
    std::error_code error;
    // With the error code, a folder that cannot be read gives no entries instead of throwing;
    // items still shown for it then fail the comparison.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        // Every folder counts, but of the files only those with a note's ending; others are not
        // expected in the tree.
        if (entry.is_directory() || (entry.is_regular_file() && IsNoteName(name))) {
            ++onDisk;
            names += " \"" + name + "\"";
        }
    }
    std::string labels;
    for (int i = 0; i < container->childCount(); ++i)
        labels += " \"" + container->child(i)->text(0).toStdString() + "\"";
    size_t shown = 0;
    for (int i = 0; i < container->childCount(); ++i) {
        QTreeWidgetItem* child = container->child(i);
        TreeViewItem* object = MemoSelectView::ObjectOf(child);
        if (!object)
            continue;
        ++shown;
        if (object->IsContainer())
            // The folder's name on disk: bytes that are no UTF-8 are escaped in labels.
            CheckTree(child, relative + WideToHostName(FromQString(child->text(0))) + "/");
    }
    // Only the counts are compared. Labels and file names differ, "plan" for "plan.txt" for
    // instance, so both lists go into the message to show which one is missing.
    EXPECT_EQ(shown, onDisk) << "folder \"" << relative << "\": items" << labels << ", files"
                             << names;
}

void RandomUseDriver::CheckDetailPane()
{
    MainFrame& frame = Frame();
    // Taken and cleared before the early returns, so the exception covers only the note excused by
    // the check just before this one.
    std::u16string allowed = std::exchange(m_unshownEncrypted, std::u16string());
    if (!frame.TwoPaneMode())
        return;
    const std::optional<std::u16string>& open = frame.DetailView().GetURI();
    QTreeWidgetItem* selected = frame.TreeView().currentItem();
    TreeViewItem* object = MemoSelectView::ObjectOf(selected);
    // With no note open, or with a folder or nothing selected, there is no pair to compare.
    if (!open || !object || object->IsContainer())
        return;
    std::u16string uri;
    if (!frame.TreeView().GetURI(selected, uri))
        return;
    NoteURI note;
    std::u16string repository;
    // Leaves out what is not a note in the default repository, and ends here in the normal case,
    // where tree and pane have the same item.
    if (!note.Init(uri) || !note.IsLeaf() || !note.GetRepositoryName(repository)
        || repository != u"default" || note.IsSameItem(*open))
        return;
    // By design, moving onto an encrypted note without the password shows nothing new:
    // the pane keeps the note it had until the note is opened. That holds while the
    // selection stays there, also after a password was given for something else.
    if (note.IsEncrypted() && (!frame.Passwords().HasPassword() || uri == allowed)) {
        // Stored again at each check, so the note stays excused while it is selected. Once another
        // selection has been checked in between, coming back with the password held must show it.
        m_unshownEncrypted = uri;
        return;
    }
    ADD_FAILURE() << "the tree selects " << ToQString(uri).toStdString()
                  << " but the detail pane shows " << ToQString(*open).toStdString();
}
