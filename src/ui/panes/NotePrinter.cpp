// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panes/NotePrinter.h"

#include <QFont>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QTextOption>

// Prints text through a temporary QTextDocument; the dialog function passes on the same QPrinter
// the user has just set up, so the choices made there apply to the output.
void PrintNoteText(QPrinter& printer, const QString& text, const QFont& font)
{
    QTextDocument document;
    document.setDefaultFont(font);
    QTextOption option = document.defaultTextOption();
    // A word wider than the page is broken inside instead of running off the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setPlainText(text);
    document.print(&printer);
}

bool PrintNoteWithDialog(
    QWidget* owner, const QString& text, const QFont& font, const QString& headline)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(headline);
    QPrintDialog dialog(&printer, owner);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    PrintNoteText(printer, text, font);
    return true;
}
