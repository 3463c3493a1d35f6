/*
 * Finds a built-in tool's row by its key, scanning without regard to case.
 */
#include "apps/ToolCatalog.h"

#include "platform/Text.h"

namespace pelidor {

int ToolIndex(QStringView key)
{
    for (size_t i = 0; i < ToolCatalog.size(); ++i)
        if (SameTextAscii(ToolCatalog[i].Key, key))
            return int(i);
    return -1;
}

}  // namespace pelidor
