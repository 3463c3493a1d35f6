/*
 * Shows the checklist runs and the next-visit items of one computer as two tabs of clickable rows,
 * with free functions that match, sort and word them. ShowFor or Refresh sets the computer and its
 * keys, Reload gets the runs from the server or from LocalRunsSource, and Fill rebuilds the rows
 * from FRuns and the shared visit list. Changes of runs, visit items or zoom lead back into Reload
 * or Fill, so rows do not live long. FRows and FClicks must stay in step, and FAsked numbers the
 * requests so that a late answer is dropped.
 */
#include "workbench/detail/WorkPart.h"

#include "checklists/server/ChecklistRuns.h"
#include "computers/AssetKey.h"
#include "core/Basics.h"
#include "core/LookServices.h"
#include "core/ServerState.h"
#include "look/TextFit.h"
#include "look/Zoom.h"
#include "platform/Text.h"
#include "workbench/detail/DetailTexts.h"

#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace pelidor {

// Both may be empty and are tested before use: without OpenRunHook a click on a job does nothing,
// and without LocalRunsSource the jobs list is empty when no server link is active.
std::function<void(const QString& checklistId, const QString& runId)> OpenRunHook;
std::function<QList<TCompRun>()> LocalRunsSource;

namespace {

const QString kSep = QStringLiteral("   \u00B7   ");
// In units before zoom; AddRow and Fill turn it into pixels with ToPixels.
constexpr int kRowHeight = 22;
// Limits the runs or items drawn, not the rows: the visits tab can add an "and N more" row and the
// add row, so it reaches 10 rows, or 220 units.
constexpr int kMaxRows = 8;

// The time a run is sorted by within its group: completion for a done run, start for an open one.
double RunTime(const TCompRun& run)
{
    return run.Done ? run.CompletedAt : run.StartedAt;
}

}  // namespace

// ---- rules ------------------------------------------------------------------------------------

QStringList WorkKeysOf(const JsonValue& computer)
{
    QStringList keys;
    // The main asset key has to come first: ShowFor and Refresh compare FKeys.first() with
    // AssetKeyOf to tell whether the same computer is still shown.
    keys.append(AssetKeyOf(computer));
    keys.append(ExtraAssetKeys(computer));
    const QString name = JStr(computer, u"name");
    // A computer named "pc-7" gets the key "name:PC-7". Without this test all unnamed computers
    // would share the bare key "name:".
    if (!name.isEmpty())
        keys.append(QStringLiteral("name:") + name.toUpper());
    return keys;
}

// An empty key matches nothing, even if the list holds an empty entry, so a run or item without an
// asset key belongs to no computer.
bool WorkKeyMatches(const QStringList& keys, const QString& key)
{
    if (key.isEmpty())
        return false;
    for (const QString& k : keys)
        if (SameTextAscii(k, key))
            return true;
    return false;
}

// Reload compares this text before and after to decide whether a quiet reload has to redraw. The
// order of the runs counts, and a field not joined in here causes no redraw by its own change.
// Times get 17 digits, enough to keep any two different doubles apart.
QString RunsSignature(const QList<TCompRun>& runs)
{
    QString signature;
    for (const TCompRun& run : runs)
        signature += QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9;")
                         .arg(run.Id, run.Title)
                         .arg(run.Done ? 1 : 0)
                         .arg(run.TickedCount())
                         .arg(run.StepsDone)
                         .arg(run.StepsTotal)
                         .arg(run.CompletedBy)
                         .arg(run.StartedAt, 0, 'g', 17)
                         .arg(run.CompletedAt, 0, 'g', 17);
    return signature;
}

// The time counts days from 30 December 1899, with the time of day as its fraction, which floor
// drops: 45292.75 becomes day 45292, 1 Jan 2024. Exactly 0 stands for an unknown time.
QString WorkDateText(double when)
{
    if (when == 0)
        return QStringLiteral("(time not known)");
    const QDate date = QDate(1899, 12, 30).addDays(qint64(std::floor(when)));
    return QLocale().toString(date, QStringLiteral("d MMM yyyy"));
}

// Open runs come first, then done ones, each group newest first. Open runs started at 10 and 12
// and one completed at 15 give 12, 10, 15. Equal times keep their given order, and the caller's
// list is left as it was.
QList<TCompRun> SortedWorkRuns(const QList<TCompRun>& runs)
{
    QList<TCompRun> sorted = runs;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TCompRun& a, const TCompRun& b) {
        if (a.Done != b.Done)
            return !a.Done;
        return RunTime(a) > RunTime(b);
    });
    return sorted;
}

// Open runs take precedence over the total: 2 open of 5 gives "Jobs (2 open)", 5 done ones give
// "Jobs (5)", and an empty list gives no number.
QString JobsCaption(const QList<TCompRun>& runs)
{
    const auto open = std::count_if(runs.begin(), runs.end(), [](const TCompRun& r) { return !r.Done; });
    if (open > 0)
        return QStringLiteral("Jobs (%1 open)").arg(open);
    if (!runs.isEmpty())
        return QStringLiteral("Jobs (%1)").arg(runs.size());
    return QStringLiteral("Jobs");
}

QList<TVisitItem> VisitItemsHere(const QList<TVisitItem>& all, const QStringList& keys)
{
    QList<TVisitItem> here;
    if (keys.isEmpty())
        return here;
    for (const TVisitItem& item : all)
        if (WorkKeyMatches(keys, item.AssetKey))
            here.append(item);
    // Open items come first, the longest waiting on top; done ones follow, the latest on top. Past
    // the first test both items are in the same state, so asking a alone is enough.
    std::stable_sort(here.begin(), here.end(), [](const TVisitItem& a, const TVisitItem& b) {
        if (a.IsOpen() != b.IsOpen())
            return a.IsOpen();
        return a.IsOpen() ? a.CreatedAt < b.CreatedAt : a.DoneAt > b.DoneAt;
    });
    return here;
}

// Done items are not counted, unlike in JobsCaption: three done ones still give the plain caption.
QString VisitTabCaption(const QList<TVisitItem>& items)
{
    const auto open = std::count_if(items.begin(), items.end(), [](const TVisitItem& i) { return i.IsOpen(); });
    return open > 0 ? QStringLiteral("Next visit (%1)").arg(open) : QStringLiteral("Next visit");
}

// A done run shows its stored step counts, an open one counts its ticks now. arg() works only on
// the fixed pieces and the title is joined with +, so a "%1" in a title stays as it was typed.
QString RunRowText(const TCompRun& run)
{
    if (run.Done)
        return run.Title + kSep + QStringLiteral("done ") + WorkDateText(run.CompletedAt) + QStringLiteral(" by ") +
               run.CompletedBy + kSep + QStringLiteral("%1 of %2").arg(run.StepsDone).arg(run.StepsTotal);
    return run.Title + kSep + QStringLiteral("open, %1 ticked").arg(run.TickedCount()) + kSep +
           QStringLiteral("started ") + WorkDateText(run.StartedAt) + QStringLiteral(" by ") + run.StartedBy;
}

QString VisitRowText(const TVisitItem& item)
{
    if (!item.IsOpen())
        return QStringLiteral("\u2611  ") + item.Title + kSep + QStringLiteral("done ") + WorkDateText(item.DoneAt) +
               QStringLiteral(" by ") + item.DoneBy;
    QString text = QStringLiteral("\u2610  ") + item.Title;
    if (!item.PersonName.isEmpty())
        text += kSep + QStringLiteral("for ") + item.PersonName;
    // A waiting item shows the date it waits for in place of the date it was added.
    if (item.IsWaiting())
        text += kSep + QStringLiteral("not before ") + WorkDateText(item.NotBefore);
    else
        text += kSep + QStringLiteral("added ") + WorkDateText(item.CreatedAt);
    return text;
}

// ---- the part ---------------------------------------------------------------------------------------

TWorkPart::TWorkPart(QWidget* parent) : QWidget(parent), FAlive(NewAlive())
{
    setObjectName(QStringLiteral("WorkPart"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    FTitle = new QLabel(QStringLiteral("Work on this computer"), this);
    FTitle->setObjectName(QStringLiteral("WorkTitle"));
    FTitle->setTextFormat(Qt::PlainText);
    QFont titleFont = FTitle->font();
    titleFont.setPixelSize(13);
    FTitle->setFont(titleFont);
    FTitle->setFixedHeight(kRowHeight);
    FTitle->setToolTip(QStringLiteral("What was done and is being done on this computer. Jobs: checklists run for it "
                                      "(Documents page, a checklist's Start for computers...). Next visit: small jobs "
                                      "for it on the customer's Next visit list (Customers page)."));
    column->addWidget(FTitle);

    FTabRow = new QWidget(this);
    FTabRow->setFixedHeight(30);
    auto* tabs = new QHBoxLayout(FTabRow);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(4);
    auto makeTab = [this, tabs](const QString& caption, const QString& hint, bool visit) {
        auto* tab = new QPushButton(caption, FTabRow);
        tab->setCheckable(true);
        // Qt applies this among buttons with the same parent, so both tabs have to be children of
        // FTabRow.
        tab->setAutoExclusive(true);
        tab->setFocusPolicy(Qt::NoFocus);
        tab->setProperty("tagText", QStringLiteral("no-icon"));
        tab->setToolTip(hint);
        tab->setFixedSize(90, 30);
        // clicked is not emitted by setChecked, so Fill can switch the tabs without this counting
        // as the user's choice.
        connect(tab, &QPushButton::clicked, this, [this, visit] { TabClick(visit); });
        tabs->addWidget(tab);
        return tab;
    };
    FJobsTab = makeTab(QStringLiteral("Jobs"),
                       QStringLiteral("Checklists run for this computer, such as Onboarding: open ones first. Click the "
                                      "tab to read them again."),
                       false);
    FJobsTab->setObjectName(QStringLiteral("JobsTab"));
    FJobsTab->setChecked(true);
    FVisitTab = makeTab(QStringLiteral("Next visit"),
                        QStringLiteral("Small jobs for this computer on the customer's Next visit list (Customers page): "
                                       "open ones first."),
                        true);
    FVisitTab->setObjectName(QStringLiteral("VisitTab"));
    tabs->addStretch(1);
    column->addWidget(FTabRow);
    column->addSpacing(4);

    // Has no layout of its own: AddRow places the rows by hand, and Fill sets the height to fit
    // them.
    FList = new QWidget(this);
    FList->setObjectName(QStringLiteral("WorkRows"));
    FList->setFixedHeight(kRowHeight);
    column->addWidget(FList);
    column->addStretch(1);

    // Subscribed only now because the callbacks draw into the widgets made above. A change of runs
    // reloads quietly, so the list does not flash "Reading...".
    FVisitListener = SubscribeVisitItems([this] { Fill(); });
    FRunListener = SubscribeRunChanges([this] { Reload(true); });
    connect(&ZoomBroadcaster(), &TZoomBroadcaster::ZoomChanged, this, [this] { Fill(); });
    Fill();
}

// The two subscriptions hold a bare this and have to be ended here. The zoom connection needs no
// such step: Qt drops it together with its context object.
TWorkPart::~TWorkPart()
{
    FAlive->Kill();
    UnsubscribeVisitItems(FVisitListener);
    UnsubscribeRunChanges(FRunListener);
}

void TWorkPart::ShowFor(const JsonValue* computer)
{
    // Compared before the keys are cleared below. Another computer, or none, gives the choice of
    // tab back to Fill; showing the same one again keeps the user's tab.
    const QString first = FKeys.isEmpty() ? QString() : FKeys.first();
    if (!computer || !SameTextAscii(AssetKeyOf(*computer), first))
        FUserPicked = false;
    FKeys.clear();
    FComputerName.clear();
    FRuns.clear();
    FError.clear();
    FCustKey.clear();
    FCustName.clear();
    FComputer.reset();
    if (computer) {
        // A copy of its own, because the add row hands out a pointer to it on a later click, when
        // the caller's record may be gone.
        FComputer = std::make_unique<JsonValue>(*computer);
        FCustKey = CustomerKeyOf(*computer);
        FCustName = JStr(computer, u"customer");
        if (!VisitItemsReady())
            ReloadVisitItems();
        FKeys = WorkKeysOf(*computer);
        FComputerName = JStr(computer, u"name");
    }
    Reload(false);
}

// For the computer already shown, the data is renewed quietly, keeping the rows and the chosen
// tab. Another computer, or null after one was shown, goes through ShowFor; null with nothing
// shown does nothing.
void TWorkPart::Refresh(const JsonValue* computer)
{
    if (computer && !FKeys.isEmpty() && SameTextAscii(AssetKeyOf(*computer), FKeys.first())) {
        FComputer = std::make_unique<JsonValue>(*computer);
        FCustKey = CustomerKeyOf(*computer);
        FCustName = JStr(computer, u"customer");
        FKeys = WorkKeysOf(*computer);
        FComputerName = JStr(computer, u"name");
        Reload(true);
    } else if (computer || !FKeys.isEmpty()) {
        ShowFor(computer);
    }
}

// quiet means no "Reading..." and a redraw only when something shown has changed; otherwise the
// rows are always redrawn.
void TWorkPart::Reload(bool quiet)
{
    // Counted up even when no server is asked, so that an answer still on its way for an earlier
    // computer is dropped. If request 4 answers after request 5 was made, 4 no longer equals
    // FAsked and its runs are ignored.
    const qint32 asked = ++FAsked;
    if (FKeys.isEmpty()) {
        FRuns.clear();
        FLoading = false;
        Fill();
        return;
    }
    if (GetServerLink().Active) {
        if (!quiet) {
            FLoading = true;
            Fill();
        }
        // Becomes null when the widget is destroyed, so the callback can test it before touching a
        // member.
        QPointer<TWorkPart> self(this);
        StartLoadComputerRuns(FAlive, FKeys, [self, asked, quiet](const QList<TCompRun>& runs, const QString& error) {
            if (!self || asked != self->FAsked)
                return;
            const QString before = RunsSignature(self->FRuns);
            const bool hadError = !self->FError.isEmpty();
            self->FLoading = false;
            if (!error.isEmpty()) {
                WriteLog(QStringLiteral("Work part: jobs not read: ") + error);
                // A quiet reload that fails leaves the rows in place: runs read a moment ago are
                // of more use than an error text. The failure is only logged.
                if (quiet && !hadError && !self->FRuns.isEmpty())
                    return;
                self->FError = error;
            } else {
                self->FError.clear();
                self->FRuns = runs;
            }
            // A quiet answer also redraws when an error appeared or went away, as the runs alone
            // may be the same before and after.
            if (!quiet || hadError != !self->FError.isEmpty() || before != RunsSignature(self->FRuns))
                self->Fill();
        });
        return;
    }
    // Without a server the runs are at hand at once, so there is no loading state and no error to
    // show.
    QList<TCompRun> found;
    if (LocalRunsSource)
        for (const TCompRun& run : LocalRunsSource())
            if (WorkKeyMatches(FKeys, run.AssetKey))
                found.append(run);
    const QString before = RunsSignature(FRuns);
    FRuns = found;
    FLoading = false;
    FError.clear();
    if (!quiet || before != RunsSignature(FRuns))
        Fill();
}

// ---- drawing -------------------------------------------------------------------------------------------

void TWorkPart::Fill()
{
    ++FFills;
    // Rows are made anew rather than updated. Both lists are emptied together, because a row's
    // index in FRows is also the index of its action in FClicks.
    qDeleteAll(FRows);
    FRows.clear();
    FClicks.clear();

    FJobsTab->setText(JobsCaption(FRuns));
    const QList<TVisitItem> here = VisitItemsHere(AllVisitItems(), FKeys);
    FVisitTab->setText(VisitTabCaption(here));
    // Until the user picks a tab, the visits show only if they hold an open item and no run is
    // open. One open run and one open item give Jobs, and so does a computer where everything is
    // done.
    if (!FUserPicked) {
        const bool openRun = std::any_of(FRuns.begin(), FRuns.end(), [](const TCompRun& r) { return !r.Done; });
        const bool openItem = std::any_of(here.begin(), here.end(), [](const TVisitItem& i) { return i.IsOpen(); });
        FShowVisit = !openRun && openItem;
    }
    // The tabs are auto-exclusive, so Qt ignores unchecking the checked one directly; the call
    // that passes true is the one that switches, and it unchecks the other tab.
    FJobsTab->setChecked(!FShowVisit);
    FVisitTab->setChecked(FShowVisit);
    FitTab(FJobsTab);
    FitTab(FVisitTab);

    int y = 0;
    if (FShowVisit)
        FillVisits(y);
    else
        FillJobs(y);

    // An empty tab still takes the height of one row.
    const int listHeight = std::max(y, kRowHeight);
    // The size is set only when it differs, which spares a new layout on redraws with the same
    // number of rows.
    if (FList->minimumHeight() != ToPixels(listHeight) || FList->maximumHeight() != ToPixels(listHeight))
        SetSizeUnits(FList, 0, listHeight, QWIDGETSIZE_MAX, listHeight);
    // Title, tabs, gap, list and a margin, in units: three rows give 22 + 30 + 4 + 66 + 4 = 126.
    // It is set before OnSized, so a handler finds the new height.
    FHeight = kRowHeight + 30 + 4 + listHeight + 4;
    if (OnSized)
        OnSized();
}

// The caption changes with its count, so the width is measured again on each Fill.
void TWorkPart::FitTab(QPushButton* tab)
{
    const int width = TabButtonWidth(MeasureTextWidth(tab->text(), 0, 0, false), 12);
    if (tab->minimumWidth() != ToPixels(width) || tab->maximumWidth() != ToPixels(width))
        SetFixedSizeUnits(tab, width, 30);
}

// Adds a row at y and moves y on by one row height, so rows stack in the order of the calls. A
// width of 0 means the full width, followed on resize; an empty click makes a row that ignores
// clicks.
QLabel* TWorkPart::AddRow(int& y, const QString& text, TAlphaColor colour, const QString& hint, bool link,
                          std::function<void()> click, int width)
{
    auto* row = new QLabel(text, FList);
    row->setTextFormat(Qt::PlainText);
    QFont font = row->font();
    font.setPixelSize(12);  // units: the zoom keeper scales the font
    font.setUnderline(link);
    row->setFont(font);
    QPalette palette = row->palette();
    palette.setColor(QPalette::WindowText, ToQColor(colour));
    row->setPalette(palette);
    row->setToolTip(hint);
    ElideLabel(row);
    if (click)
        row->setCursor(Qt::PointingHandCursor);
    const double scale = ContentZoomScale() > 0 ? ContentZoomScale() : 1;
    // The widget's width is in pixels and is divided by the zoom to get units: 600 pixels at 1.5
    // make 400. At least 200 units are kept, for a part that is still very narrow.
    const int rowWidth = width > 0 ? width : std::max(int(this->width() / scale), 200);
    row->setGeometry(0, ToPixels(y), ToPixels(rowWidth), ToPixels(kRowHeight));
    row->setProperty("workRowWidth", width);
    // A QLabel has no clicked signal, so its mouse events are caught in eventFilter.
    row->installEventFilter(this);
    // A child added to a parent that is already visible stays hidden until it is shown itself.
    row->show();
    FRows.append(row);
    // Appended even when empty, or the actions of the rows below would shift to the wrong row.
    FClicks.append(std::move(click));
    y += kRowHeight;
    return row;
}

void TWorkPart::FillJobs(int& y)
{
    const QString jobsHint = QStringLiteral("To run a checklist for this computer: open the checklist on the Documents "
                                            "page and press Start for computers...");
    // An error hides runs that are still held. The order of the texts matters: no computer gives a
    // blank row, and loading comes before an error left from the last try.
    if (FRuns.isEmpty() || !FError.isEmpty()) {
        QString text;
        if (FKeys.isEmpty())
            text.clear();
        else if (FLoading)
            text = QStringLiteral("Reading...");
        else if (!FError.isEmpty())
            text = QStringLiteral("The server could not be asked just now.");
        else
            text = QStringLiteral("No checklist has been run for this computer yet.");
        AddRow(y, text, ThemeMutedTextColor(), jobsHint, false, {});
        return;
    }
    const QList<TCompRun> sorted = SortedWorkRuns(FRuns);
    for (int i = 0; i < sorted.size() && i < kMaxRows; ++i) {
        const TCompRun& run = sorted.at(i);
        const QString hint = (run.Done ? QStringLiteral("Click to see the ticks and results of \"")
                                       : QStringLiteral("Click to carry on with \"")) +
                             run.Title + QStringLiteral("\" for ") + run.ComputerName +
                             QStringLiteral(" (Documents page)");
        // Copied for the lambda, because run refers into the local sorted list, which is gone when
        // the click comes.
        const QString checklistId = run.ChecklistId;
        const QString runId = run.Id;
        AddRow(y, RunRowText(run), run.Done ? ThemeTextColor() : ThemeAccentColor(), hint, true, [checklistId, runId] {
            if (OpenRunHook)
                OpenRunHook(checklistId, runId);
        });
    }
    // With 11 runs, 8 are drawn and this row says "and 3 more".
    if (sorted.size() > kMaxRows)
        AddRow(y, QStringLiteral("and %1 more (each checklist's History lists them)").arg(sorted.size() - kMaxRows),
               ThemeMutedTextColor(), QStringLiteral("Open a checklist on the Documents page and press History"), false,
               {});
}

void TWorkPart::FillVisits(int& y)
{
    if (FKeys.isEmpty())
        return;
    const QList<TVisitItem> here = VisitItemsHere(AllVisitItems(), FKeys);
    // No return after this text, unlike in FillJobs: the add row below must show for an empty list
    // too.
    if (here.isEmpty()) {
        QString text;
        if (!VisitItemsReady())
            text = QStringLiteral("Reading...");
        else if (!VisitItemsError().isEmpty())
            text = QStringLiteral("The Next visit list could not be read just now.");
        else
            text = QStringLiteral("Nothing on the Next visit list for this computer.");
        AddRow(y, text, ThemeMutedTextColor(),
               QStringLiteral("Small jobs for the next time someone is at the customer. Add one with Add to next "
                              "visit below."),
               false, {});
    }
    for (int i = 0; i < here.size() && i < kMaxRows; ++i) {
        const TVisitItem& item = here.at(i);
        TAlphaColor colour = ThemeTextColor();
        QString hint = QStringLiteral("Done. Click to see it on the Customers page");
        if (item.IsOpen()) {
            colour = item.IsWaiting() ? ThemeMutedTextColor() : ThemeAccentColor();
            hint = QStringLiteral("Click to open \"") + item.Title + QStringLiteral("\" on the Customers page");
        }
        // Only the id is kept. The item is looked up again at the click, so its current customer
        // is used, and an item removed meanwhile does nothing.
        const QString id = item.Id;
        AddRow(y, VisitRowText(item), colour, hint, true, [id] {
            TVisitItem found;
            if (OnVisitShowCustomer && FindVisitItem(id, found))
                OnVisitShowCustomer(found.CustomerKey, found.CustomerName, nullptr, found.Id);
        });
    }
    if (here.size() > kMaxRows)
        AddRow(y, QStringLiteral("and %1 more (Customers page)").arg(here.size() - kMaxRows), ThemeMutedTextColor(),
               QString(), false, {});
    // Adding needs a customer to add to, so without a customer key the row is left out. Its fixed
    // width of 200 keeps the clickable area near the text.
    if (!FCustKey.isEmpty())
        AddRow(y, QStringLiteral("+ Add to next visit"), ThemeAccentColor(),
               QStringLiteral("Put a small job for this computer on ") + FCustName +
                   QStringLiteral("'s Next visit list (opens the Customers page)"),
               false,
               [this] {
                   // The computer is only lent: FComputer still owns it, and the next ShowFor or
                   // Refresh replaces it.
                   if (OnVisitShowCustomer && !FCustKey.isEmpty())
                       OnVisitShowCustomer(FCustKey, FCustName, FComputer.get(), QString());
               },
               200);
}

// The choice holds until ShowFor meets another computer or none. The visit list is shared and
// already at hand, so that tab only redraws, while Jobs asks for its runs again.
void TWorkPart::TabClick(bool visit)
{
    FUserPicked = true;
    FShowVisit = visit;
    if (visit)
        Fill();
    else
        Reload(false);
}

QStringList TWorkPart::RowTexts() const
{
    QStringList texts;
    for (const QLabel* row : FRows)
        texts.append(row->text());
    return texts;
}

// Takes the same row numbers as RowTexts. A number out of range or a row without an action does
// nothing.
void TWorkPart::ClickRow(int row)
{
    if (row < 0 || row >= FClicks.size() || !FClicks.at(row))
        return;
    const std::function<void()> click = FClicks.at(row);  // the click may redraw the rows
    click();
}

// Acts on the release of the left button. The cast pointer is only compared with those in FRows,
// never followed, so another watched object simply gives -1 and goes on to QWidget.
bool TWorkPart::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const int row = FRows.indexOf(static_cast<QLabel*>(watched));
        if (row >= 0) {
            ClickRow(row);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// No layout manages the rows, so the full-width ones are stretched here by the same rule as in
// AddRow. A row with a width of its own, such as the add row, keeps it.
void TWorkPart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const double scale = ContentZoomScale() > 0 ? ContentZoomScale() : 1;
    for (QLabel* row : std::as_const(FRows))
        if (row->property("workRowWidth").toInt() <= 0)
            row->resize(ToPixels(std::max(int(width() / scale), 200)), row->height());
}

}  // namespace pelidor
