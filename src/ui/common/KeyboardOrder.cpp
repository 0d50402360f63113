// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/KeyboardOrder.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {

struct Placed
{
    QWidget* widget;
    QRect rect; // in the window's coordinates
};

// A widget inside a composite control (the line edit of a combo box, a scroll area's
// viewport) is reached through that control, not on its own.
bool InsideComposite(const QWidget* widget, const QWidget& window)
{
    // The walk stops before the window itself, so a window that is a scroll area does not hide its
    // own controls.
    for (const QWidget* at = widget->parentWidget(); at && at != &window; at = at->parentWidget())
        if (qobject_cast<const QComboBox*>(at) || qobject_cast<const QAbstractSpinBox*>(at)
            || qobject_cast<const QAbstractScrollArea*>(at))
            return true;
    return false;
}

// The kinds that take their name from a label before them. Buttons and check boxes carry their own
// text and are not among them.
bool IsField(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget)
        || qobject_cast<const QAbstractSpinBox*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QAbstractItemView*>(widget);
}

// Rows from the top: a control joins the row of the first control above it when its
// middle lies within that control's height; each row is read from the left.
QList<Placed> InReadingOrder(QList<Placed> placed)
{
    // Rows can only be cut from a list sorted by top edge. The sort is stable, so controls at the
    // same position keep the order findChildren gave them.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.rect.top() != b.rect.top() ? a.rect.top() < b.rect.top()
                                            : a.rect.left() < b.rect.left();
    });
    QList<Placed> ordered;
    qsizetype rowStart = 0;
    while (rowStart < placed.size()) {
        const QRect& first = placed[rowStart].rect;
        qsizetype rowEnd = rowStart + 1;
        // Measured against the row's first control, not the previous one, so a row cannot creep
        // downwards. With a first control at rows 10 to 29, one at 12 to 35 has its middle at 23
        // and joins; one at 40 to 59 has it at 49 and starts the next row.
        while (rowEnd < placed.size() && placed[rowEnd].rect.center().y() <= first.bottom())
            ++rowEnd;
        QList<Placed> row = placed.mid(rowStart, rowEnd - rowStart);
        // Sorted again by left edge, because tops within one row may differ by a few pixels.
        std::stable_sort(row.begin(), row.end(),
            [](const Placed& a, const Placed& b) { return a.rect.left() < b.rect.left(); });
        ordered += row;
        rowStart = rowEnd;
    }
    return ordered;
}

QList<Placed> PlacedControls(QWidget& window, bool withLabels)
{
    QList<Placed> placed;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // isVisibleTo also holds while the window itself is still hidden, so the order can be
        // worked out before the first show.
        if (!widget->isVisibleTo(&window) || widget->isWindow() || InsideComposite(widget, window))
            continue;
        bool label = qobject_cast<QLabel*>(widget) != nullptr;
        // A widget with a focus proxy hands its focus on to another widget, so it is no stop of
        // its own.
        bool tabStop = (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
        if (!tabStop && !(withLabels && label))
            continue;
        // Controls may have different parents; only positions mapped to the window can be
        // compared.
        placed.append({ widget, QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()) });
    }
    return InReadingOrder(placed);
}

// Turns a label such as "&Name: " into the spoken name "Name". Trimming comes before the colon
// test, which would otherwise miss a colon followed by a space.
QString LabelName(const QLabel& label)
{
    QString text = label.text();
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

class ReadingOrderFilter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the Show event of the window that owns the filter counts. The result is false in
        // every case, so the window still handles the event itself.
        if (event->type() == QEvent::Show && watched == parent())
            ScheduleReadingOrder(*static_cast<QWidget*>(watched));
        return false;
    }
};

} // namespace

namespace {

// The mnemonic of a menu text ("&File"), or a null character; "&&" is a plain "&".
QChar MnemonicOf(const QString& text)
{
    // Ends one short of the last character so that text[i + 1] exists; a lone "&" at the end marks
    // nothing.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        // Both characters of the pair are passed over: "R&&D &Notes" gives "n", not "d".
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        // Lower case, so that "&File" and "&find" count as the same key.
        return text[i + 1].toLower();
    }
    return QChar();
}

// Names of the dynamic properties in which AddMissingMnemonics and SetMenuItemText leave what
// MessageTextOf needs to put the message's text together again.
constexpr const char* kAddedMnemonic = "addedMnemonicAt";
constexpr const char* kKeyText = "messageKeyText";

} // namespace

QString MessageTextOf(const QAction& action)
{
    QString text = action.text();
    bool ok = false;
    // ok tells an entry without the property from one whose mnemonic was added at position 0. The
    // test for "&" below keeps a text that was replaced since then from losing a character.
    int at = action.property(kAddedMnemonic).toInt(&ok);
    if (ok && at >= 0 && at < text.size() && text[at] == u'&')
        text.remove(at, 1);
    QVariant key = action.property(kKeyText);
    if (key.isValid())
        text += u'\t' + key.toString();
    return text;
}

void SetMenuItemText(QAction& action, const QString& messageText)
{
    qsizetype tab = messageText.indexOf(u'\t');
    // Without a tab the key stays empty and the whole message becomes the text, the same way out
    // as for an unreadable key.
    QKeySequence key;
    if (tab >= 0)
        key = QKeySequence::fromString(messageText.mid(tab + 1), QKeySequence::PortableText);
    // A key text Qt cannot read stays in the label, where a person still sees it.
    if (key.isEmpty() || key[0].key() == Qt::Key_unknown) {
        action.setText(messageText);
        return;
    }
    action.setText(messageText.left(tab));
    // The key is kept as the message spells it, since the text made from a QKeySequence may be
    // spelled differently.
    action.setProperty(kKeyText, messageText.mid(tab + 1));
    action.setShortcut(key);
    action.setShortcutContext(Qt::WidgetShortcut);
}

void AddMissingMnemonics(QMenu& menu)
{
    // All existing mnemonics are gathered before any is added; otherwise an early entry could take
    // the letter that a later one already has.
    QSet<QChar> used;
    for (QAction* action : menu.actions())
        if (QChar key = MnemonicOf(action->text().section(u'\t', 0, 0)); !key.isNull())
            used.insert(key);
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        QString text = action->text();
        qsizetype tab = text.indexOf(u'\t');
        QString label = tab < 0 ? text : text.left(tab);
        if (!MnemonicOf(label).isNull())
            continue;
        // With "c" taken, "Copy" becomes "C&opy" and position 1 is stored. An entry whose letters
        // and digits are all taken stays without a mnemonic.
        for (qsizetype i = 0; i < label.size(); ++i) {
            QChar c = label[i];
            if (c.isLetterOrNumber() && !used.contains(c.toLower())) {
                used.insert(c.toLower());
                // The label is the front part of the text, so a position in it is valid in the
                // whole text, and a key text after the tab stays untouched.
                text.insert(i, u'&');
                action->setText(text);
                action->setProperty(kAddedMnemonic, int(i));
                break;
            }
        }
    }
}

QList<QWidget*> ReadingOrder(QWidget& window)
{
    QList<QWidget*> order;
    for (const Placed& placed : PlacedControls(window, false))
        order.append(placed.widget);
    return order;
}

void ApplyReadingOrder(QWidget& window)
{
    // Labels are wanted here, unlike in ReadingOrder: each is remembered for the control that
    // directly follows it.
    QList<Placed> placed = PlacedControls(window, true);
    QWidget* previous = nullptr;
    QLabel* lastLabel = nullptr;
    for (const Placed& item : placed) {
        if (auto* label = qobject_cast<QLabel*>(item.widget)) {
            // An empty label also clears the one before it, so the next field does not take a name
            // from further back.
            lastLabel = label->text().isEmpty() ? nullptr : label;
            continue;
        }
        QWidget* widget = item.widget;
        // A label already tied to another control is left alone. One tied to this same field
        // passes, which lets the function run again on every show.
        if (IsField(widget) && lastLabel && (!lastLabel->buddy() || lastLabel->buddy() == widget)) {
            lastLabel->setBuddy(widget);
            // A name that is already set wins over the label.
            if (widget->accessibleName().isEmpty())
                widget->setAccessibleName(LabelName(*lastLabel));
        }
        // The edit field inside a combo box is announced on its own: it takes the name too.
        if (auto* combo = qobject_cast<QComboBox*>(widget);
            combo && combo->lineEdit() && combo->lineEdit()->accessibleName().isEmpty())
            combo->lineEdit()->setAccessibleName(combo->accessibleName());
        // A label serves only the next control, field or not: after "Size" and two edits the
        // second edit gets no name, and a button in between uses the label up.
        lastLabel = nullptr;
        // setTabOrder links one pair at a time, so the pairs must be joined from first to last to
        // form a chain.
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void InstallReadingOrder(QWidget& window)
{
    // The window owns the filter, which relies on its parent being the watched window.
    window.installEventFilter(new ReadingOrderFilter(&window));
}

void ScheduleReadingOrder(QWidget& window)
{
    // Queued: the layouts of a window being shown settle first.
    QPointer<QWidget> guard(&window);
    // Nothing happens until the event loop runs again, so a caller cannot count on the new order
    // when this returns.
    QMetaObject::invokeMethod(
        &window,
        [guard] {
            if (guard)
                ApplyReadingOrder(*guard);
        },
        Qt::QueuedConnection);
}
