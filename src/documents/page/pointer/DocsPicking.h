#pragma once
// Picking several items of the shown collection on the Documents page (Ctrl, Shift, the
// arrow keys, Ctrl+A), or several documents of a search (Ctrl, Shift, the arrow keys), the marks of the picked rows, and what can be done with all of them at
// once. This part owns the picks: keys that find the items again (never rows), so that they
// survive refills, sorting and moves, and the anchor of Shift ranges.
//
// Everything runs on the UI thread. The marks are drawn by the main list's row view, which
// follows the zoom itself; the menus are the window's text menus.

#include "documents/page/pointer/DocsPickRules.h"

#include <QList>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace pelidor {

class TDocsPage;

class TDocsPicking {
public:
    explicit TDocsPicking(TDocsPage& page) : FPage(page) {}
    TDocsPicking(const TDocsPicking&) = delete;
    TDocsPicking& operator=(const TDocsPicking&) = delete;

    // Rows can be picked: those of the shown collection, or the documents of a search,
    // folder or Recent list (their keys are "file:" and the path).
    bool CanPick() const;
    bool ResultsShown() const;
    QString PickKey(qint32 coll, qint32 item) const;
    QString PickKeyOfRow(qint32 row) const;
    qint32 RowOfPickKey(const QString& key) const;
    int PickedCount() const;
    bool PickedKey(const QString& key) const;
    void ShowPickMarks();
    void PickWithKeys(qint32 row, Qt::KeyboardModifiers shift);
    void PickOnly(qint32 row);
    void PickAll();
    void ClearPicks();
    // Lets go of every pick without a word (the list shows something else now).
    void DropPicks() { FPicks = {}; }
    void AnchorPicks(const QString& key);  // the anchor of Shift picks, when there is none
    // Keeps only the picks some row of the refilled list still has.
    void PrunePicks();
    void PickedItems(QList<qint32>& colls, QList<qint32>& items) const;
    // The paths of the picked documents of a search, folder or Recent list, in row order.
    QStringList PickedPaths() const;
    QSet<QString> PickedKeys() const { return FPicks.Keys; }
    QString PickAnchor() const { return FPicks.Anchor; }
    void ShowMultiMenu(const QPoint& at);
    void ShowMultiPicker(const QPoint& at, bool keep);
    std::function<void()> MultiPickAction(qint32 target, bool keep);
    // Moves (with keep puts) the picked items into the target at pos (-1: the end).
    void MovePicked(qint32 target, qint32 pos, bool keep);
    void RemovePicked(bool documentsOnly);
    void PickedToFavorites(bool move);
    void CopyPickedPaths();

private:
    QStringList RowPickKeys() const;
    // The menu and the collection picker for several documents of a search.
    void ShowResultsMenu(const QPoint& at);
    void ShowResultsPicker(const QPoint& at);

    TDocsPage& FPage;
    TPicks FPicks;
};

}  // namespace pelidor
