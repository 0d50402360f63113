// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panes/MemoDetailsView.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include "messages/MessageIds.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "platform/Security.h"
#include "search/SearchEngine.h"
#include "settings/Property.h"
#include "text/CodePageText.h"
#include "text/DateFormat.h"
#include "ui/common/CommandIds.h"
#include "ui/common/QtText.h"
#include "ui/panes/MemoEditor.h"

namespace {

// Above this many characters a change of the whole text shows the busy cursor.
constexpr size_t kBusyCursorChars = 1 << 20;

// The busy cursor while the editor takes in a large text (the window cannot answer
// meanwhile: the text goes in with one call).
class BusyWhileLarge
{
public:
    // The limit itself counts as large: 1,048,576 characters already show the cursor.
    explicit BusyWhileLarge(size_t chars)
        : m_busy(chars >= kBusyCursorChars)
    {
        if (m_busy)
            QApplication::setOverrideCursor(Qt::BusyCursor);
    }
    ~BusyWhileLarge()
    {
        if (m_busy)
            QApplication::restoreOverrideCursor();
    }
    // Qt stacks override cursors, so each one set needs exactly one restore; a copy would restore
    // a second time.
    BusyWhileLarge(const BusyWhileLarge&) = delete;
    BusyWhileLarge& operator=(const BusyWhileLarge&) = delete;

private:
    bool m_busy;
};

// The editor holds line breaks as LF; the note keeps the line end it was written with
// (CR LF unless it has bare LF breaks only). One pass, straight into the editor's
// string: every CR LF becomes LF, a lone CR stays.
QString EditorText(std::u16string_view text)
{
    // Sized for the longest result, a text without CR LF, and cut to the written length at the
    // end: "a\r\nb" takes four characters here and keeps three.
    QString out(qsizetype(text.size()), Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    const char16_t* from = text.data();
    const char16_t* end = from + text.size();
    char16_t* start = to;
    while (from != end) {
        char16_t c = *from++;
        // `from` is already past `c`, so the end check keeps a CR that closes the text from
        // reading beyond it. Only the CR is dropped; its LF is copied on the next pass.
        if (c == u'\r' && from != end && *from == u'\n')
            continue;
        *to++ = c;
    }
    out.truncate(qsizetype(to - start));
    return out;
}

// Overwrites the characters in place before the string frees them. data() detaches a shared
// string, so the caller must hold the only reference for its own characters to be wiped.
void WipeText(QString& text)
{
    if (!text.isEmpty())
        SecureZero(text.data(), size_t(text.size()) * sizeof(QChar));
}

// `text` may point into `owner`, so it is converted before the owner is cleared and must not be
// read after that.
void SetEditorText(MemoEditor* editor, std::u16string_view text, SecureWString* owner)
{
    BusyWhileLarge busy(text.size());
    QString qtext = EditorText(text);
    if (owner)
        owner->Clear();
    editor->setPlainText(qtext);
    WipeText(qtext);
    editor->document()->setModified(false);
}

} // namespace

// The settings are kept by reference and must outlive the view; the callback is owned.
MemoDetailsView::MemoDetailsView(
    std::unique_ptr<MemoDetailsViewCallback> callback, const Property& settings)
    : m_callback(std::move(callback))
    , m_settings(settings)
{ }

MemoDetailsView::~MemoDetailsView() = default;

// Must run before the methods that use the active editor without a check, such as Show, SetFocus,
// SetMemo and GetMemo.
bool MemoDetailsView::Create(QWidget* parent, const QFont* font)
{
    m_wrap = new MemoEditor(*this, kWrapEditorId, true, parent);
    m_noWrap = new MemoEditor(*this, kNoWrapEditorId, false, parent);
    m_wrap->hide();
    m_noWrap->hide();
    m_active = m_wrap;
    for (MemoEditor* editor : { m_wrap, m_noWrap }) {
        // The inactive editor changes too, when SwitchWrap fills the next one and clears the old
        // one; the check against m_active keeps those changes from reaching the frame.
        connect(editor->document(), &QTextDocument::contentsChanged, this, [this, editor] {
            if (editor == m_active)
                NotifyModifyStatus();
        });
        connect(editor->document(), &QTextDocument::modificationChanged, this, [this, editor] {
            if (editor == m_active)
                NotifyModifyStatus();
        });
    }
    // The font goes first because the tab width is measured from it. SetFont doesn't measure
    // again, so a later font change needs SetTabStops after it.
    SetFont(font);
    SetTabStops();
    return true;
}

void MemoDetailsView::SetTabStops()
{
    uint32_t tabstop = m_settings.tabstop;
    for (MemoEditor* editor : { m_wrap, m_noWrap }) {
        if (!editor)
            continue;
        double average = QFontMetricsF(editor->font()).averageCharWidth();
        // A setting of 0 counts as 8 columns: with an average width of 7.5 the stop lies at 60.
        // The distance never falls below 1.
        editor->setTabStopDistance(std::max(1.0, average * double(tabstop ? tabstop : 8)));
    }
}

// Carries the text and the modified flag to the other editor. That editor is filled before it
// becomes active and the old one is cleared after it stops being so, which keeps both silent; the
// frame hears of the switch once, at the end.
bool MemoDetailsView::SwitchWrap()
{
    MemoEditor* old = m_active;
    MemoEditor* next = old == m_wrap ? m_noWrap : m_wrap;
    bool modified = old->document()->isModified();
    BusyWhileLarge busy(size_t(old->document()->characterCount()));
    QString text = old->toPlainText();
    next->setPlainText(text);
    WipeText(text);
    next->document()->setModified(modified);
    m_active = next;
    // The other editor keeps no copy of the note.
    old->clear();
    if (m_visible) {
        old->hide();
        next->show();
    }
    NotifyModifyStatus();
    return true;
}

// Stores the mode and refuses drops; Cut and Paste check the flag themselves. The frame is told on
// every call, even when the mode stays the same.
void MemoDetailsView::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    for (MemoEditor* editor : { m_wrap, m_noWrap })
        if (editor)
            editor->setAcceptDrops(!readOnly);
    m_callback->OnReadOnlyChanged(*this);
}

void MemoDetailsView::NotifyModifyStatus()
{
    m_callback->OnModifyChanged(*this);
}

void MemoDetailsView::NotifyUserInput()
{
    m_callback->SetSearchRestart(true);
}

void MemoDetailsView::Show(bool show)
{
    if (show) {
        m_active->show();
        (m_active == m_wrap ? m_noWrap : m_wrap)->hide();
    } else {
        m_active->hide();
    }
    // SwitchWrap reads this to decide whether to swap the widgets on screen or only the active
    // pointer.
    m_visible = show;
}

void MemoDetailsView::SetFocus()
{
    m_active->setFocus(Qt::OtherFocusReason);
}

// A null font puts the editors back on the default font.
void MemoDetailsView::SetFont(const QFont* font)
{
    for (MemoEditor* editor : { m_wrap, m_noWrap }) {
        if (!editor)
            continue;
        if (font)
            editor->setFont(*font);
        else
            editor->setFont(QFont());
    }
}

// Both editors get the same place, so SwitchWrap needs no layout; negative sizes become 0.
void MemoDetailsView::Move(int x, int y, int width, int height)
{
    for (MemoEditor* editor : { m_wrap, m_noWrap })
        editor->setGeometry(x, y, std::max(0, width), std::max(0, height));
}

bool MemoDetailsView::OnCommand(int commandId)
{
    switch (commandId) {
    case cmd::Action:
        // Without a poster nothing is sent, yet the command still counts as handled.
        if (m_postCommand)
            m_postCommand(cmd::ReturnToList);
        return true;
    case cmd::Copy:
        Copy();
        return true;
    case cmd::Paste:
        Paste();
        return true;
    case cmd::Cut:
        Cut();
        return true;
    case cmd::InsertDate1:
        InsertDate(true);
        return true;
    case cmd::InsertDate2:
        InsertDate(false);
        return true;
    case cmd::Undo:
        Undo();
        return true;
    case cmd::ToggleReadOnly:
        SetReadOnly(!IsReadOnly());
        return false;
    default:
        return false;
    }
}

bool MemoDetailsView::OnHotKey(int hotKeyId)
{
    // Both ends of the range belong to it; each of these keys leads back to the list.
    if (hotKeyId < kFirstAppButton || hotKeyId > kLastAppButton)
        return false;
    if (m_postCommand)
        m_postCommand(cmd::ReturnToList);
    return true;
}

void MemoDetailsView::OnGetFocus()
{
    m_callback->OnGetFocus(*this);
}

void MemoDetailsView::SetMemo(std::u16string_view text, int caret, bool readOnly)
{
    ShowMemo(text, nullptr, caret, readOnly);
}

void MemoDetailsView::SetMemo(SecureWString&& text, int caret, bool readOnly)
{
    // Moved into a local so that ShowMemo can clear it early; the view passed along is valid only
    // until then.
    SecureWString owned = std::move(text);
    ShowMemo(owned.View(), &owned, caret, readOnly);
}

void MemoDetailsView::ShowMemo(
    std::u16string_view text, SecureWString* owner, int caret, bool readOnly)
{
    SetReadOnly(readOnly);
    m_initialCaret = caret;
    // Must be settled before the text goes to the editor, which may release it. "a\nb" gives LF;
    // "a\r\nb\nc" and a text without breaks give CR LF. GetMemo writes this one line end for every
    // break, so mixed breaks come back as CR LF.
    m_lineEnd = (text.find(u'\n') != std::u16string_view::npos
                    && text.find(u"\r\n") == std::u16string_view::npos)
        ? u"\n"
        : u"\r\n";
    SetEditorText(m_active, text, owner); // `text` is gone now when it had an owner
    if (m_settings.keepCaret) {
        SetCaretPos(caret);
        // Scrolling waits for the event loop, after the new text and caret are in place. The
        // editor is captured because m_active may change by then, and as the timer's context it
        // cancels the call if it is destroyed first.
        QTimer::singleShot(0, m_active, [editor = m_active] { editor->ensureCursorVisible(); });
    }
    NotifyModifyStatus();
}

void MemoDetailsView::ReloadMemo(std::u16string_view text, bool readOnly)
{
    MemoEditor* editor = m_active;
    // Caret and scroll position are read before the replacement, which moves both.
    int caret = editor->textCursor().position();
    int scroll = editor->verticalScrollBar()->value();
    m_lineEnd = (text.find(u'\n') != std::u16string_view::npos
                    && text.find(u"\r\n") == std::u16string_view::npos)
        ? u"\n"
        : u"\r\n";
    BusyWhileLarge busy(text.size());
    QString qtext = EditorText(text);
    SetReadOnly(readOnly);
    // Replacing through a cursor in one edit block keeps the undo history, which setPlainText
    // would drop; removal and insertion become a single step.
    QTextCursor cursor(editor->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(qtext);
    cursor.endEditBlock();
    WipeText(qtext);
    QTextCursor place = editor->textCursor();
    // characterCount includes the closing paragraph mark, so the last valid position is one less:
    // "abc" counts 4 and ends at 3. A caret beyond a shorter text lands there.
    place.setPosition(std::min(caret, editor->document()->characterCount() - 1));
    editor->setTextCursor(place);
    // Set after the caret, since placing the caret may scroll the editor.
    editor->verticalScrollBar()->setValue(scroll);
    editor->document()->setModified(false);
    NotifyModifyStatus();
}

SecureWString MemoDetailsView::GetMemo() const
{
    QString text = m_active->toPlainText();
    SecureWString out;
    // Each break grows by at most one character and there are fewer breaks than blocks, so this is
    // always enough: "a\nb" reserves 5 and needs 4 with CR LF.
    out.Reserve(size_t(text.size()) + size_t(m_active->document()->blockCount()));
    const char16_t* data = reinterpret_cast<const char16_t*>(text.utf16());
    size_t start = 0;
    for (size_t i = 0; i < size_t(text.size()); ++i) {
        if (data[i] == u'\n') {
            out.Append(std::u16string_view(data + start, i - start));
            out.Append(m_lineEnd);
            start = i + 1;
        }
    }
    // The rest after the last break gets no line end, so a note without a final break stays that
    // way.
    out.Append(std::u16string_view(data + start, size_t(text.size()) - start));
    WipeText(text);
    return out;
}

bool MemoDetailsView::IsModify() const
{
    // Before Create there is no active editor, and the note counts as unmodified.
    return m_active && m_active->document()->isModified();
}

void MemoDetailsView::ResetModify()
{
    m_active->document()->setModified(false);
}

// Character offsets count a line break as the note has it (CR LF as two characters).
int MemoDetailsView::GetCaretPos() const
{
    QTextCursor cursor = m_active->textCursor();
    // With a selection the caret counts as its start, which FindInNote relies on to go on from the
    // last match.
    int position = cursor.selectionStart();
    QTextBlock block = m_active->document()->findBlock(position);
    // Each block before the caret adds one character for CR LF and none for LF: position 5 in the
    // third block is 7 or 5.
    return position + block.blockNumber() * int(m_lineEnd.size() - 1);
}

// The reverse of GetCaretPos: walks the blocks, taking each line and its break off the offset. In
// "ab\r\ncd" offset 5 loses 4 for the first line, leaving 1 in the second, which is editor
// position 4, before the "d".
int MemoDetailsView::EditorPosition(int noteChars) const
{
    const QTextDocument* document = m_active->document();
    int breakChars = int(m_lineEnd.size());
    int position = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        int length = block.length() - 1;
        if (noteChars <= length)
            return position + noteChars;
        noteChars -= length + breakChars;
        position += length + 1;
        // The offset fell between CR and LF; the start of the next line stands in for it.
        if (noteChars < 0)
            return position;
    }
    // An offset beyond the text ends at the last position.
    return document->characterCount() - 1;
}

void MemoDetailsView::SetCaretPos(int noteChars)
{
    QTextCursor cursor = m_active->textCursor();
    cursor.setPosition(EditorPosition(std::max(0, noteChars)));
    m_active->setTextCursor(cursor);
}

void MemoDetailsView::SelectAll()
{
    m_active->setFocus(Qt::OtherFocusReason);
    m_active->selectAll();
}

void MemoDetailsView::InsertDate(bool first)
{
    const Property& property = m_settings;
    std::optional<std::u16string> folder = m_callback->GetCurrentFolderPath();
    std::u16string result;
    std::optional<std::u16string_view> folderView;
    // Only a view of `folder`, which must live until the format is expanded.
    if (folder)
        folderView = *folder;
    if (!ExpandDateFormat(
            first ? property.dateFormat1 : property.dateFormat2, folderView, result)) {
        ShowMessageBox(nullptr, MessageView(kMsgGetDateFormatFailed), u"ERROR", MB_ICONERROR);
        return;
    }
    QString text = ToQString(result);
    // The editor holds breaks as LF, so a format with CR LF must not bring its CR in.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_active->insertPlainText(text);
}

void MemoDetailsView::Clear()
{
    SetMemo(u"", 0, false);
    // Dropped after the text, so the callbacks SetMemo sets off still see the old URI.
    m_uri.reset();
}

bool MemoDetailsView::FindInNote(bool restart, bool forward, bool report)
{
    SearchEngine* engine = m_callback->GetSearchEngine();
    if (!engine)
        return false;
    // Searched with the note's own line ends, so match offsets count CR LF as two, just as
    // EditorPosition expects.
    SecureWString text = GetMemo();
    SecureAString bytes;
    if (!ToCodePageString(text.View(), bytes))
        return false;
    int32_t start = 0;
    bool skip = false;
    if (!restart) {
        // The caret is a character offset, but the engine wants bytes, so the code page bytes
        // before it are counted. After a find the caret is the start of that match, hence the
        // skip.
        int caret = std::min<int>(GetCaretPos(), int(text.Length()));
        start = int32_t(CountCodePageBytes(text.Data(), size_t(caret)));
        skip = true;
    }
    bool found = forward ? engine->SearchForward(bytes.CStr(), start, skip)
                         : engine->SearchBackward(bytes.CStr(), start, skip);
    if (found) {
        int matchStart = engine->MatchStart();
        int matchEnd = engine->MatchEnd();
        int charStart = int(CountWideChars(bytes.CStr(), size_t(matchStart)));
        int charLength
            = int(CountWideChars(bytes.CStr() + matchStart, size_t(matchEnd - matchStart)));
        QTextCursor cursor = m_active->textCursor();
        // Both ends are mapped on their own, because a match that spans a line break is shorter in
        // the editor than in the note.
        int from = EditorPosition(charStart);
        int to = EditorPosition(charStart + charLength);
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        m_active->setTextCursor(cursor);
        m_active->ensureCursorVisible();
    } else if (report) {
        ShowMessageBox(nullptr, MessageView(kMsgStringNotFound), u"Vellu", MB_ICONINFORMATION);
    }
    return found;
}

void MemoDetailsView::Cut()
{
    if (!m_readOnly)
        m_active->cut();
    NotifyModifyStatus();
}

void MemoDetailsView::Copy()
{
    m_active->copy();
}

void MemoDetailsView::Paste()
{
    // The frame is told only when the paste reports success, unlike Cut, which notifies in
    // read-only mode too.
    if (!m_readOnly && m_active->PasteClipboard())
        NotifyModifyStatus();
}

void MemoDetailsView::Undo()
{
    m_active->undo();
    NotifyModifyStatus();
}
