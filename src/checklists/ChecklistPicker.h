#pragma once
// The computer picker of the checklist view: a panel over the whole view that lists the
// computer list's computers grouped by customer, finds them by typing, ticks them one by
// one or a customer at once, takes names typed by hand, and hands the ticked computers'
// keys and names to the view (OnStart), which makes the runs.
//
// The rows come from ChecklistRunRules (FillPickRows); the list is a model over them, so
// a fill is one model reset. The computers' search texts are prepared once per change of
// the computer list, not per keystroke. The ticks (Picked) outlive a closing and are
// cleared by the next opening. Buttons and check boxes take no focus: the keyboard stays
// with the search box and the list.

#include "checklists/ChecklistRunRules.h"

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
    const QList<checklist::TPickSource>& Sources();
    void UpdateGroups();
    void UpdateCounts();
    // The buttons, the filters and the count flow over up to three rows as the width allows.
    void ArrangeTools();

    QWidget* FTools = nullptr;
    QWidget* FToolRows[3] = {};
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
    // The prepared computers and what they were made from.
    QList<checklist::TPickSource> FSources;
    const void* FSourcesStore = nullptr;
    quint64 FSourcesSerial = ~quint64(0);
    bool FSourcesStale = true;
    int FStoreHandle = 0;
};

}  // namespace pelidor
