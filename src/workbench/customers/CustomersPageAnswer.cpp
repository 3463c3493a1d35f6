// The reader of the server's customer list, apart from the page's other rules so that
// the fuzz target needs nothing above the computers library.

#include "workbench/customers/CustomersPageRules.h"

#include "core/Basics.h"

namespace pelidor {

QList<TCustEntry> CustomersFromServer(const JsonValue& answer)
{
    QList<TCustEntry> entries;
    const JsonValue* list = JArr(answer, u"customers");
    if (!list)
        return entries;
    for (int i = 0; i < list->Count(); ++i) {
        const JsonValue& element = list->At(i);
        if (!element.IsObject())
            continue;
        bool ok = false;
        qint64 id = JStr(element, u"id").trimmed().toLongLong(&ok);
        if (!ok)
            id = 0;
        const QString name = JStr(element, u"name");
        const QString key = MakeCustomerKey(id, name);
        if (key.isEmpty())
            continue;
        entries.append({key, name, 0, JInt(element, u"computers")});
    }
    return entries;
}

}  // namespace pelidor
