/*
 * Reads and edits computer records held as JSON and sums up a list of them. The readers put a
 * fallback in place of missing or unusable values. For the summary, one walk over the list gathers
 * the counts, and a second function derives the offline figure and lays out the result. Nothing is
 * kept between calls.
 */
#include "sources/ComputerRecord.h"

#include "core/Basics.h"

#include <QSet>

namespace pelidor {

QString RemoteToolMember(TRemoteTool tool)
{
    switch (tool) {
    case TRemoteTool::Syncro:
        return QStringLiteral("syncro");
    case TRemoteTool::ScreenConnect:
        return QStringLiteral("screenconnect");
    case TRemoteTool::Splashtop:
        return QStringLiteral("splashtop");
    case TRemoteTool::RustDesk:
        return QStringLiteral("rustdesk");
    }
    // Reached only by a value outside the four enumerators.
    return {};
}

const JsonValue* ComputersOf(const JsonValue& list)
{
    return JArr(&list, u"computers");
}

JsonValue* ComputersOf(JsonValue& list)
{
    return JArr(&list, u"computers");
}

QString RecordStatus(const JsonValue& record)
{
    const QString status = JStr(record, u"status");
    // A status text outranks the online flag, which serves only when there is none.
    if (!status.isEmpty())
        return status;
    return JBool(record, u"online") ? QStringLiteral("online") : QStringLiteral("offline");
}

qint64 RecordBytes(const JsonValue& record, QStringView name, qint64 fallback)
{
    const QString text = JStr(record, name);
    // Optional sign and decimal digits only, like every other integer reading.
    bool ok = !text.isEmpty();
    for (int i = 0; ok && i < text.size(); ++i) {
        const QChar c = text.at(i);
        ok = (c >= u'0' && c <= u'9') || (i == 0 && (c == u'-' || c == u'+') && text.size() > 1);
    }
    // "12 GB", a lone "-" and an empty text end here. The check comes first because toLongLong
    // would accept blanks around the number; what it still catches is overflow, such as
    // 9223372036854775808.
    if (!ok)
        return fallback;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : fallback;
}

bool RemoteAvailable(const JsonValue& record, TRemoteTool tool)
{
    return JBool(JObj(record, u"remote"), RemoteToolMember(tool));
}

JsonValue& ReplaceMember(JsonValue& record, const QString& name, JsonValue value)
{
    // Loops because the name may occur more than once; the new member then goes to the end as the
    // only one.
    while (record.Remove(name)) {
    }
    return record.Add(name, std::move(value));
}

JsonValue SummaryOf(const JsonValue& list, const JsonValue& lastSync)
{
    QSet<QString> customers;
    TListCounts counts;
    if (const JsonValue* items = ComputersOf(list)) {
        for (int i = 0; i < items->Count(); ++i) {
            const JsonValue& c = items->At(i);
            if (!c.IsObject())
                continue;
            ++counts.Computers;
            // Computers without a customer id share the empty text and together count as one
            // customer.
            customers.insert(JStr(c, u"customer_id"));
            // The else keeps a computer from counting as both online and detecting, which the
            // subtraction in SummaryObject relies on.
            if (JBool(c, u"online"))
                ++counts.Online;
            else if (JStr(c, u"status") == QLatin1String("detecting"))
                ++counts.Detecting;
            if (JStr(c, u"purpose_code").isEmpty())
                ++counts.WithoutPurpose;
        }
    }
    counts.Customers = customers.size();
    return SummaryObject(counts, lastSync);
}

JsonValue SummaryObject(const TListCounts& counts, const JsonValue& lastSync)
{
    JsonValue summary = JsonValue::Object();
    summary.Add(QStringLiteral("customers"), JsonValue::Number(counts.Customers));
    summary.Add(QStringLiteral("computers"), JsonValue::Number(counts.Computers));
    summary.Add(QStringLiteral("online"), JsonValue::Number(counts.Online));
    // Offline is what remains: 10 computers with 6 online and 1 detecting give 3.
    summary.Add(QStringLiteral("offline"), JsonValue::Number(counts.Computers - counts.Online - counts.Detecting));
    summary.Add(QStringLiteral("detecting"), JsonValue::Number(counts.Detecting));
    summary.Add(QStringLiteral("without_purpose"), JsonValue::Number(counts.WithoutPurpose));
    summary.Add(QStringLiteral("last_sync"), lastSync);
    return summary;
}

}  // namespace pelidor
