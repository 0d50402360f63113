// SPDX-License-Identifier: GPL-3.0-or-later
// Printing the open note through the print dialog, to a PDF file read back as text.
#include "FrameFixture.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "ui/common/CommandIds.h"
#include "ui/panes/NotePrinter.h"

namespace {

// The text pdftotext reads out of a PDF file (empty when it cannot).
std::string PdfText(const QString& path)
{
    QProcess process;
    process.start(
        QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput().toStdString();
}

class NotePrintTest : public FrameFixture
{
protected:
    // Answers the next print dialog as a person printing to a PDF file: `docName` gets the
    // document's name the dialog was given.
    void PrintToFileWhenAsked(const QString& pdf, QString* docName)
    {
        auto* timer = new QTimer(&Frame());
        QObject::connect(timer, &QTimer::timeout, timer, [timer, pdf, docName] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer->stop();
            timer->deleteLater();
            *docName = dialog->printer()->docName();
            if (auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("filename")))
                field->setText(pdf);
            dialog->accept();
        });
        timer->start(20);
    }
    QTemporaryDir m_dir;
};

TEST_F(NotePrintTest, CtrlShiftP_PrintsTheEditorsTextToAPdfNamedByTheHeadline)
{
    env.WriteHostFile("shop.txt", "Shopping list\r\nmilk and honey\r\n");
    StartFrame();
    ClickItem(Item("shop"));
    ASSERT_EQ(EditorText(), QStringLiteral("Shopping list\nmilk and honey\n"));
    Editor().setFocus();
    QString pdf = m_dir.filePath(QStringLiteral("out.pdf"));
    QString shown;
    PrintToFileWhenAsked(pdf, &shown);
    Key(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shown, QStringLiteral("Shopping list"));
    std::string text = PdfText(pdf);
    EXPECT_NE(text.find("Shopping list"), std::string::npos) << text;
    EXPECT_NE(text.find("milk and honey"), std::string::npos) << text;
}

TEST_F(NotePrintTest, EncryptedNote_PrintsTheDecryptedTextOfTheWindow)
{
    env.WriteHostFile("shop.txt", "Shopping list\r\nmilk and honey\r\n");
    StartFrame();
    ClickItem(Item("shop"));
    Tree().setFocus();
    Pump();
    prompt.Answer(u"pw");
    Frame().OnCommand(cmd::Encrypt);
    Pump();
    // The encrypted note is named by its headline.
    ASSERT_EQ(env.ListHost(), std::vector<std::string> { "Shopping list.chi" });
    DoubleClickItem(Item("Shopping list"));
    ASSERT_EQ(EditorText(), QStringLiteral("Shopping list\nmilk and honey\n"));
    ASSERT_EQ(env.ReadHostFile("Shopping list.chi").find("milk"), std::string::npos);
    QString pdf = m_dir.filePath(QStringLiteral("secret.pdf"));
    QString shown;
    PrintToFileWhenAsked(pdf, &shown);
    Frame().OnCommand(cmd::Print);
    Pump();
    EXPECT_NE(PdfText(pdf).find("milk and honey"), std::string::npos);
}

} // namespace
