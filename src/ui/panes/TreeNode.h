// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tree control's item: it owns the TreeViewItem object that says what the item is.
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVariant>

#include <memory>

#include "ui/panes/TreeImages.h"
#include "ui/panes/TreeViewItem.h"

// A tree item owning its TreeViewItem; a placeholder has none.
class TreeNode : public QTreeWidgetItem
{
public:
    explicit TreeNode(std::unique_ptr<TreeViewItem> object)
        : m_object(std::move(object))
    {
        if (m_object)
            m_object->SetViewItem(this);
    }
    ~TreeNode() override = default;
    [[nodiscard]] TreeViewItem* Object() const { return m_object.get(); }
    std::unique_ptr<TreeViewItem> Release() { return std::move(m_object); }

    // The picture (a TreeImage index), chosen against the tree's palette each time it is
    // drawn, so a theme changed while the program runs re-tints it; a folder of thousands
    // of notes stores no icon per item either.
    void SetPicture(int picture)
    {
        bool ownIcon = QTreeWidgetItem::data(0, Qt::DecorationRole).isValid();
        if (picture == m_picture && !ownIcon)
            return;
        m_picture = picture;
        if (ownIcon)
            setData(0, Qt::DecorationRole, QVariant());
        else
            emitDataChanged();
    }
    [[nodiscard]] QVariant data(int column, int role) const override
    {
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
            return m_label.isNull() ? QVariant() : QVariant(m_label);
        QVariant value = QTreeWidgetItem::data(column, role);
        if (role == Qt::DecorationRole && column == 0 && m_picture >= 0 && !value.isValid())
            return TreeImage(m_picture, Background());
        return value;
    }

    // The label is held here rather than in the item's lists of values: two allocations
    // fewer for every note of a large folder.
    void setData(int column, int role, const QVariant& value) override
    {
        if (column != 0 || (role != Qt::DisplayRole && role != Qt::EditRole)) {
            QTreeWidgetItem::setData(column, role, value);
            return;
        }
        QString label = value.toString();
        if (label == m_label)
            return;
        m_label = std::move(label);
        emitDataChanged();
    }

    // The base the tree paints its rows on, which its pictures are chosen against.
    [[nodiscard]] QColor Background() const
    {
        return treeWidget() ? treeWidget()->palette().color(QPalette::Base) : QColor(Qt::white);
    }

private:
    std::unique_ptr<TreeViewItem> m_object;
    QString m_label;
    int m_picture = -1;
};
