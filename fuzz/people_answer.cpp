// The server's answers on the People tab: any JSON read as the list of people or as the
// change log gives rows (never a failure that is not the JSON reader's own), one row per
// person object, a note that counts them, and at least one log line.
// Input: the answer text.

#include "app/settings/SettingsPeopleRules.h"
#include "fuzz/FuzzSupport.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JsonValue answer;
    if (!fuzz::OwnErrorsOnly([&] { answer = JsonValue::Parse(fuzz::Bytes(data, size)); }))
        return 0;
    const TPeopleList list = ReadPeople(answer);
    const JsonValue* people = answer.IsObject() ? answer.Find(u"technicians") : nullptr;
    const int items = people && people->IsArray() ? people->Count() : 0;
    fuzz::Require(list.People.size() <= items, "no more people than items", QString::number(list.People.size()));
    int off = 0;
    for (const TPerson& person : list.People) {
        const TPeopleRow row = PeopleRow(person, list.You);
        off += person.Disabled ? 1 : 0;
        fuzz::Require(row.Buttons[pbMore].Enabled, "the \"...\" button can always be pressed", row.Name);
        for (int i : {int(pbMsp), int(pbOffice), int(pbAdmin), int(pbPublish)})
            fuzz::Require(!(person.Disabled && row.Buttons[i].Enabled), "a person turned off has no rights to press",
                          row.Name);
        fuzz::Require(row.Buttons[pbPublish].Word == QLatin1String("can_publish"), "publish goes by its word");
    }
    const QString note = PeopleNoteText(list);
    fuzz::Require(note.startsWith(QString::number(list.People.size() - off) + QStringLiteral(" people")),
                  "the note counts those not turned off", note);
    const QList<TPeopleLogRow> log = PeopleLogRows(answer);
    fuzz::Require(!log.isEmpty(), "the log has at least one line");
    for (const TPeopleLogRow& row : log)
        fuzz::Require(row.Text == row.Hint || log.size() == 1, "a log line's hint is its text", row.Text);
    return 0;
}
