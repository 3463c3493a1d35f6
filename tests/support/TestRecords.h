#pragma once
// Small builders for records and lists in tests.

#include "core/Settings.h"
#include "platform/Json.h"

#include <initializer_list>

namespace pelidor::test {

inline JsonValue JsonArrayOf(std::initializer_list<JsonValue> items)
{
    JsonValue array = JsonValue::Array();
    for (const JsonValue& item : items)
        array.Append(item);
    return array;
}

// The settings a missing settings.ini gives.
inline TAppSettings DefaultSettings()
{
    TAppSettings settings;
    settings.LoadDefaults();
    return settings;
}

}  // namespace pelidor::test
