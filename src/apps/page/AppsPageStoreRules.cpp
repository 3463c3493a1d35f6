// The Apps page's store rules: where the apps list is kept, when a read can be skipped,
// the programs found by earlier runs and the stored width of the groups list. Kept apart
// from the page's other rules so that the readers of stored values stand alone.

#include "apps/AppCatalog.h"
#include "apps/page/AppsPageRules.h"
#include "core/ProfileStores.h"

#include <cmath>

namespace pelidor {

namespace {

// The folder of the lists inside a cloud place.
const QString kCloudFolder = QStringLiteral("Pelidor");

}  // namespace

// ---- the store -----------------------------------------------------------------------------------

QString ChooseAppsFolder(const QString& stored, const QList<TFoundKind>& places, const QString& defaultFolder,
                         const std::function<bool(const QString& path)>& fileExists,
                         const std::function<bool(const QString& path)>& dirExists)
{
    const QString local = QStringLiteral("*local");
    if (!stored.isEmpty() && stored != local && dirExists(stored))
        return stored;
    if (stored != local) {
        for (const TFoundKind& place : places) {
            if (place.Kind != rkDropbox && place.Kind != rkDropboxBusiness && place.Kind != rkOneDrive &&
                place.Kind != rkOneDriveWork)
                continue;
            const QString candidate = place.Path + QLatin1Char('/') + kCloudFolder;
            if (fileExists(candidate + QLatin1Char('/') + kAppsFileName) ||
                fileExists(candidate + QLatin1Char('/') + kProfileFileName))
                return candidate;
        }
    }
    return defaultFolder;
}

bool ListUnchanged(double known, double at)
{
    return known >= 0 && at > 0 && std::fabs(at - known) < 1.0 / 86400.0;
}

QHash<QString, QString> ParseLastFound(const QString& text)
{
    QHash<QString, QString> out;
    for (const QString& pair : text.split(QLatin1Char('|'))) {
        const int p = int(pair.indexOf(QLatin1Char('>')));
        if (p < 1)
            continue;
        const int row = CatalogIndex(QStringView(pair).left(p));
        if (row < 0)
            continue;
        out.insert(CatalogApps()[size_t(row)].Key, pair.mid(p + 1));
    }
    return out;
}

QString LastFoundText(const QList<QPair<QString, QString>>& pairs)
{
    QStringList parts;
    for (const auto& pair : pairs)
        parts << pair.first + QLatin1Char('>') + pair.second;
    return parts.join(QLatin1Char('|'));
}

int StoredGroupsWidth(const QString& text)
{
    bool ok = false;
    const int width = text.trimmed().toInt(&ok);
    return ok && width >= 140 && width <= 600 ? width : 220;
}

}  // namespace pelidor
