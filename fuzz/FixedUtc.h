#pragma once
// The check the ScreenConnect targets share: a time text is empty or has the fixed
// ISO 8601 UTC form of the machine objects (2024-03-05T14:22:16.000Z).

#include "fuzz/FuzzSupport.h"
#include "sources/ScreenConnectReport.h"

namespace pelidor::fuzz {

inline void RequireFixedUtc(const QString& text, const char* rule)
{
    if (text.isEmpty())
        return;
    const QDateTime when = ParseIsoAsUtc(text);
    Require(when.isValid() && UtcTimeText(when) == text, rule, text);
}

}  // namespace pelidor::fuzz
