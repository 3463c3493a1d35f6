// The server's BitLocker key answer: any JSON gives a trimmed key text whose lines are
// the keys with a password, and never a failure that is not the JSON reader's own.
// Input: the answer text.

#include "fuzz/FuzzSupport.h"
#include "platform/Text.h"
#include "workbench/detail/KeyBoxAnswer.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JsonValue answer;
    if (!fuzz::OwnErrorsOnly([&] { answer = JsonValue::Parse(fuzz::Bytes(data, size)); }))
        return 0;
    int lines = -1;
    const QString key = BackendKeyText(answer, lines);
    const JsonValue* keys = answer.IsObject() ? answer.Find(u"keys") : nullptr;
    const int entries = keys && keys->IsArray() ? keys->Count() : 0;
    fuzz::Require(lines >= 0 && lines <= entries, "no more key lines than entries", QString::number(lines));
    fuzz::Require(key == TrimText(key), "the key text is trimmed", key);
    fuzz::Require(lines > 0 || key.isEmpty(), "no key text without a key that has a password", key);
    fuzz::Require(key.count(QLatin1String("\r\n")) <= std::max(0, lines - 1), "one line per key", key);
    return 0;
}
