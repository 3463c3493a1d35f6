/*
 * Works out, from plain values and without touching a widget, what the preview shows for a list
 * row, which side columns stay open and where the list's title and sort buttons go. No state is
 * kept between calls. TDocsPage::FitSides applies the fold result, and FitSortButtons applies the
 * header placement, which builds on the button placement and width functions here.
 */
#include "documents/page/panes/DocsSidesRules.h"

#include "checklists/server/ChecklistRuns.h"
#include "documents/open/DocOpen.h"
#include "core/Profile.h"

#include <algorithm>
#include <cmath>

namespace pelidor {

namespace {

TPreviewPick Note(const QString& title, const QString& note)
{
    return {true, {}, title, note};
}

}  // namespace

TPreviewPick PreviewOfRow(const TPreviewRowInput& row)
{
    if (row.Tag >= 200000)
        return {};  // the Deleted list leaves the preview as it is
    if (row.Tag < -999)
        return Note(QStringLiteral("Not on this computer"),
                    QStringLiteral("This document was not found on this computer, so there is nothing to preview."));
    // A tag outside the shown paths returns Change as false, so the current pick stays.
    if (row.Tag < 0 || row.Tag >= row.ShownCount)
        return {};
    const QString& path = row.Path;
    if (IsChecklistKey(path))
        return Note(QStringLiteral("Checklist"), QStringLiteral("A checklist. Click it to open it here."));
    if (IsComputersRef(path))
        return Note(QStringLiteral("Computers"),
                    QStringLiteral("A shortcut to a Computers filter. Click it to open a Computers window that shows "
                                   "those computers."));
    if (IsWebLinkRef(path))
        return Note(QStringLiteral("Web link"),
                    QStringLiteral("A web link: there is no preview. Click it to open it in your web browser."));
    if (IsWebAddress(path))
        return Note(QStringLiteral("Website"),
                    QStringLiteral("A website: there is no preview. Click it to open it in the browser."));
    if (row.Folder) {
        // Trailing slashes go first, or the title would be empty: "/a/b/" gives "b".
        QString folder = path;
        while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        return Note(folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1),
                    QStringLiteral("A folder. Click it to see what is in it."));
    }
    return {true, path, {}, {}};
}

TFoldResult FoldSideColumns(const TFoldInput& input)
{
    TFoldResult result;
    // Reads result by reference, so each fold below is counted at once in the next check.
    const auto middle = [&] {
        double used = 0;
        for (int i = 0; i < 3; ++i)
            used += result.Shown[i] ? input.Least[i] + kColumnHandle : kFoldHandleRoom;
        return input.Row - used;
    };
    for (int i = 0; i < 3; ++i)
        result.Shown[i] = input.Wanted[i];
    // With the default least widths and a row of 1100, three open columns leave 618, under 630;
    // folding Favorites leaves 768 and the loop folds nothing more.
    for (int column : {int(scFavorites), int(scTree), int(scPlaces)})
        if (column != input.Kept && result.Shown[column] && middle() < kListRoom)
            result.Shown[column] = false;
    if (input.Kept >= 0 && input.Kept < 3 && result.Shown[input.Kept] && middle() < kListLeastRoom)
        result.Shown[input.Kept] = false;
    result.Middle = middle();
    return result;
}

int SortButtonWidth(double left, int least, double titleLeast)
{
    // The upper bound is never below least, as std::clamp requires.
    const int width = std::clamp(int(std::floor((left - std::max(90.0, titleLeast)) / 4)) - 2, least, std::max(94, least));
    // May end below least, which tells PlaceSortButtons that the title row is too narrow: left
    // 340, least 64 and titleLeast 100 give 58.
    return std::min(width, int(std::floor((left - titleLeast) / 4)) - 2);
}

TSortPlace PlaceSortButtons(double beside, double whole, int least, double titleLeast)
{
    TSortPlace place;
    place.Width = SortButtonWidth(beside, least, titleLeast);
    if (place.Width >= least)
        return place;
    place.OwnRow = true;
    place.PerRow = whole >= 4 * (least + 2) ? 4 : 2;
    place.Width = std::clamp(int(std::floor(whole / place.PerRow)) - 2, least, std::max(94, least));
    return place;
}

THeaderPlace PlaceListHeader(double beside, double whole, double title, int sortLeast)
{
    THeaderPlace place;
    if (sortLeast <= 0) {
        place.TitleAbove = beside < title;
        return place;
    }
    place.Sort = PlaceSortButtons(beside, whole, sortLeast, std::max(kListTitleLeast, title));
    if (!place.Sort.OwnRow || beside >= title)
        return place;
    place.TitleAbove = true;
    // The title has left this row, so it reserves nothing: with beside 280, title 300 and
    // sortLeast 64, the buttons now fit at 64 each.
    place.Sort = PlaceSortButtons(beside, whole, sortLeast, 0);
    return place;
}

}  // namespace pelidor
