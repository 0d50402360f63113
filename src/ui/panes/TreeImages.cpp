// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panes/TreeImages.h"

#include <QFile>

#include "ui/common/PaletteColours.h"

#include <array>

namespace {

// Keeps ten named SVG pictures in a set loaded on first use and hands them out by index. A dark
// background gets a second set, turned from the first through IconFor. An index outside 0 to 9
// yields an empty icon.
const char* const kTreeImageNames[10] = {
    "folder-closed",
    "folder-open",
    "note",
    "note-encrypted",
    "note-marked",
    "note-encrypted-marked",
    "folder-closed-marked",
    "folder-open-marked",
    "vfolder-closed",
    "vfolder-open",
};

} // namespace

QIcon ResourceIcon(const QString& name)
{
    // Qt needs this explicit registration when resources are linked in from a static library.
    Q_INIT_RESOURCE(vellu);
    return QIcon(QStringLiteral(":/vellu/") + name + QStringLiteral(".svg"));
}

const QIcon& TreeImage(int index)
{
    static std::array<QIcon, 10> images;
    static bool loaded = false;
    if (!loaded) {
        for (size_t i = 0; i < images.size(); ++i)
            images[i] = ResourceIcon(QString::fromLatin1(kTreeImageNames[i]));
        loaded = true;
    }
    // Returned by reference, so the empty icon has to outlive the call.
    static const QIcon none;
    return index >= 0 && index < 10 ? images[size_t(index)] : none;
}

const QIcon& TreeImage(int index, const QColor& background)
{
    if (index < 0 || index >= 10 || !IsDark(background))
        return TreeImage(index);
    // Tinted for the first dark background asked for, then reused.
    static std::array<QIcon, 10> turned;
    static bool loaded = false;
    if (!loaded) {
        for (size_t i = 0; i < turned.size(); ++i)
            turned[i] = IconFor(TreeImage(int(i)), background, 16);
        loaded = true;
    }
    return turned[size_t(index)];
}
