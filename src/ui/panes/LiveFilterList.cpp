// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panes/LiveFilterList.h"

#include <QApplication>
#include <QPainter>

#include "ui/common/QtText.h"

namespace {

// A flat list model of hits and the delegate that draws each as two lines. Hits come in through
// Append and leave through Clear, both of which notify the views; the delegate reads headline and
// folder back through data. The padding is shared by paint and sizeHint, which must agree on the
// row's layout.
constexpr int kPadding = 3;

// Cuts off the part after the last backslash: `Work\Plans\Note` gives "Work/Plans". A path without
// a backslash lies in the root and gives an empty string, which paint shows as "/".
QString FolderOf(std::u16string_view path)
{
    size_t slash = path.rfind(u'\\');
    if (slash == std::u16string_view::npos)
        return QString();
    QString folder = ToQString(path.substr(0, slash));
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return folder;
}

} // namespace

int LiveFilterModel::rowCount(const QModelIndex& parent) const
{
    // A list has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_hits.size());
}

QVariant LiveFilterModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_hits.size())
        return {};
    const LiveFilterHit& hit = m_hits[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return ToQString(hit.headline);
    case Qt::ToolTipRole:
        return ToQString(hit.path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    case kFolderRole:
        return FolderOf(hit.path);
    default:
        return {};
    }
}

void LiveFilterModel::Append(std::vector<LiveFilterHit> hits)
{
    // An empty batch would announce a last row before the first, a range beginInsertRows does not
    // allow.
    if (hits.empty())
        return;
    int first = int(m_hits.size());
    // The range is inclusive: 10 hits added to 20 are rows 20 to 29. The vector may change only
    // between the begin and end calls, or views would see rows that do not match it.
    beginInsertRows({}, first, first + int(hits.size()) - 1);
    m_hits.insert(
        m_hits.end(), std::make_move_iterator(hits.begin()), std::make_move_iterator(hits.end()));
    endInsertRows();
}

void LiveFilterModel::Clear()
{
    // A reset also invalidates the views' current index and selection, so a row has to be chosen
    // anew afterwards.
    beginResetModel();
    m_hits.clear();
    m_hits.shrink_to_fit();
    endResetModel();
}

std::vector<std::u16string> LiveFilterModel::Paths() const
{
    // Copies, so the result stays usable after the model is cleared.
    std::vector<std::u16string> paths;
    paths.reserve(m_hits.size());
    for (const LiveFilterHit& hit : m_hits)
        paths.push_back(hit.path);
    return paths;
}

void LiveFilterDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    // Fills in the headline as the item's text; it is cleared below so that the style does not
    // draw it a second time.
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The background and the selection as the style draws them, then both lines.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const bool selected = opt.state & QStyle::State_Selected;
    // What remains is exactly two text lines high when the row has the height from sizeHint.
    QRect area = opt.rect.adjusted(kPadding * 2, kPadding, -kPadding, -kPadding);
    int line = opt.fontMetrics.height();
    // The view uses the same painter for other rows, so font and pen are put back at the end.
    painter->save();
    painter->setFont(opt.font);
    QPalette::ColorGroup group
        = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    painter->setPen(
        opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    QString headline = index.data(Qt::DisplayRole).toString();
    painter->drawText(QRect(area.left(), area.top(), area.width(), line),
        Qt::AlignLeft | Qt::AlignVCenter,
        opt.fontMetrics.elidedText(headline, Qt::ElideRight, area.width()));
    QString folder = index.data(LiveFilterModel::kFolderRole).toString();
    // On a selected row the placeholder colour might not stand out from the highlight, so both
    // lines use the highlighted text colour.
    QColor dim = selected ? opt.palette.color(group, QPalette::HighlightedText)
                          : opt.palette.color(group, QPalette::PlaceholderText);
    painter->setPen(dim);
    painter->drawText(QRect(area.left(), area.top() + line, area.width(), line),
        Qt::AlignLeft | Qt::AlignVCenter,
        opt.fontMetrics.elidedText(
            folder.isEmpty() ? QStringLiteral("/") : folder, Qt::ElideMiddle, area.width()));
    painter->restore();
}

QSize LiveFilterDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Must not depend on the row's content, since a list with uniform item sizes applies one row's
    // size to all. A font height of 16 gives 38, with the lines at 3 and 19 from the top.
    return QSize(option.rect.width(), option.fontMetrics.height() * 2 + kPadding * 2);
}
