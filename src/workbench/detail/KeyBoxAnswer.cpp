/*
 * Turns the server's key answer into display text in one pass, counting the entries that carry a
 * password.
 */
#include "workbench/detail/KeyBoxAnswer.h"

#include "core/Basics.h"

#include <QStringList>

namespace pelidor {

QString BackendKeyText(const JsonValue& answer, int& lineCount)
{
    const JsonValue* keys = JArr(answer, u"keys");
    QStringList lines;
    QString only;
    for (int i = 0; keys && i < keys->Count(); ++i) {
        const JsonValue& key = keys->At(i);
        if (!key.IsObject() || JStr(key, u"recovery_password").isEmpty())
            continue;
        only = TrimText(JStr(key, u"recovery_password"));
        lines.append(JStr(key, u"mount_point") + QLatin1Char(' ') + only);
    }
    lineCount = int(lines.size());
    // Two entries of which one has no password keep the mount point, as keys->Count() is 2. One
    // line also proves that keys is not null.
    if (lines.size() == 1 && keys->Count() == 1)
        return only;
    return TrimText(lines.join(QLatin1String("\r\n")));
}

}  // namespace pelidor
