#pragma once
// The file-type chips of the Documents page: the row above the main list with a chip for
// each of the twelve families that can be left out of the search and Recent, the
// All types / No types button and the chip "Folder names too". The part owns the chips and
// the families left out (read from and written to the profile's HiddenTypes); the row
// itself is the page's, which places it among its bars. Everything runs on the UI thread.
// The chips are laid out in units and flow onto further lines when the row is narrow, so
// the row flows the same at every zoom.

#include "documents/index/IndexSearch.h"
#include "look/Palette.h"

#include <QList>

#include <vector>

class QPushButton;
class QWidget;

namespace pelidor {

class TDocsPage;

// A chip's fill and caption colour in the look in use. Each family keeps its own colour
// (grey for Text and Other), made darker or lighter where needed so that the caption
// reaches 4.5:1 against the fill in every look; a chip left out is grey with a muted caption.
struct TChipPaint {
    TAlphaColor Fill = 0;
    TAlphaColor Text = 0;
};
TChipPaint TypeChipPaint(int family, bool shown);
TChipPaint FolderChipPaint(bool on);

// The hits of the types shown (all of them where no type is hidden). Runs on any thread.
QList<TDocHit> HitsOfShownTypes(const QList<TDocHit>& hits, const std::vector<bool>& hidden);

class TDocsTypeChips {
public:
    explicit TDocsTypeChips(TDocsPage& page) : FPage(page) {}

    // Makes the chips in the page's row (FTypeRow).
    void BuildTypeRow();
    void TypeRowResize();
    void UpdateTypeChips();
    // The profile's families left out, taken (after a load) and kept.
    void LoadHiddenTypes();
    void SaveHiddenTypes();
    // The hits without the families left out.
    QList<TDocHit> FilterHits(const QList<TDocHit>& hits) const;
    void TypeChipClick(int family);
    void AllTypesClick();
    void FolderChipClick();
    // What tests look at.
    QWidget* TypeChip(int family) const;
    QPushButton* TypeAllButton() const { return FTypeAll; }
    QWidget* FolderChip() const { return FFolderChip; }
    const std::vector<bool>& HiddenTypes() const { return FHidden; }

private:
    TDocsPage& FPage;
    std::vector<QWidget*> FTypeChips;
    QPushButton* FTypeAll = nullptr;
    QWidget* FFolderChip = nullptr;
    std::vector<bool> FHidden = std::vector<bool>(12, false);  // file-type families left out
};

}  // namespace pelidor
