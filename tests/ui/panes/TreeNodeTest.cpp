// SPDX-License-Identifier: GPL-3.0-or-later
// A tree item holds its label itself: what the view, the label editor and the
// accessibility bridge read through the model is that label, and a new label reaches the
// view as a change of the row.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTreeWidget>

#include <memory>

#include "ui/panes/TreeNode.h"
#include "ui/panes/TreeViewItem.h"

namespace {

TEST(TreeNodeTest, TheLabelIsTheRowsTextAndANewOneIsAChangeOfTheRow)
{
    QTreeWidget tree;
    auto* node = new TreeNode(std::make_unique<TreeViewFileItem>());
    tree.addTopLevelItem(node);
    QModelIndex index = tree.model()->index(0, 0);
    QSignalSpy changes(tree.model(), &QAbstractItemModel::dataChanged);

    node->setText(0, QStringLiteral("plan"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(node->text(0), QStringLiteral("plan"));
    EXPECT_EQ(tree.model()->data(index, Qt::DisplayRole).toString(), QStringLiteral("plan"));
    EXPECT_EQ(tree.model()->data(index, Qt::EditRole).toString(), QStringLiteral("plan"));

    node->setText(0, QStringLiteral("plan"));
    EXPECT_EQ(changes.count(), 1) << "the same label again changes nothing";

    // The label editor commits through the model.
    ASSERT_TRUE(tree.model()->setData(index, QStringLiteral("budget"), Qt::EditRole));
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(node->text(0), QStringLiteral("budget"));
    EXPECT_EQ(tree.findItems(QStringLiteral("budget"), Qt::MatchExactly).size(), 1);
}

TEST(TreeNodeTest, APlaceholderHasNoText)
{
    QTreeWidget tree;
    auto* parent = new TreeNode(std::make_unique<TreeViewFolderItem>());
    tree.addTopLevelItem(parent);
    parent->addChild(new TreeNode(nullptr));
    QModelIndex placeholder = tree.model()->index(0, 0, tree.model()->index(0, 0));
    EXPECT_FALSE(tree.model()->data(placeholder, Qt::DisplayRole).isValid());
}

} // namespace
