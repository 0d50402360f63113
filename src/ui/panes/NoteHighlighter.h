// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor's links: underlined, in the palette's link colour, on every line. (The
// spelling marks are painted by SpellMarks, which changes no format.)
#include <QSyntaxHighlighter>

class QPlainTextEdit;

class NoteHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit NoteHighlighter(QPlainTextEdit& editor);

protected:
    void highlightBlock(const QString& text) override;

private:
    QPlainTextEdit& m_editor;
};
