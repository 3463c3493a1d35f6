/*
 * Turns the server's JSON about people into plain values the People tab can show, and keeps
 * nothing between calls. A list answer goes through ReadPeople into TPerson records, and PeopleRow
 * makes one row's texts and button descriptions from such a record. The buttons' final places come
 * from a separate step, because they depend on a list width the row does not know. Log lines and
 * the sentences after a change are read straight from the answer.
 */
#include "app/settings/SettingsPeopleRules.h"

#include "core/Basics.h"
#include "platform/DateTime.h"
#include "platform/Json.h"

#include <cmath>

namespace pelidor {

namespace {

const QString kTurnedOffHint = QStringLiteral("Turned off: turn them on first (... button)");

// The order of the hint tests matters: a turned-off administrator fails both conditions of
// Enabled, and the hint must name turning them on, the step that has to come first. The tests must
// cover the same cases as Enabled, or a disabled button would tell the user to press it.
TPeopleButton AreaButton(const QString& caption, const QString& member, bool on, const TPerson& person, int x)
{
    TPeopleButton button;
    button.Caption = caption;
    button.Word = member;
    button.Shown = on;
    button.Enabled = !person.Admin && !person.Disabled;
    button.X = x;
    if (person.Disabled)
        button.Hint = kTurnedOffHint;
    else if (person.Admin)
        button.Hint = QStringLiteral("Administrators always have both areas");
    else if (on)
        button.Hint = QStringLiteral("Has ") + caption + QStringLiteral(". Press to take it away.");
    else
        button.Hint = QStringLiteral("No ") + caption + QStringLiteral(". Press to give it.");
    return button;
}

TPeopleButton RightButton(const QString& caption, const QString& word, bool on, const TPerson& person, int x)
{
    TPeopleButton button;
    button.Caption = caption;
    button.Word = word;
    button.Shown = on;
    button.Enabled = !person.Disabled;
    button.X = x;
    // Any word but "admin" gets the publishing hints, so a third right would need its own branch
    // here and in PeopleFlagDoneText.
    const bool admin = word == QLatin1String("admin");
    if (person.Disabled)
        button.Hint = kTurnedOffHint;
    else if (admin && on)
        button.Hint = QStringLiteral("Administrator: may manage people. Press to take it away (the last "
                                     "administrator stays).");
    else if (admin)
        button.Hint = QStringLiteral("Press to make ") + person.Name +
                      QStringLiteral(" administrator: may manage people, gets both areas.");
    else if (on)
        button.Hint = QStringLiteral("May publish new Pelidorion versions to everyone. Press to take it away.");
    else
        button.Hint = QStringLiteral("Press to let ") + person.Name +
                      QStringLiteral(" publish new Pelidorion versions to everyone (Settings > Install and updates).");
    return button;
}

}  // namespace

// Entries that are not objects are dropped, so a position in People need not match the position in
// the JSON array.
TPeopleList ReadPeople(const JsonValue& answer)
{
    TPeopleList list;
    list.You = JInt(answer, u"you");
    const JsonValue* people = JArr(&answer, u"technicians");
    for (int i = 0; people && i < people->Count(); ++i) {
        const JsonValue& item = people->At(i);
        if (!item.IsObject())
            continue;
        TPerson person;
        person.Id = JInt(item, u"id");
        person.Name = JStr(item, u"name");
        person.Email = JStr(item, u"email");
        person.Msp = JBool(item, u"msp");
        person.Office = JBool(item, u"office");
        person.Admin = JBool(item, u"admin");
        person.CanPublish = JBool(item, u"can_publish");
        person.Disabled = JBool(item, u"disabled");
        person.DisabledAt = JStr(item, u"disabled_at");
        person.LastSeen = JStr(item, u"last_seen");
        person.CreatedAt = JStr(item, u"created_at");
        person.KeyIssuedAt = JStr(item, u"key_issued_at");
        list.People << person;
    }
    return list;
}

// An empty text, one the parser refuses and a parsed time that is not valid all lead to the
// fallback. It lets each caller choose the wording, such as "never" for the last visit or "?" for
// an unknown creation time.
QString PeopleDateText(const QString& value, const QString& fallback)
{
    QDateTime local;
    if (value.isEmpty() || !ParseIso8601(value, local) || !local.isValid())
        return fallback;
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

TPeopleRow PeopleRow(const TPerson& person, qint32 you)
{
    TPeopleRow row;
    row.Id = person.Id;
    row.Name = person.Name;
    row.Disabled = person.Disabled;
    row.NameText = person.Id == you ? person.Name + QStringLiteral(" (you)") : person.Name;
    row.NameMuted = person.Id != you && person.Disabled;
    row.NameHint = QStringLiteral("Name on the server (number %1)").arg(person.Id);
    if (!person.Email.isEmpty())
        row.NameHint += QStringLiteral(", ") + person.Email;
    const QString lastSeen = PeopleDateText(person.LastSeen, QStringLiteral("never"));
    row.SecondText = person.Disabled ? QStringLiteral("turned off ") + PeopleDateText(person.DisabledAt, QString()) +
                                           QStringLiteral(", cannot sign in")
                                     : QStringLiteral("last seen ") + lastSeen;
    row.SecondHint = QStringLiteral("Added ") + PeopleDateText(person.CreatedAt, QStringLiteral("?")) +
                     QStringLiteral("; key made ") + PeopleDateText(person.KeyIssuedAt, QStringLiteral("?")) +
                     QStringLiteral("; last used Pelidorion ") + lastSeen;
    // These X values are starting places. PlacePeopleButtons packs the row with gaps of 6, so at
    // the default widths the first two stay at 276 and 390, while the others move from 512, 626
    // and 748 to 504, 618 and 732.
    row.Buttons[pbMsp] = AreaButton(QStringLiteral("MSP work"), QStringLiteral("msp"), person.Msp, person, 276);
    row.Buttons[pbOffice] =
        AreaButton(QStringLiteral("Office work"), QStringLiteral("office"), person.Office, person, 390);
    row.Buttons[pbAdmin] =
        RightButton(QStringLiteral("Administrator"), QStringLiteral("admin"), person.Admin, person, 512);
    row.Buttons[pbPublish] =
        RightButton(QStringLiteral("Publish"), QStringLiteral("can_publish"), person.CanPublish, person, 626);
    TPeopleButton& more = row.Buttons[pbMore];
    more.Caption = QStringLiteral("...");
    more.Word = person.Name;
    more.Shown = person.Disabled;
    more.Sticky = false;
    more.X = 748;
    more.Width = kPeopleMoreWidth;
    more.Hint = person.Disabled ? QStringLiteral("Turn ") + person.Name + QStringLiteral(" on again")
                                : QStringLiteral("New key or turn ") + person.Name + QStringLiteral(" off");
    return row;
}

QString PeopleNoteText(const TPeopleList& list)
{
    int off = 0;
    for (const TPerson& person : list.People)
        off += person.Disabled ? 1 : 0;
    const int active = int(list.People.size()) - off;
    if (off > 0)
        return QStringLiteral("%1 people, %2 turned off").arg(active).arg(off);
    return QStringLiteral("%1 people").arg(active);
}

// Fills the row from left to right, starting at 276, and opens a new line when a button would pass
// the usable width. With the default widths a list of 600 has 584 usable: the area buttons end at
// 384 and 498, Administrator would end at 612 and so goes to (8, 46), Publish follows at 122 and
// "..." at 236. The height is then 46 + 28 + 9 = 83. From a list width of 788 on, one line is
// enough.
TPeopleRowPlaces PlacePeopleButtons(int listWidth, const TPeopleButtonWidths& widths)
{
    TPeopleRowPlaces places;
    const int usable = listWidth - 16;
    int x = 276;
    int y = 9;
    for (int i = 0; i < kPeopleButtonCount; ++i) {
        const int width = widths[i];
        // A button already at 8 stays there even if it is too wide, because another new line would
        // give it no more room and leave an empty one behind.
        if (x + width > usable && x != 8) {
            x = 8;
            // The first new line starts at 46, the height of an unwrapped row; each further one is
            // 34 lower, the button height of 28 plus a gap of 6. In a list of 300 Administrator
            // lands at y = 80 and the row becomes 117 high.
            y = places.Wrapped ? y + 34 : 46;
            places.Wrapped = true;
        }
        places.Places[i] = QPoint(x, y);
        x += width + 6;
    }
    places.Height = places.Wrapped ? y + kPeopleButtonHeight + 9 : kPeopleRowHeight;
    return places;
}

int PeopleListHeight(const QList<int>& rowHeights)
{
    int total = 4;
    for (int height : rowHeights)
        total += height;
    return std::max(total, 48);
}

// Counts the full lines the text fills; what is left over has to fit in the fixed 38. A text 900
// wide in a width of 308 gives 900 / 300 = 3 lines and 17 * 3 + 38 = 89. The early return also
// keeps the divisor at 32 or more.
int PeopleHelpHeight(double oneLineWidth, int width)
{
    if (width < 40)
        return 0;
    const int lines = int(std::floor(oneLineWidth / (width - 8)));
    return 17 * lines + 38;
}

QString PeopleLogVerb(const QString& action)
{
    static const struct {
        const char* Action;
        const char* Verb;
    } verbs[] = {
        {"add", "added"},
        {"disable", "turned off"},
        {"enable", "turned on"},
        {"new-key", "made a new key for"},
        {"areas", "changed the areas of"},
        {"admin", "changed administrator for"},
        {"publish", "changed publishing for"},
    };
    // The comparison is exact, case included. An action that is not in the table comes back
    // unchanged, so its log line still says something.
    for (const auto& verb : verbs)
        if (action == QLatin1String(verb.Action))
            return QString::fromLatin1(verb.Verb);
    return action;
}

// The result has at least one row, also when every entry was dropped for not being an object.
// Entries keep the answer's order; nothing is sorted here.
QList<TPeopleLogRow> PeopleLogRows(const JsonValue& answer)
{
    QList<TPeopleLogRow> rows;
    const JsonValue* entries = JArr(&answer, u"entries");
    for (int i = 0; entries && i < entries->Count(); ++i) {
        const JsonValue& entry = entries->At(i);
        if (!entry.IsObject())
            continue;
        const QString text = PeopleDateText(JStr(entry, u"at"), QString()) + QStringLiteral("   ") +
                             JStr(entry, u"actor_name") + QLatin1Char(' ') + PeopleLogVerb(JStr(entry, u"action")) +
                             QLatin1Char(' ') + JStr(entry, u"target_name") + QStringLiteral(": ") +
                             JStr(entry, u"details");
        rows << TPeopleLogRow{text, text};
    }
    if (rows.isEmpty())
        rows << TPeopleLogRow{QStringLiteral("No changes yet."),
                              QStringLiteral("Changes made here or on the server show up here")};
    return rows;
}

// Describes the state in the server's answer, not the one the user asked for, so the sentence
// holds even if the server decided otherwise.
QString PeopleAreasDoneText(const JsonValue& person)
{
    const bool msp = JBool(person, u"msp");
    const bool office = JBool(person, u"office");
    const QString areas = msp && office ? QStringLiteral("MSP and office work")
                          : msp         ? QStringLiteral("MSP work only")
                          : office      ? QStringLiteral("office work only")
                                        : QStringLiteral("no area (only Settings)");
    return JStr(person, u"name") + QStringLiteral(" now has ") + areas + QLatin1Char('.');
}

QString PeopleFlagDoneText(const QString& word, const JsonValue& person)
{
    const QString name = JStr(person, u"name");
    if (word == QLatin1String("admin"))
        return name + (JBool(person, u"admin") ? QStringLiteral(" is now administrator.")
                                               : QStringLiteral(" is no longer administrator."));
    return name + (JBool(person, u"can_publish") ? QStringLiteral(" may now publish new Pelidorion versions.")
                                                 : QStringLiteral(" may no longer publish Pelidorion versions."));
}

TKeyAnswer PeopleKeyAnswer(const JsonValue* answer, const QString& name, bool newPerson)
{
    TKeyAnswer result;
    result.NewPerson = newPerson;
    result.Name = JStr(JObj(answer, u"technician"), u"name");
    if (result.Name.isEmpty())
        result.Name = name;
    result.Key = JStr(answer, u"token");
    // A key of nothing but spaces counts as no key, yet Key itself is kept untrimmed.
    result.HasKey = !result.Key.trimmed().isEmpty();
    // Without a key the sentences speak of what may have happened, because the server may have
    // acted all the same. After an add the user is pointed to the list instead of to a second add.
    if (result.HasKey)
        result.Status = newPerson ? result.Name + QStringLiteral(" added. Copy their key now.")
                                  : QStringLiteral("New key made for ") + result.Name +
                                        QStringLiteral(". Their old key no longer works.");
    else if (newPerson)
        result.Status = result.Name + QStringLiteral(" may have been added, but no key came back. The list is read "
                                                     "again: if they are on it, make them a new key with ... on "
                                                     "their row.");
    else
        result.Status = QStringLiteral("A new key for ") + result.Name +
                        QStringLiteral(" may have been made, but none came back, so their old key may no longer "
                                       "work. Make another with ... on their row.");
    return result;
}

QString PeopleEmptyText()
{
    return QStringLiteral("Nobody here yet. Press \"Add a person...\" to let a colleague sign in.");
}

// The braces fill Question, YesCaption and YesHint in that order. Any word other than the first
// two falls through to the question about giving up one's own administrator right, where the name
// is not used.
TPeopleAsk PeopleAskText(const QString& what, const QString& name)
{
    if (what == QLatin1String("disable"))
        return {QStringLiteral("Turn ") + name +
                    QStringLiteral(" off? Their key stops working at once, on every computer. Nothing is deleted: "
                                   "their shared items, checklist completions and history keep their name. You can "
                                   "turn them on again later."),
                QStringLiteral("Yes, turn off"), name + QStringLiteral(" can no longer sign in")};
    if (what == QLatin1String("newkey"))
        return {QStringLiteral("Make a new key for ") + name +
                    QStringLiteral("? Their current key stops working at once, on every computer, until they paste "
                                   "the new one in Settings > Server."),
                QStringLiteral("Yes, new key"), QStringLiteral("Shows the new key once")};
    return {QStringLiteral("Stop being administrator yourself? You can no longer manage people; this tab goes away. "
                           "Only another administrator can make you one again."),
            QStringLiteral("Yes, stop"), QStringLiteral("You keep both areas")};
}

}  // namespace pelidor
