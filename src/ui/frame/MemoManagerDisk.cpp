// SPDX-License-Identifier: GPL-3.0-or-later
// The memo manager's side of notes that other programs touch: it remembers what the
// open note's file looked like when it was loaded or saved, watches the file, lets an
// unmodified note follow the disk and asks before a modified one is written over.
#include "ui/frame/MemoManager.h"

#include <QFileSystemWatcher>
#include <QTimer>

#include "messages/MessageIds.h"
#include "platform/DevicePath.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "settings/Property.h"
#include "store/MemoNote.h"
#include "store/NoteURI.h"
#include "store/StorePath.h"
#include "text/CodePageText.h"
#include "ui/common/QtText.h"
#include "ui/frame/FrameInterfaces.h"
#include "ui/frame/PasswordAdapter.h"
#include "ui/panes/MemoDetailsView.h"

namespace {

// Long enough to see a sync tool's write and rename as one change.
constexpr int kFollowDelayMs = 150;

std::u16string RelativePathOf(std::u16string_view uri)
{
    std::unique_ptr<MemoNote> note = MemoNoteFromURI(uri);
    return note ? note->GetMemoPath() : std::u16string();
}

} // namespace

void MemoManager::RememberDiskState(const std::optional<NoteFileState>& state)
{
    m_loaded.reset();
    m_askedAbout.reset();
    const std::optional<std::u16string>& uri = m_detailView->GetURI();
    std::unique_ptr<MemoNote> note = uri ? MemoNoteFromURI(*uri) : nullptr;
    if (!note || !state || !state->exists)
        return;
    m_loaded = state;

    if (!m_watcher) {
        m_watcher = std::make_unique<QFileSystemWatcher>();
        m_followTimer = std::make_unique<QTimer>();
        m_followTimer->setSingleShot(true);
        m_followTimer->setInterval(kFollowDelayMs);
        QObject::connect(m_followTimer.get(), &QTimer::timeout, m_followTimer.get(), [this] {
            if (!FollowDisk(false))
                m_notes->ShowSaveFailed(false);
        });
        auto later = [this] { m_followTimer->start(); };
        QObject::connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, m_watcher.get(), later);
        QObject::connect(
            m_watcher.get(), &QFileSystemWatcher::directoryChanged, m_watcher.get(), later);
    }
    // The folder too: a file replaced by a rename is no longer the watched one.
    QStringList paths = m_watcher->files() + m_watcher->directories();
    if (!paths.isEmpty())
        m_watcher->removePaths(paths);
    std::string host = ToHostPath(note->GetFullPath());
    m_watcher->addPath(QString::fromStdString(host));
    m_watcher->addPath(QString::fromStdString(host.substr(0, host.find_last_of('/') + 1)));
}

void MemoManager::RememberSavedState(std::string_view written)
{
    const std::optional<std::u16string>& uri = m_detailView->GetURI();
    std::unique_ptr<MemoNote> note = uri ? MemoNoteFromURI(*uri) : nullptr;
    NoteFileState state;
    SecureAString bytes = note ? note->ReadMemoBodyA(m_passwordManager, state) : SecureAString();
    if (bytes.IsNull()) {
        RememberDiskState(std::nullopt);
        return;
    }
    if (bytes.View() != written) {
        // Another program wrote the file right after this save: its text is no state of
        // ours, so the next save asks first.
        state.identity = FileIdentity {};
        state.hash = ~state.hash;
    }
    bytes.Clear();
    RememberDiskState(state);
}

void MemoManager::ForgetDiskState()
{
    m_lossless = true;
    m_loaded.reset();
    m_askedAbout.reset();
    if (m_watcher) {
        QStringList paths = m_watcher->files() + m_watcher->directories();
        if (!paths.isEmpty())
            m_watcher->removePaths(paths);
    }
}

std::optional<DiskCheck> MemoManager::CheckDisk() const
{
    const std::optional<std::u16string>& uri = m_detailView->GetURI();
    if (!uri || !m_loaded)
        return std::nullopt;
    std::u16string relative = RelativePathOf(*uri);
    if (relative.empty())
        return std::nullopt;
    return CheckNoteFile(RootFolder(), relative, *m_loaded);
}

int MemoManager::AskAboutDiskChange(const DiskCheck& check) const
{
    QString name = ToQString(LastPart(RelativePathOf(*m_detailView->GetURI())));
    QString text;
    uint32_t buttons = MB_KEEPOVERWRITERELOAD;
    switch (check.change) {
    case DiskChange::Vanished:
        text = FormatMessageText(kMsgDiskVanished, name);
        buttons = MB_KEEPBOTHCANCEL;
        break;
    case DiskChange::Replaced:
        text = FormatMessageText(kMsgDiskReplaced, name, ToQString(LastPart(check.twinPath)));
        break;
    default:
        text = FormatMessageText(kMsgDiskChanged, name);
        break;
    }
    return ShowMessageBox(ToOwner(Owner()), FromQString(text), u"Vellu", buttons | MB_ICONWARNING);
}

bool MemoManager::ReloadFromDisk(const DiskCheck& check)
{
    std::u16string uri = *m_detailView->GetURI();
    if (check.change == DiskChange::Replaced) {
        std::unique_ptr<MemoNote> twin;
        if (!MemoNoteFromPath(check.twinPath, twin) || !twin)
            return false;
        uri = twin->GetURI();
    }
    std::unique_ptr<MemoNote> note = MemoNoteFromURI(uri);
    if (!note)
        return false;
    SecureWString text;
    NoteFileState state;
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        SecureAString bytes = note->ReadMemoBodyA(m_passwordManager, state);
        if (!bytes.IsNull() && ToWideString(bytes.View(), text))
            break;
        if (GetLastError() != ERROR_INVALID_PASSWORD)
            return false;
    }
    bool readOnly = m_settings.openReadOnly != 0
        || (GetFileAttributes(note->GetFullPath()) & FILE_ATTRIBUTE_READONLY) != 0;
    m_detailView->ReloadMemo(text.View(), readOnly);
    text.Clear();
    m_detailView->SetURI(uri);
    m_indicators->SetModified(false);
    RememberDiskState(state);
    return true;
}

bool MemoManager::FollowDisk(bool activated)
{
    // Never a second question over an open dialog; the next focus change asks.
    if (IsModalUiActive())
        return true;
    std::optional<DiskCheck> check = CheckDisk();
    if (!check || check->change == DiskChange::None)
        return true;

    if (!m_detailView->IsModify() || m_detailView->IsReadOnly()) {
        switch (check->change) {
        case DiskChange::Changed:
            (void)ReloadFromDisk(*check);
            return true;
        case DiskChange::Replaced: {
            // Encrypted elsewhere: the pane follows only when the password is held, so
            // nothing is asked in the middle of other work; else it is emptied, as the
            // text it shows is no longer a note of its own.
            std::unique_ptr<MemoNote> note;
            bool encrypted = MemoNoteFromPath(check->twinPath, note) && note && note->IsEncrypted();
            if (!encrypted || HasPassword(*m_passwordManager))
                (void)ReloadFromDisk(*check);
            else
                ClearMemo();
            return true;
        }
        default:
            // Deleted elsewhere: the text stays on the screen; a save asks first.
            return true;
        }
    }

    if (!activated || (m_askedAbout && *m_askedAbout == check->now))
        return true;
    m_askedAbout = check->now;
    int choice = AskAboutDiskChange(*check);
    if (choice == IDRELOAD)
        return ReloadFromDisk(*check);
    if (choice != IDKEEPBOTH && choice != IDOVERWRITE)
        return true;
    m_presetDiskAnswer = choice;
    bool saved = SaveIfModified(nullptr, false);
    m_presetDiskAnswer = 0;
    return saved;
}
