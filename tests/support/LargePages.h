#pragma once
// The mappings of this process that the kernel was asked to back with large pages ("hg"
// among their VmFlags in /proc/self/smaps), with how much of each it did back with them.

#include <QByteArray>
#include <QFile>

#include <utility>
#include <vector>

namespace pelidor::test {

struct TLargePageMapping {
    quintptr From = 0;
    quintptr To = 0;
    qint64 LargeKilobytes = 0;  // "AnonHugePages"
};

inline std::vector<TLargePageMapping> LargePageMappings()
{
    std::vector<TLargePageMapping> asked;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return asked;
    TLargePageMapping current;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const int dash = line.indexOf('-');
        const int blank = line.indexOf(' ');
        if (dash > 0 && blank > dash && !line.startsWith("VmFlags")) {
            bool ok1 = false, ok2 = false;
            const quintptr a = line.left(dash).toULongLong(&ok1, 16);
            const quintptr b = line.mid(dash + 1, blank - dash - 1).toULongLong(&ok2, 16);
            if (ok1 && ok2)
                current = {a, b, 0};
        } else if (line.startsWith("AnonHugePages:")) {
            current.LargeKilobytes = line.mid(14).trimmed().split(' ').value(0).toLongLong();
        } else if (line.startsWith("VmFlags:") && line.split(' ').contains("hg")) {
            asked.push_back(current);  // VmFlags is a mapping's last line
        }
    }
    return asked;
}

inline std::vector<std::pair<quintptr, quintptr>> LargePageRanges()
{
    std::vector<std::pair<quintptr, quintptr>> ranges;
    for (const TLargePageMapping& mapping : LargePageMappings())
        ranges.emplace_back(mapping.From, mapping.To);
    return ranges;
}

}  // namespace pelidor::test
