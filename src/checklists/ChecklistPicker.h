#pragma once
// The computer picker of the checklist view: a panel over the whole view that lists the
// computer list's computers grouped by customer, finds them by typing, ticks them one by
// one or a customer at once, takes names typed by hand, and hands the ticked computers'
// keys and names to the view (OnStart), which makes the runs.
//
// The rows come from ChecklistRunRules (FillPickRows); the list is a model over them, so
// a fill is one model reset. The ticks (Picked) outlive a closing and are cleared by the
// next opening. Buttons and check boxes take no focus: the keyboard stays with the search
// box and the list.
//
// The computers' search texts are prepared once per change of the computer list, never on
// the UI thread: once a picker has been opened in this run, a list the window prepares
// brings them as its part (InstallPickerListPart), which the UI thread only swaps in: an
// open picker when the store tells of the new list, a closed one when it next opens (while
// closed it does nothing with a new list; the window keeps the part while the list is
// shown, and a pop-out's picker takes the main window's). Until that
// first opening no list brings the part: a run that never picks computers keeps none. A
// list that came without it (one prepared before the first opening, or one the store was
// given whole, as a change of mode empties it) has only its records' facts read on the UI
// thread, when the picker is open or opens, a slice of a few milliseconds at a time between
// the events; the search texts and the order are made on a thread of the picker's own, and
// swapped in when they are ready and the list is still the shown one (until then the list
// shows the computers prepared before). A computer that changed alone,
// also before the part was taken, takes its place again at the next fill; branch tags read
// again for the whole list change nothing here.

#include "app/PageWindow.h"
#include "checklists/ChecklistRunRules.h"
#include "core/Async.h"

#include <QAbstractListModel>
#include <QWidget>
#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace pelidor {

class TPickModel;
struct TMainFormParts;

// The picker's sources of a list, made while the window prepares the list.
struct TPickListPart : TListPart {
    checklist::TPickSources Sources;
};
// Registers the picker's part of every list the window prepares once a picker has been
// opened in this run; before that the part's work is empty.
void InstallPickerListPart(TMainFormParts& parts);
// Whether a picker has been opened in this run (any thread).
bool PickerOpenedInThisRun();
namespace testing {
// Forgets the openings, as at the program's start.
void ResetPickerOpenings();
// How long the UI thread reads records' facts at a time (6 ms; 0: one step of records).
void SetPickGatherSlice(qint64 milliseconds);
}  // namespace testing
// The work that makes the part (what the window runs off the UI thread).
std::shared_ptr<const TListPart> MakePickerListPart(const JsonValue* computers);

class TComputerPicker final : public QWidget {
public:
    explicit TComputerPicker(QWidget* parent);
    ~TComputerPicker() override;

    // Asks a question with an empty default; the answer comes later (or never).
    std::function<void(const QString& prompt, std::function<void(const QString&)> answer)> OnAsk;
    // The ticked computers, in the ticks' sorted order.
    std::function<void(const QStringList& keys, const QStringList& names)> OnStart;

    // Clears the ticks, the search and the filters, notes the open runs' keys, fills and shows.
    void Open(const QString& title, const QStringList& openKeys);
    void Fill();
    void SetPicked(qint32 row, bool ticked);
    void PickCheckChange(qint32 row);
    void TickAllShown();
    void ClearPicked();
    void PickTypeClick();
    void PickStart();

    // The store told of a change: 0 for a new list, else the computer's id.
    void ListChanged(int what);
    // Where a new list's prepared part comes from, with what changed in the list since it was
    // made: the window's part by default.
    std::function<std::shared_ptr<const TPickListPart>(TListPartChanges& changes)> ListPart;
    // A preparation on the picker's own thread is under way.
    bool Preparing() const { return FPreparingSerial != 0; }
    // The computers whose search texts the picker holds (none while closed after a new list).
    int SourcesCount() const { return FSources.Count(); }

    const QList<checklist::TPickRow>& Rows() const;
    const checklist::TPickedList& Picked() const { return FPicked; }
    qint32 Shown() const { return FShown; }
    QLineEdit* SearchBox() const { return FSearch; }
    QListView* List() const { return FList; }
    QCheckBox* OnlineBox() const { return FOnline; }
    QCheckBox* TickedOnlyBox() const { return FTickedOnly; }
    QPushButton* StartButton() const { return FStart; }
    QLabel* CountLabel() const { return FCount; }
    QLabel* TitleLabel() const { return FTitle; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Subscribes to the store the picker works with now.
    void WatchStore();
    // Swaps in the list's part, or starts a preparation; places computers that changed.
    const checklist::TPickSources& Sources();
    bool TakeListPart();
    void TakeSources(checklist::TPickSources sources);
    void StartPreparing();
    // Reads the next slice of the records' facts for the list with the serial; when all are
    // read, packs them on the picker's thread.
    void GatherSlice(quint64 serial);
    void UpdateGroups();
    void UpdateCounts();
    // The buttons, the filters and the count flow over up to three rows as the width allows;
    // the start button and the other two over up to two.
    void ArrangeTools();

    QWidget* FTools = nullptr;
    QWidget* FToolRows[3] = {};
    QWidget* FBottomRows[2] = {};
    QList<QWidget*> FBottomParts;
    QWidget* FButtons = nullptr;
    QWidget* FFilters = nullptr;
    QLabel* FTitle = nullptr;
    QLineEdit* FSearch = nullptr;
    QListView* FList = nullptr;
    TPickModel* FModel = nullptr;
    QPushButton* FStart = nullptr;
    QCheckBox* FOnline = nullptr;
    QCheckBox* FTickedOnly = nullptr;
    QLabel* FCount = nullptr;
    checklist::TPickedList FPicked;
    QSet<QString> FOpen;
    bool FFilling = false;
    qint32 FShown = 0;
    // The prepared computers and the list they were made from (store and serial), the
    // computers that changed alone since, and the list a preparation runs for (0: none).
    checklist::TPickSources FSources;
    const void* FSourcesStore = nullptr;
    quint64 FSourcesSerial = ~quint64(0);
    QSet<int> FChanged;
    quint64 FPreparingSerial = 0;
    // The facts read so far for that list, and the next record to read.
    std::shared_ptr<QList<checklist::TPickFacts>> FGathered;
    int FGatherAt = 0;
    int FStoreHandle = 0;
    IAlivePtr FAlive;
};

}  // namespace pelidor
