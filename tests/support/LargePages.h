#pragma once
// The address ranges of this process whose mappings the kernel was asked to back with
// large pages ("hg" among their VmFlags in /proc/self/smaps), and how much of a range the
// kernel did back with them.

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

// The kilobytes of large pages ("AnonHugePages") in the mappings that begin in [from, to).
inline qint64 LargePageKilobytes(quintptr from, quintptr to)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    qint64 total = 0;
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const int dash = line.indexOf('-');
        const int blank = line.indexOf(' ');
        bool ok1 = false, ok2 = false;
        quintptr start = 0;
        if (dash > 0 && blank > dash) {
            start = line.left(dash).toULongLong(&ok1, 16);
            line.mid(dash + 1, blank - dash - 1).toULongLong(&ok2, 16);
        }
        if (ok1 && ok2) {  // a mapping's first line
            inside = start >= from && start < to;
        } else if (inside && line.startsWith("AnonHugePages:")) {
            total += line.mid(14).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return total;
}

}  // namespace pelidor::test
