// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command bands (band 105 with the menu bar, band 112 with the buttons), the
// four-part status bar, and the enabling and checking of commands in both. Menu texts
// come from the message table; a text's "\t..." part is the key shown beside the item.
#include <QIcon>
#include <QObject>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "settings/Property.h"
#include "ui/common/CommandIds.h"

class QAction;
class QMenu;
class QMenuBar;
class QRect;
class QSplitter;
class QToolBar;
class QToolButton;
class QWidget;
class StatusBar;

class CommandBarManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int kBandsId = 110;
    static constexpr int kMenuBandId = 105;
    static constexpr int kButtonBandId = 112;
    static constexpr int kStatusBarId = 108;

    CommandBarManager();
    ~CommandBarManager() override;

    // Builds the bands, the menus, the buttons and the status bar as children of `frame`.
    // Every chosen command goes to `dispatch`.
    virtual bool Create(QWidget* frame, std::function<void(CommandId)> dispatch);

    [[nodiscard]] QWidget* Bands() const;
    [[nodiscard]] StatusBar* Status() const { return m_status; }
    [[nodiscard]] QMenuBar* MenuBar() const { return m_menuBar; }
    [[nodiscard]] QMenu* BookmarkMenu() const { return m_bookmarkMenu; }
    [[nodiscard]] int BandsHeight() const;
    [[nodiscard]] int StatusHeight() const;

    void EnableCommand(CommandId id, bool enabled);
    // Only 40050 uses it: the menu item checked while on, the button pressed while off.
    void CheckCommand(CommandId id, bool checked);
    // Menu check mark alone (40049, 40057).
    void CheckMenuItem(CommandId id, bool checked);
    void EnableButton(CommandId id, bool enabled);
    void EnablePaneCommands(bool treeActive);
    void EnableFindAgain();

    [[nodiscard]] bool IsMenuEnabled(CommandId id) const;
    [[nodiscard]] bool HasMenuItem(CommandId id) const { return MenuAction(id) != nullptr; }
    [[nodiscard]] bool IsMenuChecked(CommandId id) const;
    [[nodiscard]] bool IsButtonEnabled(CommandId id) const;
    [[nodiscard]] bool IsButtonPressed(CommandId id) const;
    [[nodiscard]] QAction* MenuAction(CommandId id) const;
    [[nodiscard]] QToolButton* Button(CommandId id) const;

    void ShowStatusBar(bool show);
    void SetStatusText(int part, const QString& text);

    // Bookmark items below the BookMark pop-up's fixed entries.
    void RemoveBookmarkItems();
    void AppendBookmarkItem(CommandId id, const QString& headline);

    // The stored band layout ("RebarPos"): read at Create, written at close.
    void ApplyBandLayout(const RebarBandInfo (&records)[2]);
    void GetBandLayout(RebarBandInfo (&records)[2]) const;
    // Gives the bands their row in the frame, shared out by the stored layout until the
    // user drags the bands.
    void PlaceBands(const QRect& geometry);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void BuildButtons();
    // Gives each button its picture as it shows on the bar's palette in force.
    void TintButtons();
    QAction* AddMenuItem(QMenu* menu, CommandId id, unsigned messageId, bool checked = false);

    std::function<void(CommandId)> m_dispatch;
    QSplitter* m_bands = nullptr;
    QWidget* m_menuBand = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QToolBar* m_buttonBar = nullptr;
    QMenu* m_bookmarkMenu = nullptr;
    StatusBar* m_status = nullptr;
    std::map<CommandId, QAction*> m_menuItems;
    std::map<CommandId, QToolButton*> m_buttons;
    std::map<CommandId, QIcon> m_pictures; // as drawn, before any tint
    std::vector<QAction*> m_bookmarkItems;
    RebarBandInfo m_bandStyle[2] {};
    bool m_sizesPending = false;
};
