/*
 * Shows a help card for a search box and puts a clear button inside one. A single keeper object
 * remembers which box has which topic and owns the card now open, together with the shade behind
 * it. A box has to be registered, which happens when its "?" button is made, before the lookup by
 * focus or pointer can find it. Showing builds the shade and card anew and starts an
 * application-wide event filter; hiding keeps the widgets but stops that filter. The clear button
 * works apart from the keeper and listens to its own box.
 */
#include "look/SearchHelp.h"

#include "core/LookServices.h"
#include "look/Palette.h"
#include "look/Widgets.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace pelidor {

namespace {

// Name of the dynamic property by which a "?" button points to its box; RegisteredEditOf reads it
// back.
const char* const kHelpEdit = "SearchHelpEdit";

// The registered search boxes and the help now shown. One per process.
class TSearchHelpKeeper : public QObject {
public:
    QHash<QLineEdit*, TSearchHelpTopic> Edits;
    QPointer<QWidget> Shade;
    QPointer<QWidget> Card;

    void Register(QLineEdit* edit, TSearchHelpTopic topic)
    {
        // The check keeps a box registered twice from getting a second connection; its topic is
        // simply replaced. Removal on destruction uses the pointer as a key and does not
        // dereference it.
        if (!Edits.contains(edit))
            connect(edit, &QObject::destroyed, this, [this, edit] { Edits.remove(edit); });
        Edits.insert(edit, topic);
    }

    // Also false while the window around the shade is hidden, because isVisible takes the parents
    // into account.
    bool Shown() const { return Shade && Shade->isVisible(); }

    void Hide()
    {
        // The shade is hidden, not deleted, so the Close button can call this from its own click
        // signal without being destroyed in the middle of it. The next Show deletes it.
        if (Shade)
            Shade->hide();
        // Without this the filter would go on running for every event of the application. Removing
        // a filter that is not installed does nothing, so Hide may be called at any time.
        qApp->removeEventFilter(this);
    }

    void Show(QLineEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // While the help is open, Esc closes it before anything else sees the key, and a
        // press outside the card closes it too.
        if (!Shown())
            return false;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            Hide();
            return true;
        }
        // Qt hands a press that a label ignores on to its parent, the card. Stopping it here keeps
        // it from travelling on to the shade, where it would close the help.
        if (event->type() == QEvent::MouseButtonPress && watched == Card)
            return true;  // a press on the card itself keeps it open
        if (event->type() == QEvent::MouseButtonPress && watched == Shade) {
            Hide();
            return true;
        }
        // The shade has no layout and must be refitted by hand to keep covering its host. The
        // event is passed on, since the host has to handle its own resize.
        if (event->type() == QEvent::Resize && Shade && watched == Shade->parentWidget())
            Shade->setGeometry(Shade->parentWidget()->rect());
        return false;
    }
};

// With make false this may return null, so questions such as SearchHelpShown do not create a
// keeper as a side effect.
TSearchHelpKeeper* HelpKeeper(bool make)
{
    static QPointer<TSearchHelpKeeper> keeper;
    if (!keeper && make)
        keeper = new TSearchHelpKeeper;
    return keeper;
}

QLabel* HelpLabel(QWidget* parent, const QString& text, int size, TAlphaColor colour, bool bold, int x, int y, int w)
{
    QLabel* label = NewLabel(parent, text, size, colour, bold, TLabelForm().Height(0));
    // The height of 20 matches the row step of the intro and footer lines in Show; the title is
    // given 24 afterwards.
    label->setGeometry(x, y, w, 20);
    return label;
}

int Measure(const QString& text, bool bold)
{
    return int(MeasureTextWidth(text, 4, 0, bold));
}

// Builds the help from scratch, so theme colours, topic and host size are those of this moment.
// The box must not be null. The card is sized from its measured texts first and placed last, when
// its full height is known.
void TSearchHelpKeeper::Show(QLineEdit* edit)
{
    QWidget* window = edit->window();
    if (!window)
        return;
    // A box that was never registered gets the computers help.
    const THelpText help = SearchHelpText(Edits.value(edit, TSearchHelpTopic::shComputers));
    // Hide leaves the old shade in place, so it is removed here. Its card is a child and goes with
    // it, and both guarded pointers become null.
    delete Shade;
    // The host must be an ancestor of the box, because mapTo below converts the box's position
    // into the host's coordinates.
    QWidget* host = window->findChild<QWidget*>(QStringLiteral("ZoomRoot"));
    if (!host)
        host = window;

    auto* shade = new QWidget(host);
    shade->setObjectName(QStringLiteral("SearchHelpShade"));
    shade->setGeometry(host->rect());
    shade->setToolTip(QStringLiteral("Click outside the help to close it"));
    shade->installEventFilter(this);
    // This filter stays on the host after Hide, where the Shown check makes it idle. Installing it
    // again for the next help does not add a second one.
    host->installEventFilter(this);
    Shade = shade;

    auto* card = new QWidget(shade);
    card->setObjectName(QStringLiteral("SearchHelpCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    // The popup colour is written with its alpha, the accent without, so the border is opaque
    // whatever the accent's alpha is.
    card->setStyleSheet(QStringLiteral("QWidget#SearchHelpCard { background: %1; border: 2px solid %2; "
                                       "border-radius: 6px; }")
                            .arg(ToQColor(ThemePopupColor()).name(QColor::HexArgb), ToQColor(ThemeAccentColor()).name()));
    card->setToolTip(QStringLiteral("How this search box works. Esc, Close or a click outside closes it."));
    card->installEventFilter(this);
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setColor(QColor(0, 0, 0, 102));
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 3);
    card->setGraphicsEffect(shadow);
    Card = card;

    int tw = 0;
    int mw = 0;
    for (const TExample& example : help.Examples) {
        tw = std::max(tw, Measure(example.Text, true));
        mw = std::max(mw, Measure(example.Meaning, false));
    }
    // Two columns with a gap of 18: tw 100 and mw 200 give w 318. The meanings start at tw + 34 =
    // 134 (margin 16, column, gap) and end at 334, which is also 16 + w.
    int w = tw + 18 + mw;
    for (const QString& line : help.Intro + help.Footer)
        w = std::max(w, Measure(line, false));
    // The title is drawn at size 14 but measured at 12; the factor 1.2 covers the ratio of about
    // 1.17.
    w = std::max(w, int(1.2 * Measure(help.Title, true)));

    HelpLabel(card, help.Title, 14, ThemeTextColor(), true, 16, 12, w)->setFixedHeight(24);
    // From here y is the top of the next row. For the computers help, two intro lines take it from
    // 42 to 82, the heading sits at 90, six examples run from 112 to 256, and the footer ends at
    // 302, which makes the card 360 high.
    int y = 42;
    for (const QString& line : help.Intro) {
        HelpLabel(card, line, 12, ThemeTextColor(), false, 16, y, w);
        y += 20;
    }
    HelpLabel(card, QStringLiteral("Examples:"), 12, ThemeMutedTextColor(), true, 16, y + 8, w);
    y += 8 + 20 + 2;
    for (const TExample& example : help.Examples) {
        HelpLabel(card, example.Text, 12, ThemeAccentColor(), true, 16, y, tw);
        HelpLabel(card, example.Meaning, 12, ThemeTextColor(), false, tw + 34, y, mw);
        y += 24;
    }
    y += 6;
    for (const QString& line : help.Footer) {
        HelpLabel(card, line, 12, ThemeMutedTextColor(), false, 16, y, w);
        y += 20;
    }
    const QString closeCaption = QStringLiteral("Close");
    const int closeWidth = int(MeasureTextWidth(closeCaption, 32, 80, false));
    auto* close = new QPushButton(closeCaption, card);
    close->setObjectName(QStringLiteral("SearchHelpClose"));
    close->setToolTip(QStringLiteral("Closes this help (Esc does the same)"));
    // Clicking Close leaves the keyboard focus where it was, so typing can go on in the box.
    close->setFocusPolicy(Qt::NoFocus);
    close->setGeometry(16 + w - closeWidth, y + 8, closeWidth, 34);
    connect(close, &QPushButton::clicked, this, [this] { Hide(); });
    const QSize size(w + 32, y + 8 + 34 + 16);

    // Under the box, kept inside the window, never closer than 8 to an edge.
    const QPoint at = edit->mapTo(host, QPoint(0, edit->height()));
    int x = at.x();
    // With a host 800 wide and a card of 350, a box at x 600 would end at 950, so x becomes 442
    // and the right edge 792. A card too tall for the space below slides up in the same way and
    // may cover the box.
    if (x + size.width() > host->width() - 8)
        x = host->width() - size.width() - 8;
    int top = at.y() + 4;
    if (top + size.height() > host->height() - 8)
        top = host->height() - size.height() - 8;
    // In a host smaller than the card the subtraction can go negative; the left and top edges then
    // win, and the far side is cut off.
    card->setGeometry(std::max(8, x), std::max(8, top), size.width(), size.height());
    shade->show();
    shade->raise();
    // Filtering the whole application lets Esc close the help whichever control has the focus.
    qApp->installEventFilter(this);
}

// The registered box that the object is, or that its parents are, or that a "?" button
// on the way carries.
QLineEdit* RegisteredEditOf(QObject* object)
{
    // Without a keeper no box is registered, so the loop does not run and the answer is null, as
    // it is for a null object.
    TSearchHelpKeeper* keeper = HelpKeeper(false);
    for (QObject* o = object; keeper && o; o = o->parent()) {
        if (auto* edit = qobject_cast<QLineEdit*>(o); edit && keeper->Edits.contains(edit))
            return edit;
        // An object without the property yields a null pointer here, and the walk goes on to its
        // parent.
        if (auto* edit = qobject_cast<QLineEdit*>(o->property(kHelpEdit).value<QObject*>());
            edit && keeper->Edits.contains(edit))
            return edit;
    }
    return nullptr;
}

// The clear buttons follow their boxes' text.
class TClearButton : public QToolButton {
public:
    explicit TClearButton(QLineEdit* edit) : QToolButton(edit), FEdit(edit)
    {
        setObjectName(QStringLiteral("ClearButton"));
        setText(QStringLiteral("\u00D7"));
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        setAutoRaise(true);
        setToolTip(QStringLiteral("Clears the search (Esc does the same)"));
        setStyleSheet(QStringLiteral("QToolButton#ClearButton { border: none; background: transparent; color: %1; "
                                     "padding: 0px; }")
                          .arg(ToQColor(ThemeMutedTextColor()).name()));
        // Adds to the margin the box already has, so long text stops before the button instead of
        // running under it.
        QMargins margins = edit->textMargins();
        margins.setRight(margins.right() + 24);
        edit->setTextMargins(margins);
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this] { Follow(); });
        connect(this, &QToolButton::clicked, this, [this] { ClearClick(); });
        // The box may already have its size and text, and no signal will report those, so both are
        // applied once by hand.
        Place();
        Follow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == FEdit && event->type() == QEvent::Resize)
            Place();
        return QToolButton::eventFilter(watched, event);
    }

private:
    // Leaves 2 pixels at the right edge: in a box 200 wide the button covers 174 to 198.
    void Place() { setGeometry(FEdit->width() - 26, 0, 24, FEdit->height()); }
    void Follow() { setVisible(!FEdit->text().isEmpty()); }
    void ClearClick()
    {
        // The page reacts as to Esc; a box that still holds text is emptied as if typed.
        if (!FEdit->text().isEmpty()) {
            // sendEvent delivers at once and does not take ownership, so the event can live on the
            // stack and its effect on the text can be tested right after.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(FEdit, &escape);
        }
        if (!FEdit->text().isEmpty()) {
            FEdit->clear();
            // clear() emits textChanged but not textEdited, so listeners that wait for user edits
            // are told separately.
            Q_EMIT FEdit->textEdited(QString());
        }
        hide();
        // The handler of Esc may have hidden the box; focus goes back only if it is still visible.
        if (FEdit->isVisible())
            FEdit->setFocus();
    }

    // Also the button's parent, which deletes the button with the box.
    QLineEdit* FEdit;
};

}  // namespace

// Any topic other than shDocuments gets the computers text. Show gives each entry one row of fixed
// height and widens the card to the longest, so a long sentence is better split into two entries.
THelpText SearchHelpText(TSearchHelpTopic topic)
{
    if (topic == TSearchHelpTopic::shDocuments)
        return {QStringLiteral("How to search documents"),
                {QStringLiteral("Type part of a file name. Capital letters do not matter."),
                 QStringLiteral("With Folder names too switched on, folder names count as well.")},
                {{QStringLiteral("invoice 2024"), QStringLiteral("names with both words (a & between them is the same)")},
                 {QStringLiteral("invoice | quote"), QStringLiteral("either word: | means \"or\" (Shift and the \\ key)")},
                 {QStringLiteral("invoice !draft"), QStringLiteral("invoices, but not the drafts: ! leaves out")},
                 {QStringLiteral("\"!folder name\""),
                  QStringLiteral("text in quotes is taken as it is, even with ! or spaces")},
                 {QStringLiteral("clients\\acme"), QStringLiteral("a word with \\ is a piece of a path: acme inside clients")},
                 {QStringLiteral("/srv/work/Budget.xlsx"), QStringLiteral("a pasted full path shows that file or folder")},
                 {QStringLiteral("/srv/work 2024 !draft"), QStringLiteral("words after a folder path search only that folder")}},
                {QStringLiteral("Up and Down pick a document, Enter opens it, Esc empties the box."),
                 QStringLiteral("F1 or the ? button shows this help again.")}};
    return {QStringLiteral("How to search computers"),
            {QStringLiteral("Type words to find computers. Capital letters do not matter,"),
             QStringLiteral("and part of a word is enough (desk finds Desktop).")},
            {{QStringLiteral("kelvo desk"), QStringLiteral("both words must be there (a & between them is the same)")},
             {QStringLiteral("nord | fjord"), QStringLiteral("either word: | means \"or\" (Shift and the \\ key)")},
             {QStringLiteral("laptop !sbc"), QStringLiteral("laptops, but not the ones with sbc: ! leaves out")},
             {QStringLiteral("!offline"), QStringLiteral("only ! words: every computer except the offline ones")},
             {QStringLiteral("\"kelvo desk\""), QStringLiteral("text in quotes is taken as it is, side by side")},
             {QStringLiteral("\"!test\""), QStringLiteral("finds the text !test itself instead of leaving it out")}},
            {QStringLiteral("Search in (next to the box) picks which details are searched."),
             QStringLiteral("Esc empties the box. F1 or the ? button shows this help again.")}};
}

// Registers the box as well as making the button, so F1 lookup works from here on. The box must
// not be null, and placing the button is left to the caller.
QPushButton* AddSearchHelpButton(QWidget* parent, QLineEdit* edit, TSearchHelpTopic topic)
{
    TSearchHelpKeeper* keeper = HelpKeeper(true);
    keeper->Register(edit, topic);
    auto* button = new QPushButton(QStringLiteral("?"), parent);
    button->setObjectName(QStringLiteral("SearchHelp"));
    button->setFixedWidth(30);
    button->setProperty(kHelpEdit, QVariant::fromValue<QObject*>(edit));
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(QStringLiteral("How to search: words, | for \"or\", ! to leave out, \"quotes\" and more (F1 in "
                                      "the box shows it too)"));
    // The guarded pointer turns null if the box goes first; a click then opens nothing.
    QPointer<QLineEdit> target = edit;
    QObject::connect(button, &QPushButton::clicked, button, [target] {
        if (SearchHelpShown())
            HideSearchHelp();
        else if (target)
            ShowSearchHelp(target);
    });
    return button;
}

void ShowSearchHelp(QLineEdit* edit)
{
    if (edit)
        HelpKeeper(true)->Show(edit);
}

// Tries the focused control first and then the one under the pointer, so a box can be explained
// without being clicked into. False tells the caller that no help was opened.
bool ShowSearchHelpForFocused(QWidget* window)
{
    if (!HelpKeeper(false) || !window)
        return false;
    QLineEdit* edit = RegisteredEditOf(window->focusWidget());
    if (!edit)
        edit = RegisteredEditOf(QApplication::widgetAt(QCursor::pos()));
    if (!edit || !edit->isVisible())
        return false;
    ShowSearchHelp(edit);
    return true;
}

bool SearchHelpShown()
{
    TSearchHelpKeeper* keeper = HelpKeeper(false);
    return keeper && keeper->Shown();
}

void HideSearchHelp()
{
    if (TSearchHelpKeeper* keeper = HelpKeeper(false))
        keeper->Hide();
}

QWidget* SearchHelpCard()
{
    TSearchHelpKeeper* keeper = HelpKeeper(false);
    // Null once the help is hidden, even though the card itself exists until the next Show.
    return keeper && keeper->Shown() ? keeper->Card.data() : nullptr;
}

QToolButton* AddClearButton(QLineEdit* edit)
{
    // The box owns the new button; a null box gives null.
    return edit ? new TClearButton(edit) : nullptr;
}

}  // namespace pelidor
