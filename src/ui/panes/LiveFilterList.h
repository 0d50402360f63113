// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The live filter's list: the matching notes in the tree walk's order, each shown as
// its headline over its folder path in a dimmer line. The model only ever grows by
// whole batches at its end, or is emptied for a new run.
#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <string>
#include <vector>

#include "search/LiveFilterRunner.h"

class LiveFilterModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // The folder path shown under the headline ("Work/Plans", "" for the root).
    static constexpr int kFolderRole = Qt::UserRole;

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

    void Append(std::vector<LiveFilterHit> hits);
    void Clear();
    [[nodiscard]] size_t Count() const { return m_hits.size(); }
    [[nodiscard]] const LiveFilterHit& Hit(size_t row) const { return m_hits[row]; }
    // The note paths, in order (the candidates of a narrowing run).
    [[nodiscard]] std::vector<std::u16string> Paths() const;

private:
    std::vector<LiveFilterHit> m_hits;
};

// Two lines per row: the headline, then the folder path in the placeholder colour.
class LiveFilterDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(
        const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
