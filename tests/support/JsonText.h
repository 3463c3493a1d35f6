#pragma once
// A JSON value from the text of a test.

#include "platform/Json.h"

#include <QByteArray>

namespace pelidor::test {

inline JsonValue J(const char* text)
{
    return JsonValue::Parse(QByteArray(text));
}

}  // namespace pelidor::test
