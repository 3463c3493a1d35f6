// Steam's key-value files (the library list and the app manifests) as any file may hold
// them: every line is read without an error, a value never holds a double quote, and no
// key gives more values than there are lines.

#include "apps/AppGames.h"
#include "fuzz/FuzzSupport.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = fuzz::SplitInput(data, size, 2);
    const QString key = QString::fromUtf8(parts[0]);
    const QStringList lines = QString::fromUtf8(parts[1]).split(u'\n');
    for (const QString& k : {key, QStringLiteral("path"), QStringLiteral("appid")}) {
        const QStringList values = VdfValues(lines, k);
        fuzz::Require(values.size() <= lines.size(), "a line gives at most one value", k);
        for (const QString& v : values)
            fuzz::Require(!v.contains(u'"'), "a value holds no double quote", v);
        fuzz::Require(VdfValue(lines, k) == values.value(0), "the first value is the value", k);
    }
    return 0;
}
