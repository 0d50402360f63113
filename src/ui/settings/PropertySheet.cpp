// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/PropertySheet.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <vector>

#include "messages/MessageIds.h"
#include "platform/Ports.h"
#include "ui/common/DialogBase.h"
#include "ui/common/FocusRing.h"
#include "ui/common/KeyboardOrder.h"
#include "ui/common/QtText.h"
#include "ui/panes/TreeImages.h"

// Runs a set of pages owned by the caller as one modal tabbed dialog. The PropertySheetWindow
// constructor makes an empty container for each page, and Activate fills it on first show and sets
// the page's m_window, which from then on marks the page as created. Signals of the wired controls
// come back to the page through OnCommand. Tab changes and OK pass through Apply, which can
// refuse, while Cancel passes through OnReset. Pages, tabs and stack share one index.
PropertyPage::PropertyPage(int dialogId, std::u16string_view title)
    : m_dialogId(dialogId)
    , m_title(title)
{ }

PropertyPage::~PropertyPage() = default;

bool PropertyPage::OnCommand(QWidget&, int, int, QWidget*)
{
    return false;
}

bool PropertyPage::OnNotify(QWidget&, int, int)
{
    return false;
}

// A page that does not override this never holds the user back.
bool PropertyPage::Apply(QWidget&)
{
    return true;
}

void PropertyPage::OnReset(QWidget&) { }

// The sheet: a tab bar over a stack of page windows that are filled on first show.
class PropertySheetWindow : public QDialog
{
public:
    // The pointers are copied, so the array may go away, but the pages must outlive the window:
    // its destructor still writes to them.
    PropertySheetWindow(QWidget* owner, PropertyPage* const* pages, size_t count)
        : QDialog(owner)
        , m_pages(pages, pages + count)
    {
        auto* layout = new QVBoxLayout(this);
        m_tabs = new QTabBar(this);
        m_tabs->setObjectName(QStringLiteral("tabs"));
        m_tabs->setExpanding(false);
        m_tabs->setUsesScrollButtons(false);
        m_stack = new QStackedWidget(this);
        for (PropertyPage* page : m_pages) {
            m_tabs->addTab(ToQString(page->Title()));
            auto* container = new QWidget(m_stack);
            container->setObjectName(QString::number(page->DialogId()));
            m_stack->addWidget(container);
        }
        layout->addWidget(m_tabs);
        layout->addWidget(m_stack, 1);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        m_ok = MakeControl<QPushButton>(this, IDOK, MessageText(kMsgOk));
        m_ok->setDefault(true);
        auto* cancel = MakeControl<QPushButton>(this, IDCANCEL, MessageText(kMsgCancel));
        cancel->setAutoDefault(false);
        buttons->addWidget(m_ok);
        buttons->addWidget(cancel);
        layout->addLayout(buttons);

        // Connected only after the tabs are added: QTabBar makes its first tab current and signals
        // that, which would activate page 0 before its container is in the stack.
        connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { OnTabChanged(index); });
        // The keys every tabbed dialog of the desktop has, from any control of the sheet
        // (Ctrl+Tab: keyPressEvent).
        const std::pair<QKeySequence, int> pageKeys[] = {
            { QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1 },
            { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1 },
            { QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1 },
        };
        for (const auto& [key, step] : pageKeys) {
            auto* shortcut = new QShortcut(key, this);
            connect(shortcut, &QShortcut::activated, this, [this, step = step] { StepPage(step); });
        }
        connect(m_ok, &QPushButton::clicked, this, [this] { OnOk(); });
        connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    }

    ~PropertySheetWindow() override
    {
        // The containers are children of the dialog and die with it, while the pages live on.
        // Clearing the pointer keeps Window() from dangling and lets a later sheet build the page
        // again.
        for (PropertyPage* page : m_pages)
            page->m_window = nullptr;
    }

    void Start(size_t startPage)
    {
        if (startPage >= m_pages.size())
            startPage = 0;
        Activate(int(startPage));
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        // At the first start the sheet is the only window: it takes the keyboard.
        activateWindow();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            OnCancel();
            return;
        }
        // Ctrl+Tab reaches the sheet as a key, not as a shortcut.
        if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier) {
            StepPage(1);
            return;
        }
        QDialog::keyPressEvent(event);
    }
    // The window's close button ends up here. OnCancel and OnOk finish with done(), because
    // calling reject() or accept() would lead straight back to them.
    void reject() override { OnCancel(); }
    void accept() override { OnOk(); }

private:
    void StepPage(int step)
    {
        int tabs = m_tabs->count();
        // Adding the tab count keeps the left side of % from going negative. With 7 tabs, stepping
        // back from 0 gives (0 - 1 + 7) % 7 = 6, and stepping on from 6 gives 14 % 7 = 0.
        if (tabs > 0)
            m_tabs->setCurrentIndex((m_tabs->currentIndex() + step + tabs) % tabs);
    }
    bool Created(size_t index) const { return m_pages[index]->m_window != nullptr; }

    // Shows page `index`, creating it (controls, wiring, Init) on its first show.
    void Activate(int index)
    {
        PropertyPage* page = m_pages[size_t(index)];
        auto* container = static_cast<QWidget*>(m_stack->widget(index));
        if (!page->m_window) {
            page->m_window = container;
            page->BuildTemplate(*container);
            // Wire finds its controls among the container's children, so it must follow
            // BuildTemplate. It comes before Init, so a text or selection that Init changes
            // already reaches OnCommand.
            Wire(*page, *container);
            page->Init(*container);
        }
        m_stack->setCurrentIndex(index);
        m_current = index;
        SelectTab(index);
        // The page's controls join the Tab order in their reading order.
        if (isVisible())
            ScheduleReadingOrder(*this);
    }

    void SelectTab(int index)
    {
        // setCurrentIndex signals currentChanged before it returns. The flag makes OnTabChanged
        // ignore that signal, which would otherwise apply the page as if the user had left it.
        m_switching = true;
        m_tabs->setCurrentIndex(index);
        m_switching = false;
    }

    void OnTabChanged(int index)
    {
        if (m_switching || index == m_current || index < 0)
            return;
        // Leaving a page stores its values; a page that refuses keeps the user on it.
        if (m_current >= 0 && !ApplyPage(size_t(m_current))) {
            // The tab bar has already moved to the new tab while the stack still shows the old
            // page, so the tab is put back to match.
            SelectTab(m_current);
            return;
        }
        Activate(index);
    }

    bool ApplyPage(size_t index)
    {
        PropertyPage* page = m_pages[index];
        // A page that was never shown has no controls to read and counts as applied.
        return page->m_window == nullptr || page->Apply(*page->m_window);
    }

    void OnOk()
    {
        // The shown page goes first, so if it refuses, the user stays where they are and no other
        // page is applied.
        if (m_current >= 0 && !ApplyPage(size_t(m_current)))
            return;
        for (size_t i = 0; i < m_pages.size(); ++i) {
            // The shown page is among the created ones, so its Apply runs a second time here and
            // has to bear being repeated.
            if (!Created(i) || ApplyPage(i))
                continue;
            // Activate switches directly, without the Apply that a tab change by the user would
            // run on the page being left.
            if (int(i) != m_current)
                Activate(int(i));
            return;
        }
        done(IDOK);
    }

    void OnCancel()
    {
        for (PropertyPage* page : m_pages) {
            if (page->m_window)
                page->OnReset(*page->m_window);
        }
        done(IDCANCEL);
    }

    static int ControlId(const QObject* control)
    {
        bool ok = false;
        // The object name doubles as the control number: "1002" gives 1002, while a name such as
        // "tabs" or an empty one gives -1, which Wire skips.
        int id = control->objectName().toInt(&ok);
        return ok ? id : -1;
    }

    void Wire(PropertyPage& page, QWidget& container)
    {
        // The search is recursive, so it can also meet inner widgets of compound controls; those
        // without a numeric name stay unwired. The lambdas hold references to the page and its
        // container, so both must last as long as the connections.
        for (QAbstractButton* button : container.findChildren<QAbstractButton*>()) {
            int id = ControlId(button);
            if (id >= 0)
                connect(button, &QAbstractButton::clicked, this, [&page, &container, id, button] {
                    page.OnCommand(container, id, BN_CLICKED, button);
                });
        }
        for (QLineEdit* edit : container.findChildren<QLineEdit*>()) {
            int id = ControlId(edit);
            if (id >= 0)
                connect(edit, &QLineEdit::textChanged, this, [&page, &container, id, edit] {
                    page.OnCommand(container, id, EN_CHANGE, edit);
                });
        }
        for (QComboBox* combo : container.findChildren<QComboBox*>()) {
            int id = ControlId(combo);
            if (id < 0)
                continue;
            connect(combo, &QComboBox::currentIndexChanged, this, [&page, &container, id, combo] {
                page.OnCommand(container, id, CBN_SELCHANGE, combo);
            });
            // Only an editable box has text to type, so only there does typing report
            // CBN_EDITCHANGE besides the selection change.
            if (combo->isEditable())
                connect(combo, &QComboBox::editTextChanged, this, [&page, &container, id, combo] {
                    page.OnCommand(container, id, CBN_EDITCHANGE, combo);
                });
        }
    }

    std::vector<PropertyPage*> m_pages;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    QPushButton* m_ok = nullptr;
    // Stays -1 until Start shows the first page, so there is no page to apply before that.
    int m_current = -1;
    bool m_switching = false;
};

int RunPropertySheet(QWidget* owner, PropertyPage* const* pages, size_t count, int iconId,
    std::u16string_view caption, size_t startPage)
{
    if (!pages || count == 0)
        return IDCANCEL;
    PropertySheetWindow sheet(owner, pages, count);
    sheet.setObjectName(QStringLiteral("PropertySheet"));
    sheet.setWindowTitle(ToQString(caption));
    if (iconId == 101)
        sheet.setWindowIcon(ResourceIcon(QStringLiteral("vellu")));
    // The sheet is still hidden, so Activate schedules no reading order for the first page.
    // InstallReadingOrder follows once those controls exist.
    sheet.Start(startPage);
    InstallReadingOrder(sheet);
    ShowKeyboardFocus(sheet);
    ModalUiScope modal;
    return sheet.exec() == IDOK ? IDOK : IDCANCEL;
}
