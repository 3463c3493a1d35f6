/*
 * Builds the People tab of the settings and handles what is done on it: listing who can sign in,
 * changing their rights, adding somebody, showing a new key once and listing recent changes. One
 * TPeopleTab, a child of the main form, holds the widgets and the little state there is. Server
 * work goes through PeopleApi; an answer is turned into rows by FillPeople, which stores each
 * person's state as properties on the row buttons. A click reads those properties back, sends the
 * change and then usually loads the list again. BuildPeopleTab has to run first, since the other
 * methods use the widgets it makes. Heights are worked out in units that don't depend on the zoom
 * and turned into pixels late.
 */
#include "app/settings/SettingsPeople.h"

#include "app/MainForm.h"
#include "app/menus/PopupMenu.h"
#include "app/settings/SettingsPage.h"
#include "app/settings/SettingsPeopleRules.h"
#include "core/Api.h"
#include "core/Basics.h"
#include "core/Remote.h"
#include "look/Palette.h"
#include "look/SettingsColumns.h"
#include "look/TextFit.h"
#include "look/Widgets.h"
#include "look/Zoom.h"
#include "platform/Json.h"
#include "platform/Text.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>

namespace pelidor {

namespace {

// A width or height in units of a widget's pixels.
int ToUnits(int pixels)
{
    const double scale = ContentZoomScale();
    // At a scale of 1.5, 100 pixels are 66.67 and so 67 units. A scale of zero or less would break
    // the division, so the pixels are then returned as they are.
    return scale > 0 ? int(std::lround(pixels / scale)) : pixels;
}

// The caption doubles as the object name, so a changed caption also changes the name by which the
// box can be found.
QCheckBox* NewCheck(QWidget* parent, const QString& caption, int width, bool checked, const QString& hint)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(caption);
    box->setChecked(checked);
    box->setToolTip(hint);
    // The width passed in is a minimum: a caption that needs 135 gets 135 even where 120 was asked
    // for, so its text isn't cut.
    box->setFixedSize(std::max(width, box->sizeHint().width()), 24);
    return box;
}

// A label whose lines wrap and whose height is the room its lines need.
QLabel* Wrapping(QLabel* label)
{
    label->setWordWrap(true);
    // Lifts any height limits the label came with; a label held at one line's height would cut the
    // text it wraps.
    label->setMinimumHeight(0);
    label->setMaximumHeight(QWIDGETSIZE_MAX);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A row of controls side by side, 6 apart, in the parent's layout when it has one.
QWidget* NewRow(QWidget* parent, int height)
{
    QWidget* row = SettingsButtonRow(parent, height, 0, 6);
    if (parent->layout())
        parent->layout()->addWidget(row);
    return row;
}

// A list made here has no scroll bars, selection or focus. Whoever fills it must also set its
// height to the sum of its rows, as LayOutPeopleRows and FillPeopleLog do, or the lower rows are
// cut off.
QListWidget* NewList(QWidget* parent, const QString& name, int height, const QString& hint)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setToolTip(hint);
    list->setFixedHeight(height);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFocusPolicy(Qt::NoFocus);
    SetStackMargins(list, 0, 0, 24, 0);
    return list;
}

// The tags of a row button: the person's id, the text tag and the number tag.
qint32 IdOf(const QObject* button) { return button->property("peopleId").toInt(); }
// On most buttons the word is the right to change, such as "msp" or "admin". On the More button it
// is the person's name, and ShownOf then tells whether that person is turned off.
QString WordOf(const QObject* button) { return button->property("peopleWord").toString(); }
bool ShownOf(const QObject* button) { return button->property("peopleShown").toInt() != 0; }

}  // namespace

// Finds the tab by its type among the form's direct children, which works because the constructor
// makes the form its parent. Returns null until BuildPeopleTab has made one.
TPeopleTab* PeopleTabOf(TMainForm& form)
{
    for (QObject* child : form.children())
        if (auto* tab = dynamic_cast<TPeopleTab*>(child))
            return tab;
    return nullptr;
}

QListWidget* PeopleListOf(TMainForm& form)
{
    TPeopleTab* tab = PeopleTabOf(form);
    return tab ? tab->FPeopleList : nullptr;
}

void BuildPeopleTab(TMainForm& form, QWidget* parent)
{
    // Takes the tab object that is already there, if any, so that a form has one of them and
    // PeopleTabOf has one answer.
    TPeopleTab* tab = PeopleTabOf(form);
    if (!tab)
        tab = new TPeopleTab(form);
    tab->BuildPeopleTab(parent);
}

// The form is the QObject parent: it deletes the tab, and the tab can rely on FForm for its own
// lifetime.
TPeopleTab::TPeopleTab(TMainForm& form) : QObject(&form), FForm(form)
{
    setObjectName(QStringLiteral("PeopleTab"));
}

// ---- building ----------------------------------------------------------------------

QWidget* TPeopleTab::MakePeopleBox(const QString& name, int height)
{
    auto* box = new QFrame(FPeopleBoxes);
    box->setObjectName(name);
    box->setFixedHeight(height);
    // The designed height is kept as a property because the box's real height changes with
    // wrapping and zoom. FitBoxes reads it back as the least height.
    box->setProperty("peopleBoxHeight", height);
    // The 4 above and 8 below are counted again as fixed numbers in FitBoxes, so change both
    // places together.
    SetStackMargins(box, 0, 4, 24, 8);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    // Boxes start hidden and FitBoxes leaves hidden ones out, so they take no room until
    // ShowPeopleBox opens them.
    box->hide();
    return box;
}

void TPeopleTab::BuildPeopleTab(QWidget* parent)
{
    // Null when the parent is some other kind of widget; Relayout then does nothing.
    FStack = dynamic_cast<TScrollStack*>(parent);

    QLabel* title = NewLabel(parent, QStringLiteral("People"), 18, ThemeTextColor(), true);
    title->setFixedHeight(36);
    // A label that lets the mouse through gets no hover and so shows no tooltip. The attribute is
    // therefore cleared on the labels here that carry a hint.
    title->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    title->setToolTip(QStringLiteral("Who can sign in to this server and what each person may use"));

    // The help's height follows its lines; its holder keeps that height in the stack.
    FHelpHolder = new QWidget(parent);
    FHelpHolder->setObjectName(QStringLiteral("PeopleHelpHolder"));
    FHelpHolder->setFixedHeight(70);
    SetStackMargins(FHelpHolder, 0, 0, 24, 0);
    FPeopleHelp = NewLabel(FHelpHolder,
                           QStringLiteral("MSP work: Today, Computers, Alerts and BitLocker keys. Office work: "
                                          "Documents and Apps. Administrator: may manage people here (always has "
                                          "both areas). Publish: may hand out new Pelidorion versions to everyone. "
                                          "Press a button to give or take; the person's Pelidorion follows within "
                                          "about a minute."),
                           12, ThemeMutedTextColor(), false);
    FPeopleHelp->setObjectName(QStringLiteral("PeopleHelp"));
    Wrapping(FPeopleHelp);
    FPeopleHelp->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    FPeopleHelp->setToolTip(QStringLiteral("What the rights mean"));
    // The help label is in no layout. The filter sees the holder's resizes and FitHelpHeight sizes
    // the label and the holder from them.
    FHelpHolder->installEventFilter(this);

    QWidget* row = NewRow(parent, 36);
    QPushButton* add = SettingsButton(row, QStringLiteral("Add a person..."), 130,
                                 QStringLiteral("Makes a new sign-in for somebody and shows their personal key once"));
    connect(add, &QPushButton::clicked, this, [this] { PeopleAddClick(); });
    QPushButton* refresh =
        SettingsButton(row, QStringLiteral("Refresh"), 100, QStringLiteral("Reads the list of people from the server again"));
    // The lambda drops the checked flag that clicked carries; connected directly, that flag would
    // arrive as keepStatus.
    connect(refresh, &QPushButton::clicked, this, [this] { LoadPeople(); });
    FPeopleNote = NewLabel(row, QString(), 12, ThemeMutedTextColor(), false);
    FPeopleNote->setObjectName(QStringLiteral("PeopleNote"));
    FPeopleNote->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    FPeopleNote->setToolTip(QStringLiteral("What the server said last"));
    FPeopleNote->setContentsMargins(8, 0, 24, 0);
    ElideLabel(FPeopleNote);
    // The stretch of 1 gives the note what the two buttons leave of the row. The cast relies on
    // the row having a horizontal layout.
    static_cast<QHBoxLayout*>(row->layout())->addWidget(FPeopleNote, 1);

    FPeopleBoxes = new TStackBox(parent);
    FPeopleBoxes->setObjectName(QStringLiteral("PeopleBoxes"));
    // Zero height while no box is open; FitBoxes raises it to the sum of the open boxes.
    FPeopleBoxes->setFixedHeight(0);
    FPeopleBoxes->SetAutoArrange(true);
    FPeopleBoxes->installEventFilter(this);

    // The add box.
    FPeopleAddBox = MakePeopleBox(QStringLiteral("PeopleAddBox"), 198);
    auto* addLayout = FPeopleAddBox->layout();
    addLayout->addWidget(NewLabel(FPeopleAddBox, QStringLiteral("Add a person"), 14, ThemeTextColor(), true));
    FPeopleAddName = new QLineEdit(FPeopleAddBox);
    FPeopleAddName->setObjectName(QStringLiteral("PeopleAddName"));
    FPeopleAddName->setMaxLength(100);
    FPeopleAddName->setFixedHeight(28);
    FPeopleAddName->setPlaceholderText(QStringLiteral("Name as your colleagues know them, for example Maria Jensen"));
    FPeopleAddName->setToolTip(QStringLiteral("Shown next to everything this person shares and completes"));
    addLayout->addWidget(FPeopleAddName);
    FPeopleAddEmail = new QLineEdit(FPeopleAddBox);
    FPeopleAddEmail->setObjectName(QStringLiteral("PeopleAddEmail"));
    FPeopleAddEmail->setMaxLength(200);
    FPeopleAddEmail->setFixedHeight(28);
    FPeopleAddEmail->setPlaceholderText(QStringLiteral("E-mail (optional, only shown here)"));
    FPeopleAddEmail->setToolTip(QStringLiteral("Only to tell people apart; Pelidorion sends no e-mail"));
    addLayout->addWidget(FPeopleAddEmail);
    // The check boxes go on as many lines as the box's width needs.
    auto* checks = new TFlowRow(FPeopleAddBox, 6, 4);
    checks->setObjectName(QStringLiteral("PeopleAddChecks"));
    checks->setFixedHeight(24);
    addLayout->addWidget(checks);
    // Kept so that FitBoxes can ask how high the row gets at a given width.
    FAddChecks = checks;
    // PeopleAddClick sets these same starting ticks again on each opening, so a changed default
    // belongs in both places.
    FPeopleAddMsp = NewCheck(checks, QStringLiteral("MSP work"), 120, true,
                             QStringLiteral("Today, Computers, Alerts and BitLocker keys"));
    FPeopleAddOffice = NewCheck(checks, QStringLiteral("Office work"), 120, true, QStringLiteral("Documents and Apps"));
    FPeopleAddAdmin = NewCheck(checks, QStringLiteral("Administrator"), 140, false,
                               QStringLiteral("May manage people here; always has both areas"));
    FPeopleAddPublish =
        NewCheck(checks, QStringLiteral("May publish app versions"), 220, false,
                 QStringLiteral("May hand out a new Pelidorion version to everyone (Settings > Install and updates)"));
    QWidget* addButtons = NewRow(FPeopleAddBox, 30);
    connect(SettingsButton(addButtons, QStringLiteral("Add and show key"), 150,
                      QStringLiteral("Makes the sign-in on the server and shows the person's key once")),
            &QPushButton::clicked, this, [this] { PeopleAddSaveClick(); });
    connect(SettingsButton(addButtons, QStringLiteral("Cancel"), 90,
                      QStringLiteral("Closes this box without adding anybody")),
            &QPushButton::clicked, this, [this] { PeopleAddCancelClick(); });
    static_cast<QHBoxLayout*>(addButtons->layout())->addStretch(1);

    // The key box.
    FPeopleKeyBox = MakePeopleBox(QStringLiteral("PeopleKeyBox"), 140);
    FPeopleKeyTitle = NewLabel(FPeopleKeyBox, QString(), 14, ThemeTextColor(), true);
    FPeopleKeyTitle->setObjectName(QStringLiteral("PeopleKeyTitle"));
    Wrapping(FPeopleKeyTitle);
    FPeopleKeyBox->layout()->addWidget(FPeopleKeyTitle);
    QLabel* keyText = NewLabel(FPeopleKeyBox,
                               QStringLiteral("Copy it now: Pelidorion cannot show this key again (the server keeps "
                                              "only a fingerprint of it). The person pastes it in Settings > Server. "
                                              "Give it to them safely, for example by phone or in person. Lost? Use "
                                              "New key."),
                               12, ThemeTextColor(), false);
    Wrapping(keyText);
    FPeopleKeyBox->layout()->addWidget(keyText);
    QWidget* keyRow = NewRow(FPeopleKeyBox, 30);
    FPeopleKeyEdit = new QLineEdit(keyRow);
    FPeopleKeyEdit->setObjectName(QStringLiteral("PeopleKeyEdit"));
    // Read-only still lets the key be selected and copied by hand, but not altered by a stray
    // keystroke.
    FPeopleKeyEdit->setReadOnly(true);
    FPeopleKeyEdit->setFixedHeight(28);
    FPeopleKeyEdit->setToolTip(QStringLiteral("The personal key (shown only now)"));
    keyRow->layout()->addWidget(FPeopleKeyEdit);
    connect(SettingsButton(keyRow, QStringLiteral("Copy"), 80, QStringLiteral("Puts the key on the clipboard")),
            &QPushButton::clicked, this, [this] { PeopleKeyCopyClick(); });
    connect(SettingsButton(keyRow, QStringLiteral("I have copied it"), 130,
                      QStringLiteral("Closes this box; the key disappears from the screen")),
            &QPushButton::clicked, this, [this] { PeopleKeyDoneClick(); });

    // The ask box.
    FPeopleAskBox = MakePeopleBox(QStringLiteral("PeopleAskBox"), 110);
    FPeopleAskLabel = NewLabel(FPeopleAskBox, QString(), 13, ThemeTextColor(), false);
    FPeopleAskLabel->setObjectName(QStringLiteral("PeopleAskLabel"));
    Wrapping(FPeopleAskLabel);
    FPeopleAskBox->layout()->addWidget(FPeopleAskLabel);
    QWidget* askRow = NewRow(FPeopleAskBox, 30);
    // This box serves three questions. ShowPeopleAsk puts in the caption and hint that fit the one
    // being asked.
    FPeopleAskYes = SettingsButton(askRow, QStringLiteral("Yes"), 150, QString());
    FPeopleAskYes->setObjectName(QStringLiteral("PeopleAskYes"));
    connect(FPeopleAskYes, &QPushButton::clicked, this, [this] { PeopleAskYesClick(); });
    connect(SettingsButton(askRow, QStringLiteral("No"), 90, QStringLiteral("Changes nothing")), &QPushButton::clicked,
            this, [this] { PeopleAskNoClick(); });
    static_cast<QHBoxLayout*>(askRow->layout())->addStretch(1);

    FPeopleList = NewList(parent, QStringLiteral("PeopleList"), 48,
                          QStringLiteral("Everybody who can sign in to this server, and who was turned off"));
    // A new list width may need other button places, so the filter passes resizes on to
    // LayOutPeopleRows.
    FPeopleList->installEventFilter(this);

    QLabel* recent = NewLabel(parent, QStringLiteral("Recent changes"), 14, ThemeTextColor(), true);
    recent->setFixedHeight(30);
    recent->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    recent->setToolTip(
        QStringLiteral("Who added, changed or turned off whom (newest first; also from the server's command line)"));
    SetStackMargins(recent, 0, 12, 0, 0);

    FPeopleLog = NewList(parent, QStringLiteral("PeopleLog"), 40, QStringLiteral("The last 50 changes made to people"));

    // Runs once the buttons above exist, since it works on what the parent holds at this moment.
    // Row buttons come later and get the same call in FillPeople.
    FitButtonWidths(parent);
    // The Settings page shown on this tab reads the list, as choosing the tab does.
    connect(FForm.Events(), &TWindowEvents::PageShown, FPeopleList, [this](int page) {
        // The list is the context object of this connection, so it ends when the list is deleted
        // and no load starts for widgets that are gone.
        if (page == piSettings && FForm.SettingsTab() == stPeople)
            LoadPeople();
    });
    // Rows place their buttons themselves: a new zoom places them again.
    connect(&ZoomBroadcaster(), &TZoomBroadcaster::ZoomChanged, this, [this](bool settled) {
        // Signals that come before the zoom has settled are skipped, so the rows are placed once
        // at the end.
        if (!settled)
            return;
        // The remembered width is in units and may be the same after a zoom: 900 pixels at 1 and
        // 1350 at 1.5 are both 900. Without this reset LayOutPeopleRows would return early and
        // leave the buttons at their old pixel places.
        FPeopleRowsW = -1;
        LayOutPeopleRows();
        QFont font = FPeopleLog->font();
        font.setPixelSize(ToPixels(12));
        // Log rows hold a font and a height in pixels from the moment they were filled, so both
        // are worked out again at the new zoom.
        for (int i = 0; i < FPeopleLog->count(); ++i) {
            FPeopleLog->item(i)->setFont(font);
            FPeopleLog->item(i)->setSizeHint(QSize(0, ToPixels(24)));
        }
    });
    Relayout();
}

void TPeopleTab::Relayout()
{
    // Called after a height in the stack has changed, so that the parts below move up or down with
    // it.
    if (FStack)
        FStack->RelayoutSoon();
}

bool TPeopleTab::eventFilter(QObject* watched, QEvent* event)
{
    // Each of these handlers may set the height of the very widget that was resized, which sends
    // another Resize. The round ends because each first compares with the size it last set or the
    // one now in place.
    if (event->type() == QEvent::Resize) {
        if (watched == FPeopleList)
            LayOutPeopleRows();
        else if (watched == FHelpHolder)
            FitHelpHeight();
        else if (watched == FPeopleBoxes)
            FitBoxes();
    }
    // False lets the widget handle its own resize as well.
    return false;
}

void TPeopleTab::FitHelpHeight()
{
    const int width = FHelpHolder->width();
    // Stretches the label over the holder as it is now. If the height changes further down, the
    // resize that follows comes back here and stretches it again.
    FPeopleHelp->setGeometry(0, 0, width, FHelpHolder->height());
    const double scale = ContentZoomScale() > 0 ? ContentZoomScale() : 1;
    // The width of the whole text on one line, in units, from which PeopleHelpHeight works out a
    // height for the width at hand. Dividing by the scale keeps the result much the same at any
    // zoom.
    const double oneLine = FPeopleHelp->fontMetrics().horizontalAdvance(FPeopleHelp->text()) / scale;
    int units = PeopleHelpHeight(oneLine, ToUnits(width));
    if (units <= 0)
        return;
    // Never fewer than the lines need in the font shown.
    units = std::max(units, ToUnits(WrappedTextHeight(FPeopleHelp, width, 0)));
    // A height turned into pixels and back may come out one unit off, so a difference of 1 counts
    // as equal. Otherwise rounding alone could keep setting the height anew.
    if (std::abs(units - ToUnits(FHelpHolder->height())) > 1) {
        // The same number as lower and upper height pins the height, while the width may go from 0
        // to the largest Qt allows.
        SetSizeUnits(FHelpHolder, 0, units, QWIDGETSIZE_MAX, units);
        Relayout();
    }
}

void TPeopleTab::FitBoxes()
{
    int total = 0;
    for (QWidget* box : {FPeopleAddBox, FPeopleKeyBox, FPeopleAskBox}) {
        // isHidden tells whether the box itself was closed. isVisible would also be false while
        // the whole tab is off screen, and an open box would then lose its room.
        if (!box || box->isHidden())
            continue;
        int units = box->property("peopleBoxHeight").toInt();
        if (box == FPeopleAddBox && FAddChecks) {
            const QMargins padding = box->layout()->contentsMargins();
            // What is left for the check boxes inside the margins and the padding: at zoom 1 a
            // width of 600 leaves 600 - 0 - 24 - 12 - 12 = 552.
            const int inner = FPeopleBoxes->width() - StackMargins(box).left() - StackMargins(box).right() -
                              padding.left() - padding.right();
            // At least one line of check boxes, 24 units high, is kept whatever the flow row
            // answers.
            const int lines = std::max(ToPixels(24), FAddChecks->FlowHeight(inner));
            if (lines != FAddChecks->height())
                SetSizeUnits(FAddChecks, 0, ToUnits(lines), QWIDGETSIZE_MAX, ToUnits(lines));
        }
        // A narrow tab wraps the texts onto more lines: the box grows instead of cutting them.
        if (QLayout* layout = box->layout(); layout && FPeopleBoxes->width() > 0) {
            // This has to come after the check row got its height, because the layout counts that
            // row in what it needs.
            const int width = FPeopleBoxes->width() - StackMargins(box).left() - StackMargins(box).right();
            // With wrapping labels the height depends on the width, so the layout is asked for
            // this width. A layout without such a tie gives its plain minimum.
            const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                           : layout->totalMinimumSize().height();
            // The designed height is the floor: an ask box of 110 stays 110 when its text needs 96
            // and grows to 134 when it needs 134.
            units = std::max(units, ToUnits(needed));
        }
        if (units != ToUnits(box->height()))
            SetSizeUnits(box, 0, units, QWIDGETSIZE_MAX, units);
        // The 4 and 8 are the stack margins from MakePeopleBox. With the add box at 198 and the
        // key box at 140 both open, the total is 210 + 152 = 362.
        total += units + 4 + 8;
    }
    // Setting the height only on a change ends the round of resizes that this method's own work
    // starts.
    if (total != ToUnits(FPeopleBoxes->height())) {
        SetSizeUnits(FPeopleBoxes, 0, total, QWIDGETSIZE_MAX, total);
        Relayout();
    }
}

void TPeopleTab::ShowPeopleBox(QWidget* box, bool visible)
{
    if (!box)
        return;
    box->setAttribute(Qt::WA_StyledBackground, true);
    // Made anew on each call, so colours and border follow the theme and zoom of that moment. The
    // object name in the selector matters: QLabel is a QFrame too, and a rule for all frames would
    // put the border around the labels inside the box.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; border: %3px solid %4; border-radius: %5px; }")
                           .arg(box->objectName(), ToQColor(ThemePopupColor()).name(QColor::HexArgb))
                           .arg(ToPixels(3))
                           .arg(ToQColor(ThemeAlertColor()).name(QColor::HexArgb))
                           .arg(ToPixels(6)));
    box->setVisible(visible);
    // Must follow setVisible, since FitBoxes goes by which boxes are hidden.
    FitBoxes();
}

// ---- server calls ----------------------------------------------------------------------

void TPeopleTab::Say(const QString& text, bool isError, bool keepStatus)
{
    // An error reaches the form's status line even when keepStatus is set. Other messages then go
    // to the note alone, so a reload doesn't wipe out the line that reports the change just made.
    if (isError || !keepStatus)
        FForm.ShowStatus(text, isError);
    if (FPeopleNote)
        FPeopleNote->setText(text);
}

void TPeopleTab::PeopleApi(TApiWork work, TApiDone done, bool keepStatus)
{
    // Becomes null when the tab is deleted. Callers capture a plain this in done, and that holds
    // because done is not run once self is null.
    QPointer<TPeopleTab> self(this);
    RunApi(FForm.Settings(), FForm.Alive(), std::move(work),
           [self, done = std::move(done)](JsonValue* result) {
               if (self)
                   done(result);
           },
           [self, keepStatus](const QString& text, bool isError) {
               if (self)
                   self->Say(text, isError, keepStatus);
           });
}

void TPeopleTab::LoadPeople(bool keepStatus)
{
    // Loads for an administrator in server mode and otherwise leaves the tab as it is. keepStatus
    // is passed as true after a change, so that the message about that change stays in the status
    // line.
    const TAppSettings& settings = FForm.Settings();
    if (!FPeopleList || !settings.IsServer() || !settings.ServerAdmin)
        return;
    FPeopleNote->setText(QStringLiteral("Loading..."));
    PeopleApi([](TPelidorApi& api) -> std::optional<JsonValue> { return api.GetTechnicians(); },
              [this](JsonValue* answer) {
                  // Without an answer the rows already shown stay.
                  if (answer)
                      FillPeople(*answer);
              },
              keepStatus);
    // Asked for on its own and not from inside the people answer, so the log doesn't depend on the
    // list having arrived.
    LoadPeopleLog(keepStatus);
}

void TPeopleTab::LoadPeopleLog(bool keepStatus)
{
    if (!FPeopleLog)
        return;
    PeopleApi([](TPelidorApi& api) -> std::optional<JsonValue> { return api.GetAdminLog(); },
              [this](JsonValue* answer) {
                  if (answer)
                      FillPeopleLog(*answer);
              },
              keepStatus);
}

// ---- the list ------------------------------------------------------------------------------

void TPeopleTab::FillPeople(const JsonValue& answer)
{
    const TPeopleList people = ReadPeople(answer);
    // Kept for PeopleFlagClick, which asks first when you take away your own administrator right.
    FPeopleYou = people.You;
    // Holds back painting while the rows are torn down and made again; it must be switched on
    // again below or the list stays frozen.
    FPeopleList->setUpdatesEnabled(false);
    // The old rows and their buttons go with their items, so a button pointer must not be kept
    // across a reload.
    FPeopleList->clear();
    for (const TPerson& person : people.People) {
        const TPeopleRow shown = PeopleRow(person, people.You);
        auto* item = new QListWidgetItem(FPeopleList);
        item->setToolTip(shown.Name);
        // A first height; LayOutPeopleRows sets the final one when it knows how the buttons fall.
        item->setSizeHint(QSize(0, ToPixels(kPeopleRowHeight)));
        auto* row = new QWidget();
        row->setObjectName(QStringLiteral("PeopleRow%1").arg(shown.Id));
        row->setToolTip(shown.Name);
        row->setProperty("peopleId", shown.Id);
        // The plain name, which PeopleFlagClick reads for its question; the label may show a
        // longer text.
        row->setProperty("peopleName", shown.Name);
        QLabel* name = NewLabel(row, shown.NameText, 13, shown.NameMuted ? ThemeMutedTextColor() : ThemeTextColor(),
                                true);
        name->setObjectName(QStringLiteral("PeopleName"));
        name->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        name->setToolTip(shown.NameHint);
        name->setFixedSize(260, 20);
        name->move(ToPixels(8), ToPixels(4));
        ElideLabel(name);
        QLabel* second = NewLabel(row, shown.SecondText, 11, ThemeMutedTextColor(), false);
        second->setObjectName(QStringLiteral("PeopleSeen"));
        second->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        second->setToolTip(shown.SecondHint);
        second->setFixedSize(260, 18);
        second->move(ToPixels(8), ToPixels(24));
        ElideLabel(second);
        for (int i = 0; i < kPeopleButtonCount; ++i) {
            const TPeopleButton& spec = shown.Buttons[i];
            auto* button = new QPushButton(spec.Caption, row);
            // PeopleButton finds a button by this name, while LayOutPeopleRows uses the index
            // property. Both must hold the same i.
            button->setObjectName(QStringLiteral("PeopleButton%1").arg(i));
            button->setProperty("peopleIndex", i);
            button->setProperty("peopleId", shown.Id);
            button->setProperty("peopleWord", spec.Word);
            // The state the server last reported. Click handlers read this and not isChecked,
            // because Qt has already flipped a checkable button by the time clicked arrives.
            button->setProperty("peopleShown", spec.Shown ? 1 : 0);
            button->setCheckable(spec.Sticky);
            button->setChecked(spec.Sticky && spec.Shown);
            button->setEnabled(spec.Enabled);
            button->setToolTip(spec.Hint);
            button->setFixedSize(spec.Width, kPeopleButtonHeight);
            button->move(ToPixels(spec.X), ToPixels(9));
            connect(button, &QPushButton::clicked, this, [this, button, i] {
                // The two area buttons share a handler because the server takes both areas in one
                // call. The More button opens a menu, and the rest each switch a single flag.
                if (i == pbMsp || i == pbOffice)
                    PeopleAreaClick(button);
                else if (i == pbMore)
                    PeopleMoreClick(button);
                else
                    PeopleFlagClick(button);
            });
        }
        // May widen buttons beyond the width in their spec; LayOutPeopleRows measures the result.
        FitButtonWidths(row);
        FPeopleList->setItemWidget(item, row);
    }
    if (people.People.isEmpty()) {
        // This item has no row widget, which the loops over the list test for before they look for
        // buttons.
        auto* item = new QListWidgetItem(PeopleEmptyText(), FPeopleList);
        item->setFlags(Qt::ItemIsEnabled);
        item->setForeground(ToQColor(ThemeMutedTextColor()));
    }
    FPeopleList->setUpdatesEnabled(true);
    // The new rows stand at their first places while the list's width is unchanged, so the
    // remembered width is cleared to have them laid out.
    FPeopleRowsW = -1;
    LayOutPeopleRows();
    FPeopleNote->setText(PeopleNoteText(people));
}

void TPeopleTab::LayOutPeopleRows()
{
    if (!FPeopleList)
        return;
    const int width = ToUnits(FPeopleList->width());
    // Below 40 units there is no sensible place for the buttons, and a difference of 1 may be mere
    // rounding. Returning without noting the width lets the next resize try again.
    if (width < 40 || std::abs(width - FPeopleRowsW) <= 1)
        return;
    // Noted before any size is set: the new list height below can send a Resize straight back
    // here, and that call then stops at the test above.
    FPeopleRowsW = width;
    // The buttons are as wide as the rows made them (wider where a look's font needs it).
    TPeopleButtonWidths widths = kPeopleButtonWidths;
    // The first row is measured for the whole list, so that the button columns line up. A width of
    // 90 in the table and a button of 104 give 104. With no row widget the table's widths stand.
    if (QWidget* first = FPeopleList->count() > 0 ? FPeopleList->itemWidget(FPeopleList->item(0)) : nullptr)
        for (auto* button : first->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
            if (const int index = button->property("peopleIndex").toInt(); index >= 0 && index < kPeopleButtonCount)
                widths[index] = std::max(widths[index], ToUnits(button->width()));
    const TPeopleRowPlaces places = PlacePeopleButtons(width, widths);
    QList<int> heights;
    for (int i = 0; i < FPeopleList->count(); ++i) {
        QListWidgetItem* item = FPeopleList->item(i);
        if (QWidget* row = FPeopleList->itemWidget(item)) {
            if (auto* name = row->findChild<QLabel*>(QStringLiteral("PeopleName"), Qt::FindDirectChildrenOnly))
                name->move(ToPixels(8), ToPixels(4));
            if (auto* second = row->findChild<QLabel*>(QStringLiteral("PeopleSeen"), Qt::FindDirectChildrenOnly))
                second->move(ToPixels(8), ToPixels(24));
            for (auto* button : row->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
                const int index = button->property("peopleIndex").toInt();
                if (index >= 0 && index < kPeopleButtonCount)
                    button->move(ToPixels(places.Places[index].x()), ToPixels(places.Places[index].y()));
            }
        }
        // Rows share one height, and the item that says the list is empty gets it too.
        item->setSizeHint(QSize(0, ToPixels(places.Height)));
        heights << places.Height;
    }
    const int height = PeopleListHeight(heights);
    // The list has no scroll bar, so it is made as high as its rows and the stack around it makes
    // the room.
    SetSizeUnits(FPeopleList, 0, height, QWIDGETSIZE_MAX, height);
    // Applies the new row heights at once, so that the row widgets don't wait for a later layout.
    FPeopleList->doItemsLayout();
    Relayout();
}

QWidget* TPeopleTab::PeopleRowOf(qint32 id) const
{
    // The item for an empty list has no widget and is passed over. Null means that this person is
    // not in the rows shown.
    for (int i = 0; FPeopleList && i < FPeopleList->count(); ++i)
        if (QWidget* row = FPeopleList->itemWidget(FPeopleList->item(i)); row && IdOf(row) == id)
            return row;
    return nullptr;
}

QPushButton* TPeopleTab::PeopleButton(qint32 id, int index) const
{
    QWidget* row = PeopleRowOf(id);
    return row ? row->findChild<QPushButton*>(QStringLiteral("PeopleButton%1").arg(index),
                                              Qt::FindDirectChildrenOnly)
               : nullptr;
}

// ---- the row buttons -----------------------------------------------------------------------

void TPeopleTab::PeopleAreaClick(QPushButton* sender)
{
    if (!sender)
        return;
    const qint32 id = IdOf(sender);
    bool msp = false;
    bool office = false;
    // Both areas go to the server together, so the one not clicked is sent as it stands. With MSP
    // on and office off, a click on office sends true and true, while a click on MSP sends false
    // and false.
    for (int index : {int(pbMsp), int(pbOffice)}) {
        QPushButton* button = PeopleButton(id, index);
        // If either button can't be found nothing is sent, because the missing area would go out
        // as false and be taken away.
        if (!button)
            return;
        const bool wanted = button == sender ? !ShownOf(button) : ShownOf(button);
        (WordOf(button) == QLatin1String("msp") ? msp : office) = wanted;
    }
    FPeopleNote->setText(QStringLiteral("Saving..."));
    PeopleApi([id, msp, office](TPelidorApi& api) -> std::optional<JsonValue> {
        return api.SetTechnicianAreas(id, msp, office);
    },
              [this](JsonValue* answer) {
                  // A missing answer is passed on as an empty value, so the text is still made.
                  FForm.ShowStatus(PeopleAreasDoneText(answer ? *answer : JsonValue()), false);
                  LoadPeople(true);
              });
}

void TPeopleTab::PeopleFlagClick(QPushButton* sender)
{
    if (!sender)
        return;
    const qint32 id = IdOf(sender);
    const QString word = WordOf(sender);
    const bool wanted = !ShownOf(sender);
    // Giving up your own administrator right is the one flag change that is asked about first; it
    // would lock you out of this tab.
    if (word == QLatin1String("admin") && !wanted && id == FPeopleYou) {
        // The click has already released the button though nothing has changed yet, so it is
        // pressed in again. setChecked sends no clicked signal, so this handler isn't started a
        // second time.
        sender->setChecked(true);
        QWidget* row = PeopleRowOf(id);
        ShowPeopleAsk(id, row ? row->property("peopleName").toString() : QString(), QStringLiteral("unadmin"));
        return;
    }
    FPeopleNote->setText(QStringLiteral("Saving..."));
    PeopleApi([id, word, wanted](TPelidorApi& api) -> std::optional<JsonValue> {
        return api.SetTechnicianFlag(id, word, wanted);
    },
              [this, word](JsonValue* answer) {
                  FForm.ShowStatus(PeopleFlagDoneText(word, answer ? *answer : JsonValue()), false);
                  // The rows are read from the server again and not altered here, so the buttons
                  // show what it really stored.
                  LoadPeople(true);
              });
}

void TPeopleTab::PeopleMoreClick(QPushButton* sender)
{
    if (!sender)
        return;
    const qint32 id = IdOf(sender);
    // For this button the word tag holds the person's name.
    const QString name = WordOf(sender);
    QStringList items;
    TMenuActions actions;
    QPointer<TPeopleTab> self(this);
    // On the More button the shown tag means turned off, so such a person gets the way back and
    // the others get New key and Turn off. Items and actions are matched by position: add to both
    // in the same order.
    if (ShownOf(sender)) {
        items << QStringLiteral("Turn on again (needs a new key or their old one)");
        // The id and name are copied because a reload may delete the clicked button while the menu
        // is open, and self covers the tab itself.
        actions << [self, id, name] {
            if (!self)
                return;
            self->FPeopleNote->setText(QStringLiteral("Saving..."));
            self->PeopleApi([id](TPelidorApi& api) -> std::optional<JsonValue> {
                return api.SetTechnicianFlag(id, QStringLiteral("disabled"), false);
            },
                            [self, name](JsonValue*) {
                                self->FForm.ShowStatus(name + QStringLiteral(" is turned on again and can sign in "
                                                                             "with their key. Use New key if they no "
                                                                             "longer have it."),
                                                       false);
                                self->LoadPeople(true);
                            });
        };
    } else {
        items << QStringLiteral("New key...") << QStringLiteral("Turn off...");
        actions << [self, id, name] {
            if (self)
                self->ShowPeopleAsk(id, name, QStringLiteral("newkey"));
        };
        actions << [self, id, name] {
            if (self)
                self->ShowPeopleAsk(id, name, QStringLiteral("disable"));
        };
    }
    // Opens at the button's lower left corner, given in the form's coordinates.
    ShowMenu(FForm, items, actions, QPointF(sender->mapTo(&FForm, QPoint(0, sender->height()))));
}

// ---- the ask box ---------------------------------------------------------------------------

void TPeopleTab::ShowPeopleAsk(qint32 id, const QString& name, const QString& what)
{
    // These three fields are what PeopleAskYesClick acts on. There is one set, so a new question
    // replaces one that is still open.
    FPeopleAskId = id;
    FPeopleAskName = name;
    FPeopleAskWhat = what;
    ShowPeopleBox(FPeopleAddBox, false);
    // The words in use are "newkey", "disable" and "unadmin". PeopleAskYesClick compares with the
    // same ones, so a new word needs handling there too.
    const TPeopleAsk ask = PeopleAskText(what, name);
    FPeopleAskLabel->setText(ask.Question);
    FPeopleAskYes->setText(ask.YesCaption);
    FPeopleAskYes->setToolTip(ask.YesHint);
    ShowPeopleBox(FPeopleAskBox, true);
}

void TPeopleTab::PeopleAskNoClick()
{
    ShowPeopleBox(FPeopleAskBox, false);
    // Reads the rows again, so the buttons show the state on the server after a question that was
    // turned down.
    LoadPeople();
}

void TPeopleTab::PeopleAskYesClick()
{
    // Copied because a new question may overwrite the fields before the answer to this one
    // arrives.
    const qint32 id = FPeopleAskId;
    const QString name = FPeopleAskName;
    const QString what = FPeopleAskWhat;
    ShowPeopleBox(FPeopleAskBox, false);
    FPeopleNote->setText(QStringLiteral("Saving..."));
    if (what == QLatin1String("newkey")) {
        PeopleApi([id](TPelidorApi& api) -> std::optional<JsonValue> { return api.NewTechnicianKey(id); },
                  [this, name](JsonValue* answer) { ShowKeyAnswer(PeopleKeyAnswer(answer, name, false)); });
    } else if (what == QLatin1String("disable")) {
        PeopleApi([id](TPelidorApi& api) -> std::optional<JsonValue> {
            return api.SetTechnicianFlag(id, QStringLiteral("disabled"), true);
        },
                  [this, name](JsonValue*) {
                      FForm.ShowStatus(name + QStringLiteral(" is turned off and can no longer sign in. Everything "
                                                             "they made stays."),
                                       false);
                      LoadPeople(true);
                  });
    } else {
        // Reached by any word other than the two tested above, which today is "unadmin". A further
        // question without a branch of its own would end up here and take away the administrator
        // right.
        PeopleApi([id](TPelidorApi& api) -> std::optional<JsonValue> {
            return api.SetTechnicianFlag(id, QStringLiteral("admin"), false);
        },
                  [this](JsonValue*) {
                      FForm.ShowStatus(
                          QStringLiteral("You are no longer administrator. The People tab goes away within a minute."),
                          false);
                      // Unlike the other branches this one doesn't load again, since the list is
                      // meant for administrators and this person has just stopped being one.
                      FPeopleNote->setText(QStringLiteral("You are no longer administrator."));
                  });
    }
}

// ---- adding and the key box ----------------------------------------------------------------

void TPeopleTab::PeopleAddClick()
{
    // Closes an open question first, as ShowPeopleAsk closes this box, so those two are not open
    // together. The fields start afresh, so rights ticked in a cancelled entry don't pass to the
    // next person.
    ShowPeopleBox(FPeopleAskBox, false);
    FPeopleAddName->clear();
    FPeopleAddEmail->clear();
    FPeopleAddMsp->setChecked(true);
    FPeopleAddOffice->setChecked(true);
    FPeopleAddAdmin->setChecked(false);
    FPeopleAddPublish->setChecked(false);
    ShowPeopleBox(FPeopleAddBox, true);
    FPeopleAddName->setFocus();
}

void TPeopleTab::PeopleAddCancelClick()
{
    ShowPeopleBox(FPeopleAddBox, false);
}

void TPeopleTab::PeopleAddSaveClick()
{
    // The spaces around the name go before the test, so a name of nothing but spaces counts as
    // empty and is refused.
    const QString name = TrimText(FPeopleAddName->text());
    const QString email = TrimText(FPeopleAddEmail->text());
    if (name.isEmpty()) {
        FPeopleNote->setText(QStringLiteral("Type the person's name first."));
        FPeopleAddName->setFocus();
        return;
    }
    // The ticks are read now and copied into the work, so later changes in the box don't reach a
    // request already on its way.
    const bool msp = FPeopleAddMsp->isChecked();
    const bool office = FPeopleAddOffice->isChecked();
    const bool admin = FPeopleAddAdmin->isChecked();
    const bool publish = FPeopleAddPublish->isChecked();
    FPeopleNote->setText(QStringLiteral("Adding ") + name + QStringLiteral("..."));
    PeopleApi([=](TPelidorApi& api) -> std::optional<JsonValue> {
        return api.AddTechnician(name, email, msp, office, admin, publish);
    },
              [this, name](JsonValue* answer) {
                  // The box stays open with what was typed until this callback runs.
                  ShowPeopleBox(FPeopleAddBox, false);
                  ShowKeyAnswer(PeopleKeyAnswer(answer, name, true));
              });
}

void TPeopleTab::ShowKeyAnswer(const TKeyAnswer& answer)
{
    // New people and renewed keys both end here. Without a key no key box opens, and the status is
    // shown as an error.
    if (answer.HasKey)
        ShowPersonalKey(answer.Name, answer.Key, answer.NewPerson);
    FForm.ShowStatus(answer.Status, !answer.HasKey);
    LoadPeople(true);
}

void TPeopleTab::ShowPersonalKey(const QString& name, const QString& key, bool newPerson)
{
    FPeopleKeyTitle->setText((newPerson ? QStringLiteral("Personal key for ") : QStringLiteral("New personal key for ")) +
                             name + QStringLiteral(" (shown only now)"));
    FPeopleKeyEdit->setText(key);
    // A key longer than the field would otherwise show its end; with the cursor at 0 it shows its
    // beginning.
    FPeopleKeyEdit->setCursorPosition(0);
    ShowPeopleBox(FPeopleAskBox, false);
    ShowPeopleBox(FPeopleKeyBox, true);
}

void TPeopleTab::PeopleKeyCopyClick()
{
    // After PeopleKeyDoneClick the field is empty, and copying then would replace the clipboard
    // with nothing.
    if (FPeopleKeyEdit->text().isEmpty())
        return;
    CopyText(FPeopleKeyEdit->text());
    FForm.ShowStatus(QStringLiteral("Key copied. Paste it where the person can get it safely, then clear it."), false);
}

void TPeopleTab::PeopleKeyDoneClick()
{
    // Hiding the box would leave the key in the field, so it is cleared as well; the server gives
    // it out just once.
    FPeopleKeyEdit->clear();
    ShowPeopleBox(FPeopleKeyBox, false);
}

// ---- the log -------------------------------------------------------------------------------

void TPeopleTab::FillPeopleLog(const JsonValue& answer)
{
    const QList<TPeopleLogRow> rows = PeopleLogRows(answer);
    FPeopleLog->setUpdatesEnabled(false);
    FPeopleLog->clear();
    // The font goes on each item in pixels for the present zoom, and the zoom handler in
    // BuildPeopleTab sets the same 12 and 24 again. Keep the two in step.
    QFont font = FPeopleLog->font();
    font.setPixelSize(ToPixels(12));
    for (const TPeopleLogRow& row : rows) {
        auto* item = new QListWidgetItem(row.Text, FPeopleLog);
        item->setToolTip(row.Hint);
        item->setFont(font);
        item->setForeground(ToQColor(ThemeTextColor()));
        item->setSizeHint(QSize(0, ToPixels(24)));
    }
    FPeopleLog->setUpdatesEnabled(true);
    // The height comes from the number of rows, since this list has no scroll bar either; an empty
    // log passes 0.
    const int height = PeopleLogHeight(int(rows.size()));
    SetSizeUnits(FPeopleLog, 0, height, QWIDGETSIZE_MAX, height);
    Relayout();
}

}  // namespace pelidor
