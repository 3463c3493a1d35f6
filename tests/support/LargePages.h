#pragma once
// The address ranges of this process whose mappings the kernel was asked to back with
// large pages ("hg" among their VmFlags in /proc/self/smaps).

#include <QByteArray>
#include <QFile>

#include <utility>
#include <vector>

namespace pelidor::test {

inline std::vector<std::pair<quintptr, quintptr>> LargePageRanges()
{
    std::vector<std::pair<quintptr, quintptr>> ranges;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return ranges;
    quintptr from = 0, to = 0;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const int dash = line.indexOf('-');
        const int blank = line.indexOf(' ');
        if (dash > 0 && blank > dash && !line.startsWith("VmFlags")) {
            bool ok1 = false, ok2 = false;
            const quintptr a = line.left(dash).toULongLong(&ok1, 16);
            const quintptr b = line.mid(dash + 1, blank - dash - 1).toULongLong(&ok2, 16);
            if (ok1 && ok2) {
                from = a;
                to = b;
            }
        } else if (line.startsWith("VmFlags:") && line.split(' ').contains("hg")) {
            ranges.emplace_back(from, to);
        }
    }
    return ranges;
}

}  // namespace pelidor::test
