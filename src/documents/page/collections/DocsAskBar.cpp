// The ask bar: the page's one place to ask for a short text, a card over the page with the
// question, a one-line box or a memo, and OK and Cancel. The rest of the page stays usable.

#include "documents/page/opening/DocsOpenWidgets.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsPageWidgets.h"
#include "look/AskPanel.h"
#include "look/Pointer.h"
#include "look/Zoom.h"
#include "documents/page/collections/DocsAskBar.h"
#include "documents/page/collections/DocsCollMenuRules.h"

#include <QFontDatabase>
#include <algorithm>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace pelidor {

using namespace docs;

namespace {

// The wanted box widths, in units. OpenAsk applies them afresh for each question, and FitAskBox
// may then narrow the box. Both must stay at 120 or more, since FitAskBox uses them as the upper
// bound of a clamp that starts at 120.
constexpr int kEditWidth = 380;
constexpr int kMemoWidth = 560;

bool IsEnter(int key)
{
    // Qt reports the main Return key and the keypad's Enter as two different keys, and both have
    // to confirm.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QPlainTextEdit* Memo(QWidget* memo)
{
    // An unchecked cast, valid because BuildAskBar stores a QPlainTextEdit in FAskMemo. Storing
    // another kind of widget there would make this undefined behaviour.
    return static_cast<QPlainTextEdit*>(memo);
}

// The input box of a shown row: as wide as wanted (units), less where the page is too narrow
// for it and the row's buttons, but never under 120.
void FitAskBox(QWidget* row, QWidget* box, int want)
{
    const double scale = UnitScaleAt(row);
    int others = 0;
    int gaps = 0;
    // Direct children alone count: in the memo row the column holding both buttons is one child,
    // and its buttons must not be added a second time.
    for (QWidget* child : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child == box || child->isHidden())
            continue;
        // A button with a fixed width shows it in its minimum, while the memo's button column
        // shows it in its size hint, so the larger of the two is taken.
        others += std::max(child->minimumWidth(), child->sizeHint().width());
        ++gaps;
    }
    // Widths are measured in pixels and divided by the scale to get units. At scale 1, a row of
    // 500 with two other children of 80 and a spacing of 8 leaves 500 - 160 - 16 = 324, so the
    // one-line box gets 324. A row of 700 leaves 524, which the clamp cuts to 380.
    const double room = (row->width() - others - gaps * row->layout()->spacing()) / scale;
    const int width = std::clamp(int(room), 120, want);
    // Equal minimum and maximum widths fix the box's width, while its height limits are passed
    // back as they were.
    SetSizeUnits(box, width, MinimumSizeUnits(box).height(), width, MaximumSizeUnits(box).height());
}

}  // namespace

// Has to run once before the other methods, which use the card, rows and boxes without a null
// check. The rows hang under the card and the boxes under their rows, so Qt deletes them together
// with the card.
void TDocsAskBar::BuildAskBar()
{
    TAskCard* bar = MakeAskPanel(&FPage);
    bar->setObjectName(QStringLiteral("AskBar"));
    FPage.FUi.AskBar = bar;
    FAskLabel = WrappedLabel(bar, QStringLiteral("AskQuestion"), 12, ThemeTextColor(), false);
    FAskLabel->setMinimumHeight(22);  // a longer question takes the lines it needs

    // The one-line row: the box, OK and Cancel.
    FAskRow = new QWidget(bar);
    FAskRow->setObjectName(QStringLiteral("AskRow"));
    FAskRow->setFixedHeight(30);
    auto* row = new QHBoxLayout(FAskRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    FAskEdit = new QLineEdit(FAskRow);
    FAskEdit->setObjectName(QStringLiteral("AskEdit"));
    FAskEdit->setFixedWidth(kEditWidth);
    FAskEdit->setPlaceholderText(QStringLiteral("Type here. Enter: OK. Esc: cancel."));
    FAskEdit->setToolTip(FAskEdit->placeholderText());
    row->addWidget(FAskEdit);
    QPushButton* ok = MakeButton(FAskRow, QStringLiteral("OK"), QString(), 28, 80);
    QPushButton* cancel = MakeButton(FAskRow, QStringLiteral("Cancel"), QString(), 28, 80);
    // The object names come from the captions, giving AskOK and AskCancel, so a changed caption
    // also changes the name that a lookup or style rule would need.
    for (QPushButton* button : {ok, cancel}) {
        button->setObjectName(QStringLiteral("Ask") + button->text());
        row->addWidget(button);
    }
    row->addStretch(1);
    // The page is the context object, so the connection ends with the page. The lambda still holds
    // a bare this, so the ask bar must live as long as its page.
    QObject::connect(ok, &QPushButton::clicked, &FPage, [this] { AskOk(); });
    QObject::connect(cancel, &QPushButton::clicked, &FPage, [this] { HideAsk(); });
    new TKeyTaker(FAskEdit, [this](int key, Qt::KeyboardModifiers shift) { return AskEditKeyDown(key, shift); });

    // The several-lines row: the memo, and OK over Cancel beside it.
    FAskMemoRow = new QWidget(bar);
    FAskMemoRow->setObjectName(QStringLiteral("AskMemoRow"));
    FAskMemoRow->setFixedHeight(200);
    auto* memoRow = new QHBoxLayout(FAskMemoRow);
    memoRow->setContentsMargins(0, 0, 0, 0);
    memoRow->setSpacing(8);
    auto* memo = new QPlainTextEdit(FAskMemoRow);
    FAskMemo = memo;
    memo->setObjectName(QStringLiteral("AskMemo"));
    memo->setFixedWidth(kMemoWidth);
    memo->setPlaceholderText(QStringLiteral(
        "Type or paste here; Enter starts a new line, Tab indents. Ctrl+Enter: OK. Esc: cancel."));
    memoRow->addWidget(memo);
    auto* side = new QWidget(FAskMemoRow);
    side->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);  // as wide as its buttons, icons included
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(8);
    QPushButton* memoOk = MakeButton(side, QStringLiteral("OK"), QStringLiteral("Keep this text (Ctrl+Enter)"), 0, 96);
    QPushButton* memoCancel = MakeButton(side, QStringLiteral("Cancel"),
                                         QStringLiteral("Close without changing anything (Esc)"), 0, 96);
    for (QPushButton* button : {memoOk, memoCancel}) {
        // The longer prefix gives AskMemoOK and AskMemoCancel, distinct from the one-line row's
        // buttons.
        button->setObjectName(QStringLiteral("AskMemo") + button->text());
        button->setFixedHeight(30);
        sideColumn->addWidget(button);
    }
    sideColumn->addStretch(1);
    memoRow->addWidget(side);
    memoRow->addStretch(1);
    FAskMemoRow->hide();
    QObject::connect(memoOk, &QPushButton::clicked, &FPage, [this] { AskOk(); });
    QObject::connect(memoCancel, &QPushButton::clicked, &FPage, [this] { HideAsk(); });
    new TKeyTaker(memo, [this](int key, Qt::KeyboardModifiers shift) { return AskMemoKeyDown(key, shift); });
}

void TDocsAskBar::ShowAsk(const QString& caption, const QString& text, std::function<void(const QString&)> done,
                        bool emptyOk)
{
    OpenAsk(caption, text, std::move(done), emptyOk, false, false);
}

void TDocsAskBar::ShowAskLines(const QString& caption, const QString& text, std::function<void(const QString&)> done,
                             bool emptyOk, bool fixedWidth)
{
    OpenAsk(caption, text, std::move(done), emptyOk, true, fixedWidth);
}

// Sets the state that AskOk reads later, fills the box in use, then shows and sizes the card. The
// focus comes last, through a queued call.
void TDocsAskBar::OpenAsk(const QString& caption, const QString& text, std::function<void(const QString&)> done,
                        bool emptyOk, bool lines, bool fixedWidth)
{
    // A question still open is replaced without its answer.
    FAskDone = std::move(done);
    FAskEmptyOk = emptyOk;
    // AskOk uses this flag to choose the box it reads, so it must agree with the row made visible
    // below.
    FAskLines = lines;
    FAskRow->setVisible(!lines);
    FAskMemoRow->setVisible(lines);
    FAskLabel->setText(caption);
    QWidget* input = FAskEdit;
    if (lines) {
        QPlainTextEdit* memo = Memo(FAskMemo);
        // Starting from the memo's current font and changing just the family keeps its size. The
        // same memo serves every question, so family and wrapping are set both ways, or a
        // fixed-width question would leave its look to the next one.
        QFont font = memo->font();
        font.setFamily(fixedWidth ? QFontDatabase::systemFont(QFontDatabase::FixedFont).family()
                                  : FPage.FUi.AskBar->font().family());
        memo->setFont(font);
        memo->setLineWrapMode(fixedWidth ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        memo->setPlainText(text);
        input = memo;
    } else {
        FAskEdit->setText(text);
    }
    FPage.FUi.AskBar->raise();
    QWidget* row = lines ? FAskMemoRow : FAskRow;
    const int want = lines ? kMemoWidth : kEditWidth;
    // Goes back to the full wanted width first, because an earlier opening on a narrow page may
    // have left the box smaller. FitAskBox measures the row, so it has to follow ShowAskPanel.
    SetSizeUnits(input, want, MinimumSizeUnits(input).height(), want, MaximumSizeUnits(input).height());
    ShowAskPanel(FPage.FUi.AskBar, FAskLabel, row);
    FitAskBox(row, input, want);
    QPointer<QWidget> bar(FPage.FUi.AskBar);
    QPointer<QWidget> box(input);
    // Queued, so the focus moves once control is back in the event loop and not in the middle of
    // the click or key press that opened the question.
    QMetaObject::invokeMethod(
        &FPage,
        [bar, box] {
            // By then the question may be closed, replaced by one using the other row, or its
            // widgets deleted, which turns the QPointers null. The focus is then left where it is.
            if (!bar || !bar->isVisible() || !box || !box->isVisible())
                return;
            box->setFocus();
            if (auto* edit = qobject_cast<QLineEdit*>(box.data()))
                edit->selectAll();
            else if (auto* memo = qobject_cast<QPlainTextEdit*>(box.data()))
                memo->selectAll();
        },
        Qt::QueuedConnection);
}

void TDocsAskBar::AskOk()
{
    if (FPage.FUi.AskBar->isHidden())
        return;
    const QString answer = AskAnswer(FAskLines ? Memo(FAskMemo)->toPlainText() : FAskEdit->text(), FAskLines);
    if (!AskAcceptable(answer, FAskEmptyOk))
        return;  // refused without a word: the bar stays open
    // The callback is moved out first because HideAsk clears FAskDone. It runs after the bar is
    // hidden so that it can open a follow-up question, which a later HideAsk would close again.
    const std::function<void(const QString&)> done = std::move(FAskDone);
    HideAsk();
    if (done)
        done(answer);
}

// Serves as Cancel and as the first step of a confirmed OK. Clearing the callback drops it, with
// all it captured, without calling it.
void TDocsAskBar::HideAsk()
{
    FAskDone = nullptr;
    FPage.FUi.AskBar->hide();
    FPage.FocusSearch();
}

bool TDocsAskBar::AskShown() const
{
    // isHidden looks at the card's own state, so an open question still counts as shown while the
    // page or window around it is not visible.
    return !FPage.FUi.AskBar->isHidden();
}

// True means the key was dealt with here, and false leaves it to the box. Modifiers are ignored,
// so Ctrl+Enter confirms here too.
bool TDocsAskBar::AskEditKeyDown(int key, Qt::KeyboardModifiers)
{
    if (IsEnter(key)) {
        AskOk();
        return true;
    }
    if (key == Qt::Key_Escape) {
        HideAsk();
        return true;
    }
    return false;
}

bool TDocsAskBar::AskMemoKeyDown(int key, Qt::KeyboardModifiers shift)
{
    // testFlag asks for Ctrl among the modifiers, not Ctrl alone, so the keypad's Enter, which
    // brings a modifier of its own, still confirms.
    if (IsEnter(key) && shift.testFlag(Qt::ControlModifier)) {
        AskOk();
        return true;
    }
    if (key == Qt::Key_Escape) {
        HideAsk();
        return true;
    }
    return false;  // plain Enter starts a new line
}

}  // namespace pelidor
