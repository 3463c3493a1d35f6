#pragma once
// The Work page of the computer detail panel: "Work on this computer" with two tabs. Jobs
// lists the checklist runs made for the computer (from the server, or without one from
// the local documents profile); Next visit lists the customer's Next-visit items that
// name the computer, and offers "+ Add to next visit". A run row opens the run on the
// Documents page, an item row the item on the Customers page.
//
// The computer is found by its keys: its asset key, its further asset keys and "name:"
// with its name in capitals, compared with ASCII case ignored. Every change of a run
// reads the runs again quietly, every change of the Next-visit list redraws; a quiet read
// redraws only when the run-list signature or the error state changed, so that the list
// refresh every few minutes does not rebuild (and resize) an unchanged page. Reads are
// numbered: only the answer of the latest one counts. UI thread only.

#include "core/Async.h"
#include "core/Profile.h"
#include "look/Palette.h"
#include "computers/NextVisit.h"
#include "platform/Json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace pelidor {

// Set by the main window while it has a Documents page (never in pop-out windows); empty
// means the click does nothing and there are no local runs.
extern std::function<void(const QString& checklistId, const QString& runId)> OpenRunHook;
extern std::function<QList<TCompRun>()> LocalRunsSource;

// ---- rules --------------------------------------------------------------------------------

// The asset key, the further asset keys, then "name:" + the name in upper case.
QStringList WorkKeysOf(const JsonValue& computer);
bool WorkKeyMatches(const QStringList& keys, const QString& key);
// What the Jobs tab shows of a run list, as one text: equal texts look the same.
QString RunsSignature(const QList<TCompRun>& runs);
// "d mmm yyyy", or "(time not known)" for 0.
QString WorkDateText(double when);
// Open runs first, then done ones; each newest first (started for open, completed for done).
QList<TCompRun> SortedWorkRuns(const QList<TCompRun>& runs);
QString JobsCaption(const QList<TCompRun>& runs);
// The items naming one of the keys (an empty asset key never matches): open ones oldest
// first, then the others latest done first.
QList<TVisitItem> VisitItemsHere(const QList<TVisitItem>& all, const QStringList& keys);
QString VisitTabCaption(const QList<TVisitItem>& items);
// The text of a run row and of an item row (plain text).
QString RunRowText(const TCompRun& run);
QString VisitRowText(const TVisitItem& item);

// ---- the part -----------------------------------------------------------------------------

class TWorkPart : public QWidget {
public:
    explicit TWorkPart(QWidget* parent);
    ~TWorkPart() override;

    // Shows the work of a computer, or nothing (null).
    void ShowFor(const JsonValue* computer);
    // After the computer list was replaced.
    void Refresh(const JsonValue* computer);
    // Reads the runs again; a quiet read redraws only when something visible changed.
    void Reload(bool quiet);

    // Called at the end of every drawing, after the part set its own height.
    std::function<void()> OnSized;
    // The part's height in units.
    int HeightUnits() const { return FHeight; }

    // ---- what is shown (for the panel and for tests)
    bool ShowsVisit() const { return FShowVisit; }
    QPushButton* JobsTab() const { return FJobsTab; }
    QPushButton* VisitTab() const { return FVisitTab; }
    const QList<QLabel*>& Rows() const { return FRows; }
    QStringList RowTexts() const;
    // Runs the click of a row.
    void ClickRow(int row);
    // The number of drawings so far.
    int FillCount() const { return FFills; }
    const QString& Error() const { return FError; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Fill();
    void FillJobs(int& y);
    void FillVisits(int& y);
    QLabel* AddRow(int& y, const QString& text, TAlphaColor colour, const QString& hint, bool link,
                   std::function<void()> click, int width = 0);
    void TabClick(bool visit);
    void FitTab(QPushButton* tab);

    IAlivePtr FAlive;
    QStringList FKeys;
    QString FComputerName;
    QList<TCompRun> FRuns;
    bool FLoading = false;
    QString FError;
    qint32 FAsked = 0;
    QLabel* FTitle = nullptr;
    QWidget* FTabRow = nullptr;
    QPushButton* FJobsTab = nullptr;
    QPushButton* FVisitTab = nullptr;
    bool FShowVisit = false;
    bool FUserPicked = false;
    std::unique_ptr<JsonValue> FComputer;
    QString FCustKey;
    QString FCustName;
    qint32 FVisitListener = 0;
    qint32 FRunListener = 0;
    QWidget* FList = nullptr;
    QList<QLabel*> FRows;
    QList<std::function<void()>> FClicks;
    int FHeight = 100;
    int FFills = 0;
};

}  // namespace pelidor
