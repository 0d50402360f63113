// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrameFixture.h"

#include <QMouseEvent>

#include "messages/MessageManager.h"
#include "store/Repository.h"
#include "ui/frame/WindowTestSettings.h"
#include "vfolder/VFManager.h"

// Builds a real main window for a test and plays a person's mouse and keys on it. Settings pass
// through the store: StartFrame saves them, forgets them in memory and only then creates the
// window, and RestartFrame does the same after dropping the old window. The input helpers end in
// Pump, so a test can check the outcome right after the call. Property and Repository are
// singletons that outlive a test, so they are reset before and after it.
void FrameFixture::SetUp()
{
    Property::Instance().ResetForTests();
    MessageManager::Instance().ResetForTests();
    Repository::Instance().ResetForTests();
}

void FrameFixture::TearDown()
{
    // The filter was built on the frame, so it goes first; plain member destruction would take the
    // frame, declared later, before it.
    m_filter.reset();
    m_frame.reset();
    Pump();
    Repository::Instance().ResetForTests();
    Property::Instance().ResetForTests();
}

void FrameFixture::StartFrame(const std::function<void(Property&)>& configure)
{
    Property& property = Property::Instance();
    // The test defaults come first so that `configure` can override them.
    ApplyWindowTestSettings(property, env);
    if (configure)
        configure(property);
    ASSERT_TRUE(property.Save());
    // The window has to start from what was stored, not from values still in memory.
    property.ResetForTests();
    m_frame = std::make_unique<MainFrame>(services.Frame());
    ASSERT_TRUE(m_frame->Create(u"Vellu", false));
    m_frame->resize(640, 480);
    m_frame->show();
    m_filter = std::make_unique<MessageLoopFilter>(*m_frame);
    QApplication::setActiveWindow(m_frame.get());
    m_frame->activateWindow();
    (void)QTest::qWaitForWindowActive(m_frame.get(), 1000);
    m_frame->FocusActivePane(kNoPane);
    Pump();
}

void FrameFixture::RestartFrame(const std::function<void(Property&)>& configure)
{
    m_filter.reset();
    m_frame.reset();
    Property::Instance().ResetForTests();
    StartFrame(configure);
}

void FrameFixture::Pump()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

QTreeWidgetItem* FrameFixture::InsertGrepFolder(const char16_t* pattern)
{
    if (!Frame().VirtualFolders()->CreateGrepFolder(u"", pattern, false, false, false, false)
        || !Tree().InsertVirtualFolder())
        return nullptr;
    QTreeWidgetItem* root = Tree().VirtualRootItem();
    return root && root->childCount() > 0 ? root->child(root->childCount() - 1) : nullptr;
}

QTreeWidgetItem* FrameFixture::Item(const QString& path)
{
    QTreeWidgetItem* item = Tree().RootItem();
    if (path.isEmpty())
        return item;
    for (const QString& label : path.split(u'/')) {
        if (!item)
            return nullptr;
        Tree().ExpandItem(item);
        QTreeWidgetItem* found = nullptr;
        // There is no break, so the last of several equal labels wins; a missing label leaves
        // null, which is then the result.
        for (int i = 0; i < item->childCount(); ++i)
            if (item->child(i)->text(0) == label)
                found = item->child(i);
        item = found;
    }
    return item;
}

void FrameFixture::ClickItem(QTreeWidgetItem* item)
{
    // The click uses viewport coordinates, so the item is scrolled into view before its rectangle
    // is taken.
    Tree().scrollToItem(item);
    QRect rect = Tree().visualItemRect(item);
    QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    Pump();
}

void FrameFixture::DoubleClickItem(QTreeWidgetItem* item)
{
    Tree().scrollToItem(item);
    QRect rect = Tree().visualItemRect(item);
    QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(Tree().viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    Pump();
}

QWidget* FrameFixture::KeyTarget() const
{
    // Offscreen, a window may lose activation (after a modal dialog); its own focus
    // child is still where a person's keys would go.
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    if (QWidget* focus = m_frame->focusWidget())
        return focus;
    return m_frame.get();
}

void FrameFixture::Key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(KeyTarget(), key, modifiers);
    Pump();
}

void FrameFixture::Type(const QString& text)
{
    // The target is looked up once: the whole text goes to one widget even if the focus moves
    // meanwhile.
    QTest::keyClicks(KeyTarget(), text);
    Pump();
}

bool FrameFixture::CloseWindow()
{
    bool closed = m_frame->close();
    Pump();
    return closed;
}

void FrameFixture::TypeIntoNote(const char* path, const QString& text)
{
    ClickItem(Item(QString::fromLatin1(path)));
    // The focus makes the editor the key target, and the caret at the end makes the typing append.
    Editor().setFocus();
    Editor().moveCursor(QTextCursor::End);
    Type(text);
}
