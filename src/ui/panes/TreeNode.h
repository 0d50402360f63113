#pragma once
// The tree control's item: it owns the TreeViewItem object that says what the item is.
#include <QTreeWidgetItem>

#include <memory>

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

private:
    std::unique_ptr<TreeViewItem> m_object;
};
