/*
 * Keeps the back and forward lists of visited places, moving a place from one to the other with
 * each step.
 */
#include "app/PageHistory.h"

namespace pelidor {

bool SamePlace(const TNavPlace& a, const TNavPlace& b)
{
    return a.Page == b.Page && a.Sub == b.Sub;
}

void TPageHistory::Remember(const TNavPlace& place)
{
    if (place.Page < 0)
        return;
    // A place left twice in a row is kept once.
    if (FBack.isEmpty() || !SamePlace(FBack.last(), place))
        FBack.append(place);
    while (FBack.size() > kMaxBack)
        FBack.removeFirst();
    FForward.clear();
}

std::optional<TNavPlace> TPageHistory::Step(bool back, const TNavPlace& current)
{
    QList<TNavPlace>& from = back ? FBack : FForward;
    QList<TNavPlace>& to = back ? FForward : FBack;
    while (!from.isEmpty()) {
        TNavPlace place = from.takeLast();
        // An entry equal to the current place is dropped, since stepping to it would show no
        // change.
        if (SamePlace(place, current))
            continue;
        to.append(current);
        return place;
    }
    return std::nullopt;
}

}  // namespace pelidor
