#pragma once
// The rules of the Alerts page's "Missing from a source" view: the two sources, the
// devices one source lacks (then those to check), the grid's cells, the count line, the
// CSV file, and what a decision about a device's ScreenConnect machines would do (or why
// it is refused). Widget-free; the page draws the results and carries decisions out.

#include "platform/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace pelidor {

// A source to compare with: "syncro" ("Syncro") or "screenconnect" ("ScreenConnect").
struct TScSource {
    QString Key;
    QString Name;
};
// The source at a combo-box index; the first one for any index outside the two.
TScSource ScSourceAt(int index);
QStringList ScSourceNames();

// The devices not deleted in Syncro whose presence in the source is not "yes" (all of
// them with showAll), kept by the filter (trimmed, locale lower case) on customer, name,
// host name or ScreenConnect name. Order: "no", "check", the rest; then customer and
// name (ASCII case ignored).
QList<const JsonValue*> ScAttentionItems(const JsonValue* computers, const QString& sourceKey,
                                         const QString& filter, bool showAll);

// The eight cells of a grid row.
QStringList ScRowCells(const JsonValue* record, const TScSource& source);

// The devices of the list (JSON objects) by their presence in the source.
struct TScCounts {
    int All = 0;
    int Missing = 0;  // "no"
    int Check = 0;    // "check"
    int Rest = 0;
};
TScCounts ScCounts(const JsonValue* computers, const QString& sourceKey);

// The count line. shown: the listed devices; readStamp: the time of the locally stored
// machines as written by FormatIsoStamp, empty when there is none or the list carries
// ScreenConnect data from its source.
QString ScCountLine(const TScCounts& counts, const TScSource& source, const QString& filter, int shown,
                    const QString& readStamp);
QString ScCountLine(const JsonValue* computers, const TScSource& source, const QString& filter, int shown,
                    const QString& readStamp);

// The CSV file of the list and its name.
QList<QStringList> ScCsvLines(const QList<const JsonValue*>& devices, const TScSource& source);
QString ScCsvName(const TScSource& source, const QDateTime& now);

// The JSON objects of the machines array whose "match" equals the text exactly.
int CountMachinesMatching(const JsonValue* machines, const QString& match);

// What a decision ("link", "separate", "auto") about the device does: the machine keys
// it is about and the label for the status texts, or the error text that refuses it.
struct TScDecision {
    QString Error;  // not empty: refused, nothing is sent or stored
    QStringList Keys;
    int TargetId = 0;  // "link": the RMM computer's id
    QString Label;
};
// device: the selected record or nullptr; linkText: the text of the box next to Link.
TScDecision PlanScDecision(const JsonValue* computers, const JsonValue* device, const QString& decision,
                           const QString& linkText);
// The server's decision object for one key ("computer_id" only for "link").
QString ScDecisionBody(const QString& key, const QString& decision, int targetId);
// The value kept in the local links file for the decision ("" removes the entry).
QString ScLinkValue(const QString& decision, int targetId);
// The status text after a decision was stored locally.
QString ScDecisionDoneText(const QString& decision, const QString& label);

}  // namespace pelidor
