// The Apps page's values of this-computer.ini: any "LastFound" text reads without an error
// into pairs whose keys are catalogue keys, and the pairs written back read the same
// again; any "GroupsWidth" text gives a width from 140 to 600.

#include "apps/AppCatalog.h"
#include "apps/page/AppsPageRules.h"
#include "fuzz/FuzzSupport.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    const QHash<QString, QString> pairs = ParseLastFound(text);
    QList<QPair<QString, QString>> list;
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) {
        fuzz::Require(CatalogIndex(it.key()) >= 0, "a remembered key is a catalogue key", it.key());
        // A path holding the separator cannot be written back as one pair.
        if (!it.value().contains(QLatin1Char('|')))
            list << qMakePair(it.key(), it.value());
    }
    const QString written = LastFoundText(list);
    const QHash<QString, QString> again = ParseLastFound(written);
    for (const auto& pair : list)
        fuzz::Require(again.value(pair.first) == pair.second, "written pairs read back the same", written);
    const int width = StoredGroupsWidth(text);
    fuzz::Require(width >= 140 && width <= 600, "a stored width lies from 140 to 600", text);
    return 0;
}
