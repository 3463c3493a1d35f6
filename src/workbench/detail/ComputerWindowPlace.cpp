/*
 * Turns a window rectangle and its maximised flag into one comma-separated line and reads such a
 * line back, the right and bottom edges being one past the last pixel.
 */
#include "workbench/detail/ComputerWindowPlace.h"

#include "core/Settings.h"

#include <QStringList>

namespace pelidor {

QString PlacementText(const QRect& rect, bool maximised)
{
    // QRect::right() is one less than left + width, so the sum is stored: left 10 and width 100
    // give 110.
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(rect.left())
        .arg(rect.top())
        .arg(rect.left() + rect.width())
        .arg(rect.top() + rect.height())
        .arg(maximised ? 1 : 0);
}

bool ParsePlacement(const QString& text, QRect& rect, bool& maximised)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 5)
        return false;
    int edges[4];
    for (int i = 0; i < 4; ++i) {
        bool isNumber = false;
        edges[i] = HoldWindowEdge(parts[i].toInt(&isNumber));
        if (!isNumber)
            edges[i] = 0;
    }
    rect = QRect(QPoint(edges[0], edges[1]), QSize(edges[2] - edges[0], edges[3] - edges[1]));
    maximised = parts[4] == QLatin1String("1");
    return true;
}

}  // namespace pelidor
