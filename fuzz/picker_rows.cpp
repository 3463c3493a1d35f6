// Computer lists for the checklist view's computer picker: any list (any JSON, any members,
// any text) and any search give rows without an error; at most 1000 computer rows, every
// computer row under a customer row of its group, each group opened once, and every row
// that can be ticked carries the key and name of a computer of the list.

#include "checklists/ChecklistRunRules.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Json.h"

#include <QSet>

using namespace pelidor;
using namespace pelidor::checklist;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first line is the search, the rest the list.
    const QByteArray bytes = fuzz::Bytes(data, size);
    const qsizetype eol = bytes.indexOf('\n');
    const QString search = QString::fromUtf8(eol < 0 ? QByteArray() : bytes.left(eol));
    // A text that is no JSON never reaches the picker (the computer store reads the list);
    // it leaves the list empty here.
    JsonValue list;
    fuzz::OwnErrorsOnly([&] { list = JsonValue::Parse(eol < 0 ? bytes : bytes.mid(eol + 1)); });
    const JsonValue* computers = list.IsObject() ? list.Find(u"computers") : nullptr;

    const TPickSources sources = PreparePickSources(computers);
    QSet<QString> lines;
    for (int i = 0; i < sources.Count(); ++i)
        lines.insert(sources.Key(i) + QLatin1Char('=') + sources.Name(i));
    TPickedList picked;
    if (sources.Count() > 0)
        picked.Add(sources.Key(0), sources.Name(0));
    picked.AddLine(QStringLiteral("name:") + search.trimmed().toUpper() + QLatin1Char('=') + search.trimmed());

    for (const bool online : {false, true}) {
        TPickInput input;
        input.Sources = &sources;
        input.Picked = &picked;
        input.Search = search;
        input.OnlineOnly = online;
        qint32 shown = 0;
        const QList<TPickRow> rows = FillPickRows(input, shown);
        fuzz::Require(shown <= kPickLimit, "at most 1000 computer rows");
        qint32 group = 0, computersSeen = 0;
        for (const TPickRow& row : rows) {
            if (row.RowKind == TPickRow::Customer) {
                fuzz::Require(row.Group == group + 1, "each group opens once, numbered in order");
                group = row.Group;
                fuzz::Require(row.Tag.startsWith(QLatin1String("cust:")), "a customer row's tag", row.Tag);
            } else if (row.RowKind == TPickRow::Computer) {
                ++computersSeen;
                fuzz::Require(row.Group == group && group > 0, "a computer row sits under its customer row");
                if (!row.Tag.isEmpty() && !row.Tag.startsWith(QLatin1String("name:")))
                    fuzz::Require(lines.contains(row.Tag), "a row ticks a computer of the list", row.Tag);
            }
        }
        fuzz::Require(computersSeen == shown, "the count is the computer rows");
    }
    return 0;
}
