/*
 * Compares dotted version texts part by part as whole numbers, and lets a text count as newer than
 * this program only after it has passed the strict digits-and-dots check.
 */
#include "app/update/VersionText.h"

#include "app/Startup.h"
#include "platform/Text.h"

#include <QStringList>
#include <algorithm>

namespace pelidor {

int CompareVersions(const QString& a, const QString& b)
{
    const QStringList left = a.split(u'.'), right = b.split(u'.');
    const auto part = [](const QStringList& parts, qsizetype i) -> qint64 {
        if (i >= parts.size())
            return 0;
        const QString text = TrimText(parts[i]);
        bool ok = false;
        const qint64 number = text.toLongLong(&ok, 10);
        // toLongLong also takes a sign, so "+5" or "-5" would pass without this digit check. A
        // number too large for 64 bits is caught by ok instead; both cases give 0.
        const bool digits = !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        });
        return ok && digits ? number : 0;
    };
    // Numbers decide, not characters: "1.10" against "1.9" compares 10 with 9 and gives 1.
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qint64 x = part(left, i), y = part(right, i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool IsPlainVersion(const QString& text)
{
    if (text.isEmpty() || text.size() > 40)
        return false;
    const QStringList parts = text.split(u'.');
    if (parts.size() > 4)
        return false;
    // Splitting keeps empty parts, so "1..2" and "1.2." fail here.
    for (const QString& part : parts)
        if (part.isEmpty() || !std::all_of(part.cbegin(), part.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return false;
    return true;
}

bool IsNewerVersion(const QString& text)
{
    // Trimmed as the comparison trims each part, so a text that counts as newer also
    // compares above this program as it stands.
    const QString version = TrimText(text);
    return IsPlainVersion(version) && CompareVersions(version, QString::fromLatin1(ProgramVersion)) > 0;
}

}  // namespace pelidor
