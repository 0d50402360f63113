// SPDX-License-Identifier: GPL-3.0-or-later
// The frame's part in going back and forth, File > Recent and printing.
#include "ui/frame/MainFrame.h"

#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

#include "messages/MessageIds.h"
#include "platform/DevicePath.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "settings/Property.h"
#include "settings/RecentNotes.h"
#include "store/NoteFileNaming.h"
#include "store/NoteURI.h"
#include "store/Repository.h"
#include "ui/common/KeyboardOrder.h"
#include "ui/common/QtText.h"
#include "ui/frame/CommandBarManager.h"
#include "ui/frame/NoteNavigation.h"
#include "ui/panes/LinkOpener.h"
#include "ui/panes/MemoDetailsView.h"
#include "ui/panes/MemoEditor.h"
#include "ui/panes/MemoSelectView.h"
#include "ui/panes/NotePrinter.h"
#include "ui/panes/Spelling.h"

// Joins the note history, the Print item, link opening and spelling to the frame through callbacks
// that capture it. CreateNavigation takes menus from m_bars and editors from m_detailView, so both
// must exist before it runs. NoteOpened then feeds the URI of the note in the pane to the history;
// going back calls the show callback, which opens notes through the tree's ShowItemByURI, the same
// route a link to a note takes. OnPrint works on the active editor's text, unsaved edits included.
void MainFrame::CreateNavigation()
{
    QMenu* fileMenu = m_bars->MenuBar()->findChild<QMenu*>(QStringLiteral("Menu0"));
    QAction* before = m_bars->MenuAction(cmd::About);
    NoteNavigation::Host host;
    host.show = [this](std::u16string_view uri) { m_treeView->ShowItemByURI(uri, true, true); };
    host.label = [this](std::u16string_view text) {
        NoteURI uri;
        std::u16string headline;
        // The label is the note's headline. If that cannot be read, it is the base name, and for a
        // URI without one the URI text itself, so an entry for a deleted note still has a name.
        if (uri.Init(text) && m_store.GetHeadline(uri, headline))
            return ToQString(headline);
        std::u16string name;
        return ToQString(uri.GetBaseName(name) ? name : std::u16string(text));
    };
    m_navigation = std::make_unique<NoteNavigation>(this, fileMenu, before, std::move(host));
    m_navigation->SetRoot(m_settings.rootFolder);
    if (fileMenu) {
        auto* print = new QAction(fileMenu);
        SetMenuItemText(*print, MessageText(kMsgPrint));
        print->setObjectName(QString::number(cmd::Print));
        connect(print, &QAction::triggered, this, [this] { OnCommand(cmd::Print); });
        // Both go in front of the About item, in this order: Print, then the separator, then
        // About.
        fileMenu->insertAction(before, print);
        fileMenu->insertSeparator(before);
    }

    m_openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    LinkOpener::Ports ports;
    // m_openUrl is looked up at each click, not copied, so replacing the member later changes
    // where links go. An empty one makes the opening fail.
    ports.openExternal = [this](const QUrl& url) { return m_openUrl && m_openUrl(url); };
    // The URI must not be empty, since its last character is read. One ending in '/' is taken as a
    // folder and skips the test for the note's file.
    ports.openNote = [this](const std::u16string& uri) {
        // A gone note is said; a switch the user refused at the save question is not.
        if (uri.back() != u'/' && !NoteFileExists(uri))
            return false;
        m_treeView->ShowItemByURI(uri, true, true);
        return true;
    };
    ports.failed = [this](const QString& link) {
        ShowMessageBox(ToOwner(this), FromQString(FormatMessageText(kMsgCantOpenLink, link)),
            u"Vellu", MB_OK | MB_ICONWARNING);
    };
    m_spelling = std::make_unique<Spelling>(m_settings, DefaultDictionaryFolders(),
        ToHostPath(ProgramFolder() + u"SpellWords.txt"), SystemLocale());
    m_spelling->AddMenu(m_bars->MenuBar()->findChild<QMenu*>(QStringLiteral("Menu4")),
        m_bars->MenuAction(cmd::Options));
    // Both editors are fitted out, as the user can switch wrapping at any time and links and
    // spelling must work in either.
    for (MemoEditor* editor : { m_detailView->WrapEditor(), m_detailView->NoWrapEditor() }) {
        if (!editor)
            continue;
        new LinkOpener(*editor, ports);
        m_spelling->Attach(*m_detailView, *editor);
    }
}

void MainFrame::NoteOpened()
{
    const std::optional<std::u16string>& uri = m_detailView->GetURI();
    // A note that could not be opened leaves the pane without a URI, so it does not enter the
    // history.
    if (m_navigation && uri)
        m_navigation->Opened(*uri);
}

void MainFrame::OnPrint()
{
    MemoEditor* editor = m_detailView->ActiveEditor();
    if (!editor)
        return;
    QString text = editor->toPlainText();
    std::u16string headline;
    // Text that yields no headline is printed under the program's name.
    if (!GetHeadlineFromText(FromQString(text), headline) || headline.empty())
        headline = u"Vellu";
    PrintNoteWithDialog(this, text, editor->font(), ToQString(headline));
}
