// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Printing the note in the editor: the text as the editor holds it (an encrypted note
// prints only while it is open and decrypted, never from its file), in the editor's
// font, with the note's headline as the document's name.
#include <QString>

class QFont;
class QPrinter;
class QWidget;

// Lays the text out on the printer's pages (long lines wrap) and prints it.
void PrintNoteText(QPrinter& printer, const QString& text, const QFont& font);

// Asks through the desktop's print dialog (which also prints to a PDF file); true when
// the note was printed, false when the dialog was cancelled.
bool PrintNoteWithDialog(
    QWidget* owner, const QString& text, const QFont& font, const QString& headline);
