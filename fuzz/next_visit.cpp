// The Next-visit file: any bytes in "next-visit.json" give a list or an empty list with
// the file kept aside as ".bad", byte for byte; every item read is written and read back
// the same; after a change the file the program wrote reads back as the same list.

#include "computers/NextVisit.h"
#include "core/Settings.h"
#include "fuzz/FuzzSupport.h"

#include <QFileInfo>

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

namespace {

QByteArray ItemsText(const QList<TVisitItem>& items)
{
    QByteArray text;
    for (const TVisitItem& item : items)
        text += VisitItemToJson(item, true).ToCompact() + '\n';
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::Bytes(data, size);
    const QString path = QFileInfo(TAppSettings::FileName()).absolutePath() + QStringLiteral("/next-visit.json");
    fuzz::RemoveFile(path + QStringLiteral(".bad"));
    fuzz::WriteFile(path, input);

    testing::ResetNextVisit();
    ReloadVisitItems();
    fuzz::Require(VisitItemsReady(), "the file list is ready after a reload");
    const QList<TVisitItem> items = AllVisitItems();
    if (QFileInfo::exists(path + QStringLiteral(".bad"))) {
        fuzz::Require(items.isEmpty(), "an unusable file gives an empty list");
        fuzz::Require(fuzz::ReadFileBytes(path + QStringLiteral(".bad")) == input, "an unusable file is kept aside unchanged");
    }
    fuzz::Require(fuzz::ReadFileBytes(path) == input, "reading never changes the file");

    for (const TVisitItem& item : items) {
        const QByteArray once = VisitItemToJson(item, true).ToCompact();
        const QByteArray twice = VisitItemToJson(VisitItemFromJson(JsonValue::Parse(once)), true).ToCompact();
        fuzz::Require(once == twice, "an item is written and read back the same", QString::fromUtf8(once));
    }

    // A change writes the whole list; reading that file gives the same list.
    TVisitItem added;
    added.Title = QStringLiteral("Check the printer");
    added.CustomerName = QStringLiteral("Acme");
    AddVisitItem(added);
    const QList<TVisitItem> saved = AllVisitItems();
    testing::ResetNextVisit();
    ReloadVisitItems();
    fuzz::Require(ItemsText(AllVisitItems()) == ItemsText(saved), "the list written after a change reads back the same",
                  QString::fromUtf8(fuzz::ReadFileBytes(path).left(2000)));
    testing::ResetNextVisit();
    return 0;
}
