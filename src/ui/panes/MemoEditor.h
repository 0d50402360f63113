// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One editor of the detail pane: a plain-text editor whose input is filtered by the view
// while the note is read-only, and which reports focus, clicks and typing to the view.
#include <QPlainTextEdit>

#include <functional>

class MemoDetailsView;
class QMenu;
class QPainter;
class QTextBlock;

class MemoEditor : public QPlainTextEdit
{
    Q_OBJECT

public:
    MemoEditor(MemoDetailsView& view, int id, bool wrap, QWidget* parent);

    // Inserts the clipboard's text at the cursor; false when there is none or the note is
    // read-only.
    bool PasteClipboard();
    // Entries put at the top of the context menu for the point clicked (spelling).
    void SetMenuExtension(std::function<void(QMenu& menu, const QPoint& at)> extend)
    {
        m_extendMenu = std::move(extend);
    }
    // Paints under the text of each line in view, before the editor draws the line
    // (spelling marks); `origin` is where the editor draws the line's layout.
    using Underlay = std::function<void(QPainter&, const QTextBlock&, const QPointF& origin)>;
    void SetUnderlay(Underlay paint) { m_underlay = std::move(paint); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool InsertPasted(const QString& text);

    MemoDetailsView& m_view;
    std::function<void(QMenu&, const QPoint&)> m_extendMenu;
    Underlay m_underlay;
};
