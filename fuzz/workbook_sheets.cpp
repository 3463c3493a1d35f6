// A workbook package's sheet list: any bytes, as a ZIP package or as the workbook part
// itself, give sheets with names and never a crash; decoding never lengthens a text.

#include "documents/open/OfficeSheets.h"
#include "fuzz/FuzzSupport.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);
    QList<TSheetInfo> sheets;
    if (SheetsFromPackageBytes(bytes, sheets))
        fuzz::Require(!sheets.isEmpty(), "a package that answers has sheets");
    for (const TSheetInfo& sheet : SheetsFromWorkbookXml(bytes))
        fuzz::Require(!sheet.Name.isEmpty(), "every sheet has a name");
    const QString text = QString::fromUtf8(bytes);
    fuzz::Require(DecodeXmlText(text).size() <= text.size(), "decoding never lengthens the text", text);
    return 0;
}
