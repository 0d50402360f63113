// SPDX-License-Identifier: GPL-3.0-or-later
#include "SearchUiFixture.h"

#include <QTextCursor>

#include "crypt/CryptManager.h"
#include "ui/common/QtText.h"
#include "ui/search/SearchUi.h"
#include "vfolder/VFManager.h"

// Sets up the main window with the search extension and gives the search tests helpers to select
// panes, read the editor, access the stored history and inspect virtual folders. StartSearchFrame
// has to run first, as the pane, editor and tree helpers work on the running frame. Helpers that
// act on the window pump events before they check or read the result.
void SearchUiFixture::StartSearchFrame(const std::function<void(Property&)>& configure)
{
    StartFrame(configure);
    FrameExtensions extensions;
    InstallSearchUi(extensions);
    Frame().SetExtensions(std::move(extensions));
}

// A failed assert returns from this helper alone, so the calling test continues. An empty path is
// used for the root.
void SearchUiFixture::SelectInTree(const QString& path)
{
    QTreeWidgetItem* item = Item(path);
    ASSERT_NE(item, nullptr) << path.toStdString();
    ClickItem(item);
    Frame().ActivatePane(kTreePane);
    Pump();
    ASSERT_EQ(Frame().ActivePane(), 1);
}

void SearchUiFixture::ActivateDetail()
{
    Frame().ActivatePane(kDetailPane);
    Pump();
    ASSERT_EQ(Frame().ActivePane(), 2);
}

std::pair<int, int> SearchUiFixture::Selection()
{
    // Qt gives the start as the smaller position whichever way the text was selected; both are
    // equal when nothing is selected.
    QTextCursor cursor = Editor().textCursor();
    return { cursor.selectionStart(), cursor.selectionEnd() };
}

QString SearchUiFixture::SelectedText()
{
    return Editor().textCursor().selectedText();
}

std::u16string SearchUiFixture::OpenUri()
{
    return Detail().GetURI().value_or(std::u16string());
}

std::vector<std::u16string> SearchUiFixture::History()
{
    // Read from the store on each call, so tests see what was really saved.
    return LoadHistory(u"SearchHistory");
}

void SearchUiFixture::SetHistory(const std::vector<std::u16string>& entries)
{
    ASSERT_TRUE(SaveStringList(u"SearchHistory", entries));
}

QStringList SearchUiFixture::VirtualFolderLabels()
{
    QTreeWidgetItem* root = Tree().VirtualRootItem();
    // Expanded and pumped before the loop, which sees only the children present at that moment.
    Tree().ExpandItem(root);
    Pump();
    QStringList labels;
    // An empty node keeps its placeholder child, which has no item object.
    for (int i = 0; i < root->childCount(); ++i)
        if (MemoSelectView::ObjectOf(root->child(i)))
            labels << root->child(i)->text(0);
    return labels;
}

void SearchUiFixture::WriteEncrypted(
    const std::string& relToRoot, std::string_view text, std::string_view password)
{
    // The password has to be set before the buffer is encrypted.
    CryptManager crypt;
    crypt.Init(password);
    SecureAString image = crypt.EncryptBuffer(text);
    ASSERT_FALSE(image.IsNull());
    env.WriteHostFile(relToRoot, image.View());
}

QStringList SearchUiFixture::VirtualFolderContents(const QString& folder)
{
    QTreeWidgetItem* root = Tree().VirtualRootItem();
    Tree().ExpandItem(root);
    Pump();
    QStringList labels;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* item = root->child(i);
        // The first child with this label decides the result; without a match the test fails and
        // the list is empty.
        if (item->text(0) != folder)
            continue;
        Tree().ExpandItem(item);
        Pump();
        // An empty folder keeps its placeholder child, which has no item object.
        for (int j = 0; j < item->childCount(); ++j)
            if (MemoSelectView::ObjectOf(item->child(j)))
                labels << item->child(j)->text(0);
        // Sorted so that expectations do not depend on tree order, unlike VirtualFolderLabels,
        // which keeps it.
        labels.sort();
        return labels;
    }
    ADD_FAILURE() << "no virtual folder " << folder.toStdString();
    return labels;
}

void SearchUiFixture::ScriptSearch(
    const QString& pattern, const std::function<void(QWidget&)>& configure)
{
    // Pattern and callback are captured by value because the lambda runs after this method has
    // returned.
    script.Then(QStringLiteral("126"), [pattern, configure](QWidget& dialog) {
        SetComboText(dialog, 1022, pattern);
        // Calling an empty std::function would throw, and the default argument is empty.
        if (configure)
            configure(dialog);
        ClickButton(dialog, IDOK);
    });
}
