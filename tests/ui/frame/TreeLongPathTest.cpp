// SPDX-License-Identifier: GPL-3.0-or-later
// A folder nested deeper than the system's longest path: expanding it in the tree says
// why it cannot be listed instead of showing it as an empty folder.
#include "FrameFixture.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "messages/MessageIds.h"
#include "support/TestStrings.h"
#include "ui/common/QtText.h"

namespace {

constexpr int kDepth = 20; // 20 x 251 bytes is beyond PATH_MAX (4096)

class TreeLongPathTest : public FrameFixture
{
protected:
    // Made relative to each folder in turn, as no full path can name the bottom.
    void MakeDeepTree()
    {
        int fd = ::open(env.HostRoot().c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0);
        for (int i = 0; i < kDepth; ++i) {
            std::string name = Name(i);
            ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
            int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            ASSERT_GE(next, 0);
            fd = next;
        }
        int note = ::openat(fd, "deep.txt", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(note, 0);
        ASSERT_EQ(::write(note, "deep\r\n", 6), 6);
        ::close(note);
        ::close(fd);
    }

    static std::string Name(int level)
    {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "level%02d", level);
        return std::string(prefix) + std::string(243, 'x');
    }
};

TEST_F(TreeLongPathTest, ExpandingAFolderBeyondThePathLimit_SaysWhyItCannotBeListed)
{
    env.WriteHostFile("top.txt", "top\r\n");
    ASSERT_NO_FATAL_FAILURE(MakeDeepTree());
    StartFrame();
    boxes.Answer(IDOK);

    // Open the folders one below the other, as a user does, until one cannot be listed.
    QTreeWidgetItem* item = Tree().RootItem();
    std::u16string path;
    int level = 0;
    for (; level < kDepth; ++level) {
        Tree().ExpandItem(item);
        Pump();
        ASSERT_TRUE(item->childCount() > 0) << "level " << level;
        QTreeWidgetItem* child = item->child(0);
        ASSERT_EQ(child->text(0).toStdString(), Name(level));
        path += FromQString(child->text(0)) + u"/";
        item = child;
        Tree().ExpandItem(item);
        Pump();
        if (!boxes.Calls().empty())
            break;
    }
    // The shallow ones list fine; the first one beyond the limit is reported, once.
    ASSERT_LT(level, kDepth);
    EXPECT_GT(level, 10);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    const MessageBoxCall& box = boxes.Calls()[0];
    EXPECT_EQ(Utf8(box.text),
        Utf8(std::u16string(MessageView(kMsgCantOpenMemo)) + u"\n" + path + u": ")
            + std::strerror(ENAMETOOLONG));
    EXPECT_EQ(box.style & MB_ICONERROR, uint32_t(MB_ICONERROR));
    // It is not taken for an empty folder: it stays closed, to be tried again.
    EXPECT_FALSE(item->isExpanded());
}

} // namespace
