// The TableColumns setting of the Computers table: any text gives every column exactly
// once with a usable width, and the text written for that layout reads back to it.

#include "fuzz/FuzzSupport.h"
#include "workbench/computers/ComputersTable.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const TTableLayout layout = MakeTableColumns(text);
    fuzz::Require(layout.size() == size_t(TableColumnCount), "every column is there", text);
    bool seen[TableColumnCount] = {};
    for (const TTableColumn& column : layout) {
        fuzz::Require(column.Tag >= 0 && column.Tag < TableColumnCount && !seen[column.Tag], "each tag once", text);
        seen[column.Tag] = true;
        fuzz::Require(column.Width >= 30 && column.Width <= 100000, "a usable width", text);
    }
    const QString written = TableColumnsText(layout);
    fuzz::Require(MakeTableColumns(written) == layout, "the written text reads back to the same columns", written);
    return 0;
}
