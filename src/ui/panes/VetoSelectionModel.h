// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tree's selection model: it lets the view refuse a move of the current item (the save
// question before the selection leaves a modified note) and keeps the refused item from
// being selected by the view's own selection step afterwards.
#include <QItemSelectionModel>

#include "ui/panes/MemoSelectView.h"

class VetoSelectionModel : public QItemSelectionModel
{
public:
    VetoSelectionModel(QAbstractItemModel* model, MemoSelectView& view)
        : QItemSelectionModel(model)
        , m_view(view)
    { }

    void setCurrentIndex(const QModelIndex& index, SelectionFlags command) override
    {
        // The save question may save the note and so insert or move rows: the target is
        // held by a persistent index, which follows them.
        QPersistentModelIndex target(index);
        if (index != currentIndex() && !m_view.OnSelChanging()) {
            m_refused = true;
            return;
        }
        m_refused = false;
        if (index.isValid() && !target.isValid())
            return; // the item went away with the save
        m_inSetCurrent = true;
        QItemSelectionModel::setCurrentIndex(target, command);
        m_inSetCurrent = false;
    }
    void select(const QItemSelection& selection, SelectionFlags command) override
    {
        // After a refused move the view's own selection step would select the new item.
        if (m_refused && !m_inSetCurrent && (command & Select)
            && !selection.contains(currentIndex()))
            return;
        QItemSelectionModel::select(selection, command);
    }
    void select(const QModelIndex& index, SelectionFlags command) override
    {
        QItemSelectionModel::select(QItemSelection(index, index), command);
    }
    void ClearRefusal() { m_refused = false; }

private:
    MemoSelectView& m_view;
    bool m_refused = false;
    bool m_inSetCurrent = false;
};
