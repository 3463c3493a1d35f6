/*
 * Builds the Settings page and carries its values into the window's settings. BuildSettings lays
 * out a fixed head, a row of tab buttons and a stack of scroll areas, with button and page sharing
 * one index; the heavier tabs may be filled in later. ApplySettingsTabs fits captions and visible
 * tabs to the mode, then places the row and selects a tab, so it must run after the mode or the
 * set of built tabs changes. Text boxes reach the settings through ApplySettingsPage or, for two
 * of them, RemoteEditExit. The page is a child of the window, and the free functions find it
 * there.
 */
#include "app/settings/SettingsPage.h"

#include "app/MainForm.h"
#include "app/MainFormParts.h"
#include "app/install/InstallSection.h"
#include "app/settings/SettingsAppearance.h"
#include "app/settings/SettingsPeople.h"
#include "app/update/Update.h"
#include "core/Api.h"
#include "core/Basics.h"
#include "core/ProfileStores.h"
#include "core/Remote.h"
#include "core/Secrets.h"
#include "look/Palette.h"
#include "look/SettingsColumns.h"
#include "look/TextFit.h"
#include "look/Widgets.h"
#include "look/Zoom.h"
#include "platform/Json.h"
#include "sources/MainHooks.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace pelidor {

namespace {

// Lays the tab row out again whenever it changes size.
class TSettingsWatcher : public QObject {
public:
    // Parented to the page, so the page's destruction also ends the watcher and FPage needs no
    // null check.
    explicit TSettingsWatcher(TSettingsPage& page) : QObject(&page), FPage(page) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Laying out can change the row's height and so bring another Resize here. That second
        // pass has the same width, gets the same height and changes nothing, which ends the loop.
        if (event->type() == QEvent::Resize && watched == FPage.FSetTabRow)
            FPage.LayOutSettingsTabRow();
        // False lets the event go on to the row itself.
        return false;
    }

private:
    TSettingsPage& FPage;
};

// Gives the page's one watcher, making it at the first call. Installing the same filter object
// again does not double the calls, whereas a second watcher would lay the row out twice per
// resize.
TSettingsWatcher* WatcherOf(TSettingsPage& page)
{
    // The class has no Q_OBJECT macro, so qobject_cast and findChild cannot pick it out;
    // dynamic_cast can.
    for (QObject* child : page.children())
        if (auto* watcher = dynamic_cast<TSettingsWatcher*>(child))
            return watcher;
    return new TSettingsWatcher(page);
}

// A width in units of a widget's pixels.
int ToUnits(int pixels)
{
    // Divides by the zoom and rounds to the nearest: 150 pixels at a scale of 1.5 are 100 units. A
    // scale of zero or less leaves the pixels as they are instead of dividing by it.
    const double scale = ContentZoomScale();
    return scale > 0 ? int(std::lround(pixels / scale)) : pixels;
}

// A button's width in units: its caption at 12 points plus padding, never less than the
// minimum, and wider when the style needs more room for the caption.
int CaptionWidth(QPushButton* button, double padding, double minimum)
{
    // With padding 32 and minimum 110, a caption 60 wide gives 92 and so 110, and one 100 wide
    // gives 132. ButtonTextWidth answers in pixels, so it is turned into units before the two are
    // compared.
    const int measured = int(MeasureTextWidth(button->text(), padding, minimum, false));
    return std::max(measured, ToUnits(ButtonTextWidth(button)));
}

}  // namespace

// One set of hooks for the process, made at the first call and handed out by reference to be
// filled in. BuildDocumentsSection has to be set before the page is built: ApplySettingsTabs looks
// at it again later, but the tab's content is made only once.
TSettingsHooks& SettingsHooks()
{
    static TSettingsHooks hooks;
    return hooks;
}

// Read while BuildSettings runs, so a change made afterwards adds no section to a page that
// already stands.
TSettingsParts& SettingsParts()
{
    static TSettingsParts parts;
    return parts;
}

// Looks through the window's direct children only. The answer is null until BuildSettingsPage has
// run, so callers have to check it.
TSettingsPage* SettingsPageOf(TPageWindow& form)
{
    for (QObject* child : form.children())
        if (auto* page = dynamic_cast<TSettingsPage*>(child))
            return page;
    return nullptr;
}

// Only raises the flag; the page itself comes from BuildSettingsPage. RefreshSettingsMode does
// nothing while the flag is down.
void InstallSettingsPage()
{
    MainFormParts().Settings = true;
}

// The pointer is not kept here: the constructor makes the window the parent, which owns the page
// and lets SettingsPageOf find it.
void BuildSettingsPage(TMainForm& form)
{
    (new TSettingsPage(form))->BuildSettings();
}

void RefreshSettingsMode(TMainForm& form)
{
    if (!MainFormParts().Settings)
        return;
    // The page may be wanted but not built yet. Then there is no mode section to refresh, and only
    // the window's connection state is brought up to date.
    if (TSettingsPage* page = SettingsPageOf(form))
        page->RefreshModeSection();
    else
        form.ShowConnState();
}

void SettingsSyncroSync(TMainForm& form)
{
    // Without a built page the request is dropped silently.
    if (TSettingsPage* page = SettingsPageOf(form))
        page->SyncroSyncClick();
}

// Sets the default actions behind the page. ApplySettingsPage calls ReadList when the online
// minutes changed and RebuildList when only the health limits did; RebuildList just emits an event
// with the stored colours and asks for no new list.
TSettingsPage::TSettingsPage(TMainForm& form) : QObject(&form), FForm(form)
{
    setObjectName(QStringLiteral("SettingsPage"));
    ReadList = [this] { FForm.RefreshComputers(); };
    NotUploaded = [] { return NotUploadedText(); };
    RebuildList = [this] { Q_EMIT FForm.Events()->HealthColorsChanged(FForm.Settings().HealthColors); };
}

QPushButton* TSettingsPage::AddButton(QWidget* parent, const QString& caption, int width, const QString& hint)
{
    return SettingsButton(parent, caption, width, hint);
}

QPushButton* SettingsButton(QWidget* parent, const QString& caption, int width, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    // The caption doubles as the object name, so a reworded caption also changes the name by which
    // the button can be looked up.
    button->setObjectName(caption);
    button->setToolTip(hint);
    button->setFixedSize(width, 30);
    // A parent without a layout gets the button as a plain child, and the caller has to position
    // it.
    if (parent->layout())
        parent->layout()->addWidget(button);
    return button;
}

void TSettingsPage::SaveReported(const QString& what)
{
    // A failed save is reported under the caller's wording and goes no further, so the caller
    // carries on either way.
    try {
        FForm.SaveSettings(true);
    } catch (const std::exception& e) {
        FForm.ReportError(what, e);
    }
}

// ---- building ----------------------------------------------------------------------

void TSettingsPage::BuildSettings()
{
    QWidget* tab = FForm.AddPage(QStringLiteral("Settings"));
    QWidget* page = FForm.AddPageBody(tab);
    // Where the window is too low for the head, the tab row and a few lines of the tab
    // (zoomed in), the page scrolls as a whole instead of laying them over one another.
    auto* pageScroll = new QScrollArea(page);
    pageScroll->setObjectName(QStringLiteral("SettingsPageScroll"));
    pageScroll->setFrameShape(QFrame::NoFrame);
    pageScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pageScroll->setWidgetResizable(true);
    pageScroll->setStyleSheet(QStringLiteral("QScrollArea { border: none; background: transparent; }"));
    pageScroll->viewport()->setAutoFillBackground(false);
    // The cast is unchecked: the body from AddPageBody must have a QVBoxLayout.
    static_cast<QVBoxLayout*>(page->layout())->addWidget(pageScroll, 1);
    auto* body = new QWidget(pageScroll);
    body->setObjectName(QStringLiteral("SettingsBody"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pageScroll->setWidget(body);
    // Has to follow setWidget, because QScrollArea turns automatic background filling on for the
    // widget it takes.
    body->setAutoFillBackground(false);  // the page's own colour shows through

    // The head lies outside the stacked pages, so what BuildModeSection puts into it stays in
    // place whichever tab is chosen.
    FSetHead = new TStackBox(body);
    FSetHead->setObjectName(QStringLiteral("SettingsHead"));
    FSetHead->setFixedHeight(122);
    layout->addWidget(FSetHead);

    layout->addSpacing(4);
    FSetTabRow = new QWidget(body);
    FSetTabRow->setObjectName(QStringLiteral("SettingsTabRow"));
    // A starting height with room for one line of 30 high buttons and the line below;
    // LayOutSettingsTabRow replaces it once it knows the height the tabs need.
    FSetTabRow->setFixedHeight(31);
    FSetTabRow->setToolTip(QStringLiteral("Settings are split into tabs; only the tabs for the mode picked above show"));
    layout->addWidget(FSetTabRow);
    layout->addSpacing(12);
    auto* bottomLine = new QWidget(FSetTabRow);
    // LayOutSettingsTabRow looks the line up by this name, so both places must change together.
    // Being the row's first child, it lies beneath the captions and buttons made later.
    bottomLine->setObjectName(QStringLiteral("TabRowLine"));
    FillBackground(bottomLine, ThemeLineColor());
    FSetModeCap = NewLabel(FSetTabRow, QString(), 12, ThemeMutedTextColor(), false);
    // A label that lets the mouse through would show the row's tooltip instead of its own. The
    // text and tooltip are still missing here; ApplySettingsTabs sets them for the mode.
    FSetModeCap->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    FSetModeCap->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    FSetGroupLine = new QWidget(FSetTabRow);
    FillBackground(FSetGroupLine, ThemeLineColor());
    FSetCommonCap = NewLabel(FSetTabRow, QStringLiteral("Common to both:"), 12, ThemeMutedTextColor(), false);
    FSetCommonCap->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    FSetCommonCap->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    FSetCommonCap->setToolTip(QStringLiteral("The tabs after this are the same in Standalone and Server mode: they are "
                                             "kept once, not once per mode"));
    FSetCommonCap->setFixedWidth(int(MeasureTextWidth(FSetCommonCap->text(), 4, 60, false)));
    FSetTabRow->installEventFilter(WatcherOf(*this));

    FPagesBox = new QStackedWidget(body);
    FPagesBox->setObjectName(QStringLiteral("SettingsPages"));
    layout->addWidget(FPagesBox, 1);
    // The index ties everything together: the button's tag, its entry in FSetTabBtns, the scroll
    // area in FSetPages and the object names all use i.
    for (int i = 0; i < kSettingsTabCount; ++i) {
        auto* button = new QPushButton(SettingsTabCaption(i, false), FSetTabRow);
        button->setObjectName(QStringLiteral("SettingsTab%1").arg(i));
        button->setToolTip(SettingsTabHint(i));
        button->setCheckable(true);
        button->setProperty("tag", i);
        button->setFixedSize(CaptionWidth(button, 32, 110), 30);
        connect(button, &QPushButton::clicked, this, [this, button] { SettingsTabClick(button); });
        FSetTabBtns[i] = button;
        auto* scroll = new QScrollArea(FPagesBox);
        scroll->setObjectName(QStringLiteral("SettingsPage%1").arg(i));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { border: none; background: transparent; }"));
        scroll->viewport()->setAutoFillBackground(false);
        FSetPages[i] = scroll;
        FPagesBox->addWidget(scroll);
    }
    // For tabs without columns. Their entry in FSetCols stays unset, and RelayoutTab then looks
    // for this stack as the scroll area's widget.
    auto bare = [this](int tab) {
        auto* stack = new TScrollStack(FSetPages[tab]);
        stack->setObjectName(QStringLiteral("SettingsStack%1").arg(tab));
        return stack;
    };

    FSettingsY = 0;
    TScrollStack* modeTab = bare(stMode);
    BuildModeSection(FSetHead, modeTab);

    // The columns have to exist before the sections below, which build straight into their left
    // and right halves. Within a half, the order of the calls is the order on the page.
    FSetCols[stInstall] = TSettingsColumns::CreateIn(this, FSetPages[stInstall], QStringLiteral("Install"), 50);
    FSetCols[stStart] = TSettingsColumns::CreateIn(this, FSetPages[stStart], QStringLiteral("Start"), 50);
    FSetCols[stComputers] = TSettingsColumns::CreateIn(this, FSetPages[stComputers], QStringLiteral("Computers"), 50);
    if (SettingsParts().Install)
        BuildInstallSection(FForm, FSetCols[stInstall]->Left());
    if (SettingsParts().Updates) {
        BuildUpdatesSection(FForm, FSetCols[stInstall]->Right());
        BuildAboutSection(FForm, FSetCols[stInstall]->Right());
    }
    BuildStartTab(FSetCols[stStart]);
    TScrollStack* lookTab = bare(stAppearance);
    if (const auto& buildDocuments = SettingsHooks().BuildDocumentsSection) {
        FSettingsY += 10;
        FSetCols[stDocuments] = buildDocuments(FForm, FSetPages[stDocuments]);
    } else {
        // With no hook the tab still gets an empty stack, so its page has content to lay out like
        // the others; SettingsTabsShown is told that the section is missing.
        bare(stDocuments);
    }
    BuildComputersTab(FSetCols[stComputers]);
    BuildSyncroTab(bare(stSyncro));
    // Only the empty stacks are made now. The step below fills them, and holds them by QPointer
    // because they could be destroyed before it runs.
    TScrollStack* peopleTab = bare(stPeople);
    TScrollStack* fontsTab = bare(stFonts);
    // Appearance, People and Text and fonts are as large again: while the window starts they
    // are built in a turn of the event loop of their own.
    FForm.FinishPageLater(piSettings, QStringLiteral("the Settings page's Appearance, People and fonts"),
                          [this, self = QPointer<TSettingsPage>(this), lookTab = QPointer<QWidget>(lookTab),
                           peopleTab = QPointer<QWidget>(peopleTab), fontsTab = QPointer<QWidget>(fontsTab)] {
                              if (!self || !lookTab || !peopleTab || !fontsTab)
                                  return;  // the page went meanwhile
                              BuildLookSettings(FForm, lookTab);
                              BuildPeopleTab(FForm, peopleTab);
                              BuildFontSettings(FForm, fontsTab);
                              // Comes last so that the selected tab is laid out with its new
                              // controls; if that is Appearance, LookSectionOf can now find the
                              // section whose cards need fitting.
                              ApplySettingsTabs();
                          });
    // A rest left for later: the tab row fits the tabs built so far until it comes.
    if (FForm.PageHasRest(piSettings))
        ApplySettingsTabs();
}

// Adds a caption with a text box under it and returns the box. The label stays in
// FLastSettingLabel until the next call, so a caller that wants to adjust it must do so before
// adding another setting.
QLineEdit* TSettingsPage::AddSettingEdit(QWidget* parent, const QString& caption, const QString& value)
{
    // Controls stack in the order they are made; FSettingsY counts them as it goes.
    FSettingsY += 10;
    FLastSettingLabel = NewLabel(parent, caption, 13, ThemeTextColor(), false);
    FLastSettingLabel->setWordWrap(true);
    // Lifts the height limits so that a long caption can wrap onto further lines instead of being
    // cut.
    FLastSettingLabel->setMinimumHeight(0);
    FLastSettingLabel->setMaximumHeight(QWIDGETSIZE_MAX);
    FSettingsY += 10;
    auto* edit = new QLineEdit(value, parent);
    edit->setFixedHeight(30);
    // Boxes straight in a tab's scroll area keep 300 free at their right.
    const bool bare = dynamic_cast<TScrollStack*>(parent) != nullptr;
    SetStackMargins(edit, 0, 0, bare ? 300 : 0, 12);
    SetStackMargins(FLastSettingLabel, 0, 0, bare ? 300 : 0, 0);
    return edit;
}

// ---- the tab row and the tabs ------------------------------------------------------------

void TSettingsPage::LayOutSettingsTabRow()
{
    // Measures in units, lets LayOutTabRow work out the places, and turns them back into pixels.
    // The widths must be up to date before the call, as only positions are set for captions and
    // buttons.
    if (!FSetTabRow || !FSetModeCap)
        return;
    TTabRowInput input;
    input.RowWidth = ToUnits(FSetTabRow->width());
    input.ModeCapWidth = ToUnits(FSetModeCap->width());
    input.CommonCapWidth = ToUnits(FSetCommonCap->width());
    for (int i = 0; i < kSettingsTabCount; ++i) {
        input.Widths[i] = ToUnits(FSetTabBtns[i]->width());
        // isHidden tells whether the button itself was hidden. isVisible would also be false while
        // the window or page is not on screen, and every tab would drop out of the layout.
        input.Shown[i] = !FSetTabBtns[i]->isHidden();
    }
    const TTabRowPlaces places = LayOutTabRow(input);
    auto place = [](QWidget* widget, const QRect& units) {
        widget->move(ToPixels(units.x()), ToPixels(units.y()));
    };
    place(FSetModeCap, places.ModeCap);
    place(FSetCommonCap, places.CommonCap);
    FSetGroupLine->setVisible(places.GroupLineShown);
    // The position and height follow the zoom, but the line stays one pixel wide.
    if (places.GroupLineShown)
        FSetGroupLine->setGeometry(ToPixels(places.GroupLine.x()), ToPixels(places.GroupLine.y()), 1,
                                   ToPixels(places.GroupLine.height()));
    for (int i = 0; i < kSettingsTabCount; ++i)
        if (input.Shown[i])
            place(FSetTabBtns[i], places.Tabs[i]);
    // Uses the row's present height. If the height changes just below, the resize brings the
    // watcher back here and the line moves to the new bottom.
    if (auto* line = FSetTabRow->findChild<QWidget*>(QStringLiteral("TabRowLine"), Qt::FindDirectChildrenOnly))
        line->setGeometry(0, FSetTabRow->height() - 1, FSetTabRow->width(), 1);
    // Compared in pixels and set only when different; this is what stops the resize from calling
    // for yet another layout.
    if (std::abs(ToPixels(places.Height) - FSetTabRow->height()) > 0)
        SetSizeUnits(FSetTabRow, 0, places.Height, QWIDGETSIZE_MAX, places.Height);
}

void TSettingsPage::SettingsTabClick(QPushButton* button)
{
    if (!button || !button->property("tag").isValid())
        return;
    const int tag = button->property("tag").toInt();
    // The place is remembered before SelectSettingsTab overwrites FSetTab. A click on the current
    // tab records nothing, but still goes on, because the click has unchecked the button and the
    // selection checks it again.
    if (tag != FSetTab)
        FForm.RememberPlace();
    SelectSettingsTab(tag);
    // Tests the tab really selected, not the one clicked. People are loaded on a click only, not
    // when ApplySettingsTabs selects the tab, and the section may not be built yet.
    if (FSetTab == stPeople)
        if (TPeopleTab* people = PeopleTabOf(FForm))
            people->LoadPeople();
}

void TSettingsPage::SelectSettingsTab(int tab)
{
    if (!FPagesBox || !FSetPages[0])
        return;
    TTabFlags shown;
    for (int i = 0; i < kSettingsTabCount; ++i)
        shown[i] = !FSetTabBtns[i]->isHidden();
    // The wanted tab may be hidden, for instance after a change of mode, so another can come back.
    // From here on FSetTab counts, not the argument.
    FSetTab = SettingsTabOrFirst(tab, shown);
    FForm.SetSettingsTab(FSetTab);
    // The buttons are checkable one by one and form no exclusive group, so each is set by hand.
    for (int i = 0; i < kSettingsTabCount; ++i)
        FSetTabBtns[i]->setChecked(i == FSetTab);
    FPagesBox->setCurrentWidget(FSetPages[FSetTab]);
    // Follows setCurrentWidget because a stacked widget sizes only its current page; laid out
    // earlier, the tab would be fitted to an old width.
    RelayoutTab(FSetTab);
    if (FSetTab == stAppearance)
        if (TLookSection* look = LookSectionOf(FForm))
            look->FitThemeFlow();
}

void TSettingsPage::RelayoutTab(int tab)
{
    // A tab has either columns or a single stack. Both are laid out at once and then asked for
    // another pass soon after; a page with neither is left alone.
    if (TSettingsColumns* columns = FSetCols[tab]) {
        columns->Relayout();
        columns->RelayoutSoon();
    } else if (auto* stack = dynamic_cast<TScrollStack*>(FSetPages[tab]->widget())) {
        stack->Relayout();
        stack->RelayoutSoon();
    }
}

// Order matters: captions, widths and visibility come first because the row layout reads them, and
// the selection comes last because it may have to leave a tab that was just hidden.
void TSettingsPage::ApplySettingsTabs()
{
    const TAppSettings& settings = FForm.Settings();
    const bool serverFields = FForm.ShowServerFields();
    QPushButton* first = FSetTabBtns[stMode];
    first->setText(SettingsTabCaption(stMode, serverFields));
    // The first tab's caption depends on the mode, so its width is measured again with the same
    // padding and minimum as when it was built.
    first->setFixedWidth(CaptionWidth(first, 32, 110));
    const TTabFlags shown = SettingsTabsShown(settings, serverFields, SettingsHooks().BuildDocumentsSection != nullptr);
    // Only these four are switched; the remaining tabs keep the visibility they were built with.
    for (int tab : {stDocuments, stComputers, stSyncro, stPeople})
        FSetTabBtns[tab]->setVisible(shown[tab]);
    if (settings.IsServer() || serverFields) {
        FSetModeCap->setText(QStringLiteral("Server mode:"));
        FSetModeCap->setToolTip(QStringLiteral("The tabs after this are only for Server mode"));
    } else {
        FSetModeCap->setText(QStringLiteral("Standalone mode:"));
        FSetModeCap->setToolTip(QStringLiteral("The tabs after this are only for Standalone mode"));
    }
    // In units, applied at the zoom in force: a plain fixed width set while zoomed stays
    // the unzoomed one until the next zoom step and cuts the caption.
    const int capWidth = int(MeasureTextWidth(FSetModeCap->text(), 4, 60, false));
    const QSize capMin = MinimumSizeUnits(FSetModeCap), capMax = MaximumSizeUnits(FSetModeCap);
    // Equal minimum and maximum fix the width, while the label's own height limits are passed back
    // unchanged.
    SetSizeUnits(FSetModeCap, capWidth, capMin.height(), capWidth, capMax.height());
    LayOutSettingsTabRow();
    SelectSettingsTab(FSetTab);
}

// ---- taking the text boxes over -------------------------------------------------------

int TSettingsPage::EditIntInRange(QLineEdit* edit, int fallback, int minimum, int maximum)
{
    const int value = IntInRange(edit->text(), fallback, minimum, maximum);
    // The number used is written back, so the box shows exactly what the settings hold even when
    // the typed text was not accepted as it stood.
    edit->setText(QString::number(value));
    return value;
}

// Moves every box into the settings, saves, and then tells the rest of the window. Nothing is
// caught here: an exception goes to the caller, as SaveSettingsClick expects.
void TSettingsPage::ApplySettingsPage()
{
    // A reference, so each assignment changes the live settings before they are saved. The old
    // values that step 12 compares have to be copied before their fields are overwritten.
    TAppSettings& s = FForm.Settings();
    // 1.
    s.SyncroSubdomain = SyncroSubdomainOf(FSubdomainEdit->text());
    FSubdomainEdit->setText(s.SyncroSubdomain);
    // 2.
    s.ScreenConnectServer = TrimText(FScreenConnectEdit->text());
    s.FieldScreenConnect = TrimText(FFieldScEdit->text());
    s.FieldSplashtop = TrimText(FFieldStEdit->text());
    s.FieldRustDeskConnect = TrimText(FFieldRdConnectEdit->text());
    s.FieldRustDeskId = TrimText(FFieldRdIdEdit->text());
    s.FieldRustDeskPassword = TrimText(FFieldRdPasswordEdit->text());
    s.FieldBitLocker = TrimText(FFieldBitLockerEdit->text());
    s.Hotkey = TrimText(FHotkeyEdit->text());
    // 3. An empty box keeps what is stored.
    if (const QString token = TrimText(FSyncroTokenEdit->text()); !token.isEmpty())
        s.SyncroToken = token;
    if (const QString secret = TrimText(FScSecretEdit->text()); !secret.isEmpty())
        s.ScreenConnectSecret = secret;
    // The typed secret does not stay in the box. The prompt is updated after the assignment, since
    // it depends on whether a secret is stored, and Qt shows it only while the box is empty.
    FScSecretEdit->clear();
    UpdateScSecretPrompt();
    // 4.
    s.SyncroRefreshMinutes = EditIntInRange(FRefreshEdit, 2, 0, 1440);
    // 5.
    const int oldOnline = s.SyncroOnlineMinutes;
    // The lowest value is 1, while the refresh minutes above accept 0.
    s.SyncroOnlineMinutes = EditIntInRange(FOnlineMinutesEdit, 20, 1, 525600);
    // 6.
    const QString oldHealth = HealthLimitsText(s);
    s.HealthDiskPercent = EditIntInRange(FDiskPctEdit, 10, 0, 99);
    s.HealthDiskGB = EditIntInRange(FDiskGbEdit, 10, 0, 100000);
    s.HealthOfflineDays = EditIntInRange(FOfflineDaysEdit, 30, 0, 36500);
    s.HealthRamWindowsGB = EditIntInRange(FRamWinEdit, 8, 0, 4096);
    s.HealthRamServerGB = EditIntInRange(FRamServerEdit, 8, 0, 4096);
    s.HealthRamOldGB = EditIntInRange(FRamOldEdit, 4, 0, 4096);
    // 7.
    FSyncroTokenEdit->clear();
    UpdateSyncroTokenPrompt();
    // 8.
    FForm.SaveSettings(true);
    // 9.
    Q_EMIT FForm.Events()->DetailSettingsChanged();
    // 10.
    if (MainFormParts().Shell)
        FForm.ApplyHotkey();
    // 11.
    FForm.ArmListRefresh();
    // 12.
    if (s.SyncroOnlineMinutes != oldOnline && ComputerStore().HasData()) {
        // Returning here keeps the list from being handled twice. If the online minutes go from 20
        // to 30 and the disk percentage from 10 to 15 in one save, only ReadList runs.
        ReadList();
        return;
    }
    // Needs a list already loaded; without data there are no rows to show differently, and the
    // saved limits are simply in place for later.
    if (HealthLimitsText(s) != oldHealth && ComputerStore().HasData())
        RebuildList();
}

// Applies the subdomain and the ScreenConnect server alone, without touching the other boxes,
// which wait for ApplySettingsPage.
void TSettingsPage::RemoteEditExit()
{
    try {
        TAppSettings& s = FForm.Settings();
        const QString subdomain = SyncroSubdomainOf(FSubdomainEdit->text());
        // setText moves the cursor and clears the undo history, so it is called only when the
        // cleaned text differs.
        if (subdomain != FSubdomainEdit->text())
            FSubdomainEdit->setText(subdomain);
        const QString instance = TrimText(FScreenConnectEdit->text());
        // Nothing changed, so there is no save and no event telling the detail view to update.
        if (subdomain == s.SyncroSubdomain && instance == s.ScreenConnectServer)
            return;
        s.SyncroSubdomain = subdomain;
        s.ScreenConnectServer = instance;
        FForm.SaveSettings(true);
        Q_EMIT FForm.Events()->DetailSettingsChanged();
    } catch (const std::exception& e) {
        FForm.ReportError(QStringLiteral("Applying settings"), e);
    }
}

// Saves first, then asks the backend for a summary with the new settings. If applying fails, the
// error is reported and the backend is not asked; the "Saved" status appears only once an answer
// has come.
void TSettingsPage::SaveSettingsClick()
{
    try {
        ApplySettingsPage();
    } catch (const std::exception& e) {
        FForm.ReportError(QStringLiteral("Applying settings"), e);
        return;
    }
    FForm.RunApi([](TPelidorApi& api) -> std::optional<JsonValue> { return api.GetSummary(); },
                 [this](JsonValue* summary) {
                     const int count = JInt(summary, u"computers");
                     FForm.ShowStatus(
                         QStringLiteral("Saved. Connected: the backend knows %1 computers.").arg(count), false);
                 });
}

void TSettingsPage::UpdateSyncroTokenPrompt()
{
    // The box may not have been built yet. The prompt is given only whether a token is stored, not
    // the token itself.
    if (FSyncroTokenEdit)
        FSyncroTokenEdit->setPlaceholderText(SyncroTokenPrompt(!FForm.Settings().SyncroToken.isEmpty(), CanProtect()));
}

void TSettingsPage::UpdateScSecretPrompt()
{
    // Follows the same rule as the token prompt, for the ScreenConnect secret; call it after each
    // change to the stored secret, or the prompt goes stale.
    if (FScSecretEdit)
        FScSecretEdit->setPlaceholderText(
            ScSecretPrompt(!FForm.Settings().ScreenConnectSecret.isEmpty(), CanProtect()));
}

}  // namespace pelidor
