// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Links in the editor: shown underlined in the palette's link colour, opened by
// Ctrl+click or Ctrl+Enter on one (a plain click keeps editing). A note link opens the
// note in the tree; any other goes to the desktop (xdg-open through QDesktopServices).
#include <QObject>

#include <functional>
#include <string>

class NoteHighlighter;
class QPlainTextEdit;
class QTextCursor;
class QUrl;

class LinkOpener : public QObject
{
    Q_OBJECT

public:
    struct Ports
    {
        // Hands an address to the desktop; false when nothing could open it.
        std::function<bool(const QUrl& url)> openExternal;
        // Opens a note (or folder) of the tree by its "vellu://default/..." address;
        // false when there is no such note.
        std::function<bool(const std::u16string& uri)> openNote;
        // A link that could not be opened (its text).
        std::function<void(const QString& link)> failed;
    };

    // Watches `editor` (and its viewport) and gives it a NoteHighlighter.
    LinkOpener(QPlainTextEdit& editor, Ports ports);

    [[nodiscard]] NoteHighlighter& Highlighter() const { return *m_highlighter; }

    // Opens the link at the cursor's position; false when there is none there.
    bool OpenLinkAt(const QTextCursor& cursor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit& m_editor;
    // Kept apart: the filter also sees events while the editor is being destroyed, when
    // it must not be asked for anything.
    QObject* m_viewport;
    Ports m_ports;
    NoteHighlighter* m_highlighter;
};
