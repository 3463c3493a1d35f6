#pragma once
// The places the user has been to in the main window, stepped through like a browser.

#include <QList>
#include <QString>
#include <optional>

namespace pelidor {

struct TNavPlace {
    int Page = -1;  // the page index; -1 = no place
    QString Sub;    // the place inside the page (Documents navigation, Settings tab)
};

bool SamePlace(const TNavPlace& a, const TNavPlace& b);

class TPageHistory {
public:
    static constexpr int kMaxBack = 50;

    // Notes the place being left; the forward list is emptied.
    void Remember(const TNavPlace& place);
    // Takes the next place back (or forward) that differs from current and puts current
    // on the other list; none when there is nowhere to go.
    std::optional<TNavPlace> Step(bool back, const TNavPlace& current);

    const QList<TNavPlace>& Back() const { return FBack; }
    const QList<TNavPlace>& Forward() const { return FForward; }
    QList<TNavPlace>& Back() { return FBack; }
    QList<TNavPlace>& Forward() { return FForward; }

private:
    QList<TNavPlace> FBack;
    QList<TNavPlace> FForward;
};

}  // namespace pelidor
