// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panes/LiveFilterPane.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

#include "messages/MessageIds.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "search/LiveFilterQuery.h"
#include "search/LiveFilterRunner.h"
#include "search/SearchEngine.h"
#include "store/NoteURI.h"
#include "store/Repository.h"
#include "ui/common/PaletteColours.h"
#include "ui/common/QtText.h"
#include "ui/panes/LiveFilterList.h"
#include "ui/panes/MemoSelectView.h"
#include "ui/panes/TreeImages.h"
#include "vfolder/VFManager.h"

namespace {

QString Number(size_t n)
{
    return QLocale().toString(qulonglong(n));
}

} // namespace

// Carries a run's results to the window thread, tagged with the run's generation so
// that whatever a cancelled run still sends is dropped there. The pane waits for every
// run before it is destroyed, so it outlives every call made here.
class LiveFilterPane::Sink : public LiveFilterSink
{
public:
    Sink(LiveFilterPane* pane, uint64_t generation)
        : m_pane(pane)
        , m_generation(generation)
    { }

    void OnBatch(std::vector<LiveFilterHit> hits, size_t searched) override
    {
        // The vector sits behind a shared_ptr because the lambda's captures are const: a vector
        // captured directly would be copied, not moved, into OnBatch.
        auto batch = std::make_shared<std::vector<LiveFilterHit>>(std::move(hits));
        LiveFilterPane* pane = m_pane;
        uint64_t generation = m_generation;
        QMetaObject::invokeMethod(
            pane,
            [pane, generation, batch, searched] {
                pane->OnBatch(generation, std::move(*batch), searched);
            },
            Qt::QueuedConnection);
    }
    void OnFinished(
        LiveFilterOutcome outcome, size_t searched, size_t unreadable, ErrorCode error) override
    {
        LiveFilterPane* pane = m_pane;
        uint64_t generation = m_generation;
        // Queued behind the batches already posted, so the pane handles those first.
        QMetaObject::invokeMethod(
            pane, [=] { pane->OnFinished(generation, outcome, searched, unreadable, int(error)); },
            Qt::QueuedConnection);
    }

private:
    LiveFilterPane* m_pane;
    uint64_t m_generation;
};

LiveFilterPane::LiveFilterPane(MemoSelectView& tree, std::unique_ptr<LiveFilterCallback> callback)
    : QWidget(&tree)
    , m_tree(tree)
    , m_callback(std::move(callback))
{
    setObjectName(QStringLiteral("LiveFilter"));
    setAutoFillBackground(true);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("LiveFilterField"));
    m_field->setPlaceholderText(MessageText(kMsgLiveFilterPlaceholder));
    m_field->setClearButtonEnabled(true);
    m_keep = new QToolButton(this);
    m_keep->setObjectName(QStringLiteral("LiveFilterKeep"));
    m_keep->setIcon(ResourceIcon(QStringLiteral("vfolder-closed")));
    m_keep->setToolTip(MessageText(kMsgLiveFilterKeep));
    m_keep->setAutoRaise(true);
    m_keep->setFocusPolicy(Qt::NoFocus);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("LiveFilterCount"));
    m_count->setContentsMargins(4, 0, 4, 0);
    m_model = new LiveFilterModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("LiveFilterList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new LiveFilterDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The focus stays in the field: the list is moved in with Up and Down.
    m_list->setFocusPolicy(Qt::NoFocus);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(m_field);
    row->addWidget(m_keep);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(1);
    column->addLayout(row);
    column->addWidget(m_count);
    column->addWidget(m_list, 1);

    connect(m_field, &QLineEdit::textChanged, this, &LiveFilterPane::OnTextChanged);
    connect(m_keep, &QToolButton::clicked, this, &LiveFilterPane::KeepAsQuickFilter);
    connect(m_list, &QListView::activated, this, [this] { OpenSelected(); });
    m_field->installEventFilter(this);
    m_tree.installEventFilter(this);
    hide();
    PlaceOnTree();
}

LiveFilterPane::~LiveFilterPane()
{
    m_tree.removeEventFilter(this);
    // Releasing the runs here waits for their threads while the pane is still whole, since their
    // sinks may post to it until they end.
    m_run.reset();
    m_retired.clear();
}

bool LiveFilterPane::IsListShown() const
{
    // Blanks alone don't count as a query, but a text that fails to parse does: the count label
    // above the emptied list then shows its error.
    return m_shown && !m_field->text().trimmed().isEmpty();
}

void LiveFilterPane::ShowField()
{
    // Set before PlaceOnTree, which reads it to choose between hiding and laying out.
    m_shown = true;
    PlaceOnTree();
    show();
    raise();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

void LiveFilterPane::HideField()
{
    // Clearing a non-empty field emits textChanged, so OnTextChanged cancels the run and drops the
    // query before the pane is hidden.
    m_field->clear();
    m_shown = false;
    PlaceOnTree();
}

void LiveFilterPane::PlaceOnTree()
{
    if (!m_shown) {
        hide();
        m_tree.SetTopMargin(0);
        return;
    }
    bool list = IsListShown();
    m_count->setVisible(list);
    m_list->setVisible(list);
    // The 2 is the column layout's margin of 1 above and below the row: a 24 pixel field makes the
    // row 26 high.
    int rowHeight = std::max(m_field->sizeHint().height(), m_keep->sizeHint().height()) + 2;
    QRect area = m_tree.rect();
    // With a query the list stands in for the tree; without one the tree keeps the
    // rest of its area below the field.
    setGeometry(area.left(), area.top(), area.width(), list ? area.height() : rowHeight);
    m_tree.SetTopMargin(rowHeight);
}

// ---- runs ----

void LiveFilterPane::OnTextChanged(const QString& text)
{
    std::u16string field = FromQString(text);
    // Decided first, because StartRun overwrites m_completeText and clears m_hasComplete. Only a
    // list from a completed run can be narrowed.
    bool narrow = m_hasComplete && LiveFilterQuery::Narrows(m_completeText, field);
    CancelRun();
    // A fresh object for each text: the running search shares the previous query and may still be
    // reading it.
    auto query = std::make_shared<LiveFilterQuery>();
    std::string error;
    if (!query->Parse(field, error)) {
        m_query.reset();
        // No run will replace the list, so it is emptied at once and can't serve for narrowing.
        m_replacePending = false;
        m_model->Clear();
        m_hasComplete = false;
        ShowError(QString::fromUtf8(error.data(), qsizetype(error.size())));
        PlaceOnTree();
        return;
    }
    ShowError(QString());
    if (query->IsEmpty()) {
        m_query.reset();
        m_replacePending = false;
        m_model->Clear();
        m_hasComplete = false;
        PlaceOnTree();
        return;
    }
    m_query = std::move(query);
    StartRun(narrow);
    PlaceOnTree();
}

void LiveFilterPane::StartRun(bool narrow)
{
    SecureAString password = m_callback->SearchPassword();
    const bool withPassword = !password.IsNull();
    LiveFilterRequest request;
    request.query = m_query;
    request.root = std::u16string(m_tree.Store().RootFolder());
    request.password = std::move(password);
    request.keys = m_callback->SearchKeys();
    // A grown text matches a subset of the list shown, unless the password came or went.
    m_baseSearched = 0;
    if (narrow && withPassword == m_completeWithPassword) {
        request.useCandidates = true;
        request.candidates = m_model->Paths();
        m_baseSearched
            = m_completeSearched - std::min(m_completeSearched, request.candidates.size());
    }
    m_completeText = std::u16string(m_query->Field());
    m_completeWithPassword = withPassword;
    m_hasComplete = false;
    // The list shown stays until the new run has something to say, so that typing does
    // not make it blink; it is replaced as a whole then.
    m_replacePending = true;
    m_searching = true;
    m_run = LiveFilterRun::Start(std::move(request), std::make_shared<Sink>(this, m_generation));
    if (!m_run) {
        m_searching = false;
        m_count->setText(FormatMessageText(kMsgSearchFailed, int32_t(GetLastError())));
    }
}

void LiveFilterPane::CancelRun()
{
    // A new generation makes whatever the old run still delivers stale.
    ++m_generation;
    m_searching = false;
    if (m_run) {
        m_run->Cancel();
        // The cancelled run is set aside, not destroyed: its destructor joins the threads and
        // would hold up typing until they end.
        m_retired.push_back(std::move(m_run));
    }
    ReapRuns();
}

void LiveFilterPane::ReapRuns()
{
    std::erase_if(m_retired, [](const std::unique_ptr<LiveFilterRun>& run) {
        // Destroying a finished run only joins threads that have already ended.
        return run->IsFinished();
    });
}

void LiveFilterPane::OnBatch(uint64_t generation, std::vector<LiveFilterHit> hits, size_t searched)
{
    if (generation != m_generation)
        return;
    TakeOverList();
    m_model->Append(std::move(hits));
    // The view loses its current index when the model is reset, so a run's first matches select
    // row 0; later batches keep the user's choice.
    if (!m_list->currentIndex().isValid() && m_model->Count() > 0)
        m_list->setCurrentIndex(m_model->index(0));
    UpdateCount(searched, false, 0);
}

void LiveFilterPane::OnFinished(
    uint64_t generation, LiveFilterOutcome outcome, size_t searched, size_t unreadable, int error)
{
    // Done before the generation check, since the last message of a cancelled run is also a chance
    // to release it.
    ReapRuns();
    if (generation != m_generation)
        return;
    m_searching = false;
    // Covers a run that finished without having sent a batch: the previous matches still have to
    // go.
    TakeOverList();
    // The run may still be winding down when its message arrives; then it stays in m_run until the
    // next CancelRun retires it.
    if (m_run && m_run->IsFinished())
        m_run.reset();
    if (outcome == LiveFilterOutcome::Failed) {
        m_count->setText(FormatMessageText(kMsgSearchFailed, error));
        return;
    }
    // A run that didn't complete leaves a partial list, and narrowing that would lose matches.
    m_hasComplete = outcome == LiveFilterOutcome::Complete;
    m_completeSearched = m_baseSearched + searched;
    UpdateCount(searched, true, unreadable);
}

void LiveFilterPane::TakeOverList()
{
    if (!m_replacePending)
        return;
    m_replacePending = false;
    m_model->Clear();
}

void LiveFilterPane::UpdateCount(size_t searched, bool done, size_t unreadable)
{
    size_t matches = m_model->Count();
    searched += m_baseSearched;
    QString text = done ? MessageText(kMsgLiveFilterDone).arg(Number(matches), Number(searched))
                        : MessageText(kMsgLiveFilterRunning).arg(Number(matches), Number(searched));
    if (unreadable)
        text += MessageText(kMsgLiveFilterUnreadable).arg(Number(unreadable));
    m_count->setText(text);
}

void LiveFilterPane::ShowError(const QString& error)
{
    // The pattern's error is shown on the field itself, never in a box.
    const bool hadError = m_field->property("patternError").toBool();
    if (!hadError && error.isEmpty())
        return;
    m_field->setToolTip(error);
    // The error's red is chosen against the field's own background, in any theme; without
    // an error the field follows the theme again.
    m_field->setPalette(QPalette());
    if (!error.isEmpty()) {
        QPalette palette = m_field->palette();
        palette.setColor(QPalette::Text,
            ReadableTextColour(QColor(0xb0, 0x00, 0x20), palette.color(QPalette::Base)));
        m_field->setPalette(palette);
    }
    m_field->setProperty("patternError", !error.isEmpty());
    if (!error.isEmpty())
        m_count->setText(error);
}

// ---- keys and commands ----

bool LiveFilterPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_tree) {
        if (event->type() == QEvent::Resize)
            PlaceOnTree();
        // The tree is covered by the list: its focus belongs to the field. Passed on
        // after the tree has taken it (and made its pane the active one).
        if (event->type() == QEvent::FocusIn && IsListShown())
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Checked again because the list may have gone, or the focus moved on, before
                    // this queued call ran.
                    if (IsListShown() && m_tree.hasFocus())
                        m_field->setFocus(Qt::OtherFocusReason);
                },
                Qt::QueuedConnection);
        return false;
    }
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is dropped so that Enter and the arrows there work like the main keys.
        Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && modifiers == Qt::ControlModifier) {
            KeepAsQuickFilter();
            return true;
        }
        if (modifiers != Qt::NoModifier)
            return false;
        switch (key->key()) {
        case Qt::Key_Up:
            MoveSelection(-1);
            return true;
        case Qt::Key_Down:
            MoveSelection(1);
            return true;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            // sizeHintForRow gives -1 for an empty list; the max keeps the division valid. A 200
            // pixel viewport with 38 pixel rows pages by 200 / 38 - 1 = 4, so one row stays in
            // sight.
            int rowHeight = std::max(1, m_list->sizeHintForRow(0));
            int page = std::max(1, m_list->viewport()->height() / rowHeight - 1);
            MoveSelection(key->key() == Qt::Key_PageUp ? -page : page);
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OpenSelected();
            return true;
        case Qt::Key_Escape:
            HideField();
            m_callback->ActivateTree();
            return true;
        default:
            return false;
        }
    }
    return false;
}

void LiveFilterPane::MoveSelection(int step)
{
    int count = int(m_model->Count());
    if (count == 0)
        return;
    // With nothing selected, any step lands on row 0. Otherwise the result is clamped to the list:
    // 4 down from row 2 of 5 ends on row 4.
    int row = m_list->currentIndex().isValid() ? m_list->currentIndex().row() + step : 0;
    row = std::clamp(row, 0, count - 1);
    QModelIndex index = m_model->index(row);
    m_list->setCurrentIndex(index);
    m_list->scrollTo(index);
}

void LiveFilterPane::OpenSelected()
{
    if (!m_query || m_model->Count() == 0)
        return;
    QModelIndex current = m_list->currentIndex();
    size_t row = current.isValid() ? size_t(current.row()) : 0;
    // Held locally, like the address text below, because the tree calls can ask the user
    // something, and m_query may change meanwhile.
    std::shared_ptr<const LiveFilterQuery> query = m_query;
    NoteURI uri;
    if (!uri.InitByNotePath(m_model->Hit(row).path))
        return;
    std::u16string text(uri.GetFullURI());
    // The question the tree asks before its selection leaves a modified note; a Cancel
    // keeps everything as it is.
    if (!m_tree.OnSelChanging())
        return;
    // Selected in the tree and opened as the tree's action opens it (the password is
    // asked there for an encrypted note), so Escape finds it selected.
    if (!m_tree.ShowItemByURI(text, true, true))
        return;
    auto engine = std::make_unique<SearchEngine>();
    (void)engine->Init(false, false, nullptr);
    std::string error;
    if (engine->Prepare(query->HighlightPattern(), false, error))
        m_callback->ShowMatches(std::move(engine));
}

void LiveFilterPane::KeepAsQuickFilter()
{
    VFManager* manager = m_tree.VirtualFolders();
    if (!m_query || !manager)
        return;
    std::u16string pattern = m_query->GrepPattern();
    const bool includeEncrypted = !m_callback->SearchPassword().IsNull();
    // Notes below the root, their text searched for the same words.
    if (!manager->CreateGrepFolder(u"", pattern.c_str(), false, includeEncrypted, false, false))
        return;
    if (!m_tree.InsertVirtualFolder()) {
        ShowMessageBox(
            ToOwner(&m_tree), MessageView(kMsgCreateVFolderFailed), u"Vellu", MB_ICONERROR);
        return;
    }
    // Reached only on success, so a failure keeps the field and its text. Hiding comes before
    // ActivateTree: with the list still shown, eventFilter would send the tree's focus back to the
    // field.
    HideField();
    m_callback->ActivateTree();
}
