// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file and folder chooser (dialog 107): a lazily read tree of the device's folders
// from "\" (a "DUMMY" placeholder child until a folder is expanded, read again after a
// collapse), folders first and then files, each in case-insensitive order. Without a
// file pattern it chooses a folder (the path ends with a backslash); with one (such as
// "*.exe", the files the user may execute) it chooses a file and OK is enabled only
// while a file is selected.
#include <QIcon>

#include <array>
#include <string>
#include <string_view>

class QWidget;

class FolderChooser
{
public:
    static constexpr int kDialogId = 107;
    static constexpr int kTreeId = 1004;

    static constexpr int kShowHiddenId = 1005;

    // IDOK (the path is in ChosenPath()), IDCANCEL, or 2 when the images cannot be made.
    // A device path in `startPath` opens the tree down to it and selects it (as far as
    // it exists); dot-folders are listed only when the user asks for them or the start
    // path runs through them.
    int Run(QWidget* owner, std::u16string_view caption, const char16_t* filePattern,
        std::u16string_view startPath = {});
    [[nodiscard]] const std::u16string& ChosenPath() const { return m_chosen; }
    // Releases the images (made again by the next Run).
    void Release();

    // The four pictures: 0 folder, 1 selected folder, 2 file, 3 the root.
    [[nodiscard]] static std::array<QIcon, 4> MakeImages();

private:
    std::array<QIcon, 4> m_images;
    bool m_haveImages = false;
    std::u16string m_chosen;
};
