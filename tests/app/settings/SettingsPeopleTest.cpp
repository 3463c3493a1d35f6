/*
 * Checks the People tab of the settings at two levels. The first group calls the rule functions
 * directly with hand-built people and JSON answers and compares texts, button states and sizes,
 * without a window or a server. The second group opens the main window against a fixture HTTP
 * server, presses buttons and compares what was sent with what is shown. There the tests and the
 * server's handlers share the list answer, the log answer and a flag that puts the two in order. A
 * re-read is usually tested by clearing the flag, noting the number of list reads, acting, and
 * waiting for a higher number.
 */
#include "app/settings/SettingsPeople.h"

#include "app/ErrorReports.h"
#include "app/MainForm.h"
#include "app/menus/PopupMenu.h"
#include "app/settings/SettingsPage.h"
#include "app/settings/SettingsPeopleRules.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "fixtures/FixtureServer.h"
#include "look/SettingsColumns.h"
#include "look/Zoom.h"
#include "platform/Json.h"
#include "sources/LocalBackend.h"
#include "support/SettingsWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <atomic>
#include <mutex>

using namespace pelidor;
using pelidor::test::SettingsWindowTest;
using pelidor::test::FixtureAnswer;
using pelidor::test::FixtureRequest;
using pelidor::test::FixtureServer;
using pelidor::test::ReadFileBytes;
using pelidor::test::WaitUntil;
using pelidor::test::ZoneScope;

namespace {

// Fills only what the rule tests vary. Email, the times and CanPublish keep the defaults of
// TPerson, so a test that needs them sets them afterwards. The flags are four bools in a row (MSP,
// office, admin, disabled), and the compiler will not notice two of them swapped.
TPerson Person(qint32 id, const char* name, bool msp, bool office, bool admin = false, bool disabled = false)
{
    TPerson person;
    person.Id = id;
    person.Name = QString::fromLatin1(name);
    person.Msp = msp;
    person.Office = office;
    person.Admin = admin;
    person.Disabled = disabled;
    return person;
}

JsonValue Json(const char* text) { return JsonValue::Parse(QByteArray(text)); }

// Ana (the signed-in administrator), Ben (MSP work only), Dee (office work only) and Cy,
// who is turned off.
const QByteArray kFourPeople = R"({"you":1,"technicians":[
 {"id":1,"name":"Ana","email":"ana@example.com","msp":true,"office":true,"admin":true,"can_publish":true,
  "disabled":false,"last_seen":"2026-03-14T08:00:00Z"},
 {"id":2,"name":"Ben","email":"","msp":true,"office":false,"admin":false,"can_publish":false,"disabled":false},
 {"id":3,"name":"Dee","msp":false,"office":true,"admin":false,"can_publish":false,"disabled":false},
 {"id":4,"name":"Cy","msp":true,"office":true,"admin":false,"can_publish":false,"disabled":true,
  "disabled_at":"2026-03-01T12:00:00Z"}]})";
// Leaves out email, "disabled" and some of the flags on purpose: a missing flag has to read as
// false, so all three count as active and the note is the plain "3 people".
const QByteArray kThreePeople = R"({"you":1,"technicians":[
 {"id":1,"name":"Ana","msp":true,"office":true,"admin":true,"can_publish":true},
 {"id":2,"name":"Ben","msp":true,"office":false},
 {"id":3,"name":"Dee","msp":false,"office":true}]})";
// The second entry has empty details, which shows that the line keeps its colon even when nothing
// follows it.
const QByteArray kLog = R"({"entries":[
 {"action":"add","at":"2026-03-14T09:00:00Z","actor_name":"Ana","target_name":"Ben","details":"MSP work"},
 {"action":"disable","at":"2026-03-01T12:00:00Z","actor_name":"Ana","target_name":"Cy","details":""}]})";

}  // namespace

// ---- the rules -------------------------------------------------------------------------

TEST(SettingsPeopleRules, RowsShowWhatEachPersonMayDoAndWhatCanBePressed)
{
    // Times are shown in the local zone, so the zone is fixed for this test; otherwise the
    // expected hours would depend on the machine.
    ZoneScope zone("UTC");
    TPerson ben = Person(2, "Ben", true, false);
    ben.Email = QStringLiteral("ben@example.com");
    ben.LastSeen = QStringLiteral("2026-03-14T08:05:59Z");
    // The second argument is the number of the signed-in person. Ben is 2 and not 1, so his name
    // gets no "(you)".
    const TPeopleRow active = PeopleRow(ben, 1);
    EXPECT_EQ(active.NameText, QLatin1String("Ben"));
    EXPECT_FALSE(active.NameMuted);
    EXPECT_EQ(active.NameHint, QLatin1String("Name on the server (number 2), ben@example.com"));
    // Seconds are cut, not rounded: 08:05:59 shows as 08:05.
    EXPECT_EQ(active.SecondText, QLatin1String("last seen 2026-03-14 08:05"));
    // The times that were not set show as "?" here, while a missing last visit in the second line
    // reads "never".
    EXPECT_EQ(active.SecondHint, QLatin1String("Added ?; key made ?; last used Pelidorion 2026-03-14 08:05"));
    EXPECT_EQ(active.Buttons[pbMsp].Hint, QLatin1String("Has MSP work. Press to take it away."));
    EXPECT_EQ(active.Buttons[pbOffice].Hint, QLatin1String("No Office work. Press to give it."));
    EXPECT_EQ(active.Buttons[pbAdmin].Hint,
              QLatin1String("Press to make Ben administrator: may manage people, gets both areas."));
    EXPECT_EQ(active.Buttons[pbMore].Hint, QLatin1String("New key or turn Ben off"));
    // The tags: member or word, and the state shown.
    const struct {
        int Index;
        const char* Word;
        bool Shown;
    } tags[] = {{pbMsp, "msp", true}, {pbOffice, "office", false}, {pbAdmin, "admin", false},
                {pbPublish, "can_publish", false}, {pbMore, "Ben", false}};
    for (const auto& tag : tags) {
        EXPECT_EQ(active.Buttons[tag.Index].Word, QLatin1String(tag.Word)) << tag.Index;
        EXPECT_EQ(active.Buttons[tag.Index].Shown, tag.Shown) << tag.Index;
        EXPECT_TRUE(active.Buttons[tag.Index].Enabled) << tag.Index;
        // The four rights are sticky because they show a state that stays. The "..." button only
        // opens a menu, so it must not stay pressed.
        EXPECT_EQ(active.Buttons[tag.Index].Sticky, tag.Index != pbMore) << tag.Index;
    }

    // An administrator has both areas in any case, so those two buttons are locked. The admin
    // button itself stays enabled, even on one's own row, since that is the way to give the right
    // up.
    const TPeopleRow admin = PeopleRow(Person(1, "Ana", true, true, true), 1);
    EXPECT_EQ(admin.NameText, QLatin1String("Ana (you)"));
    EXPECT_EQ(admin.SecondText, QLatin1String("last seen never"));
    for (int i : {int(pbMsp), int(pbOffice)}) {
        EXPECT_FALSE(admin.Buttons[i].Enabled);
        EXPECT_EQ(admin.Buttons[i].Hint, QLatin1String("Administrators always have both areas"));
    }
    EXPECT_TRUE(admin.Buttons[pbAdmin].Enabled);
    EXPECT_TRUE(admin.Buttons[pbAdmin].Hint.startsWith(QLatin1String("Administrator: may manage people.")));

    TPerson cy = Person(4, "Cy", true, true, false, true);
    // Noon at +02:00 is 10:00 in UTC, so the expected text proves that the offset is applied and
    // not just the digits copied.
    cy.DisabledAt = QStringLiteral("2026-03-01T12:00:00+02:00");
    const TPeopleRow off = PeopleRow(cy, 1);
    EXPECT_TRUE(off.NameMuted);
    EXPECT_EQ(off.SecondText, QLatin1String("turned off 2026-03-01 10:00, cannot sign in"));
    for (int i : {int(pbMsp), int(pbOffice), int(pbAdmin), int(pbPublish)}) {
        EXPECT_FALSE(off.Buttons[i].Enabled) << i;
        EXPECT_EQ(off.Buttons[i].Hint, QLatin1String("Turned off: turn them on first (... button)")) << i;
    }
    // The one button left enabled for a person turned off, as it is the way to turn them on again.
    // It is also shown as pressed, unlike on an active row.
    EXPECT_TRUE(off.Buttons[pbMore].Enabled);
    EXPECT_TRUE(off.Buttons[pbMore].Shown);
    EXPECT_EQ(off.Buttons[pbMore].Hint, QLatin1String("Turn Cy on again"));
    // An unreadable time gives the fallback.
    cy.DisabledAt = QStringLiteral("yesterday");
    EXPECT_EQ(PeopleRow(cy, 1).SecondText, QLatin1String("turned off , cannot sign in"));
}

// The first number of the note leaves out those turned off: four people with one disabled give "3
// people, 1 turned off", and the second part is dropped when nobody is.
TEST(SettingsPeopleRules, TheListAnswerAndTheNoteCountThePeople)
{
    const TPeopleList list = ReadPeople(JsonValue::Parse(kFourPeople));
    EXPECT_EQ(list.You, 1);
    ASSERT_EQ(list.People.size(), 4);
    EXPECT_TRUE(list.People[3].Disabled);
    EXPECT_TRUE(list.People[0].CanPublish);
    EXPECT_EQ(PeopleNoteText(list), QLatin1String("3 people, 1 turned off"));
    EXPECT_EQ(PeopleNoteText(ReadPeople(JsonValue::Parse(kThreePeople))), QLatin1String("3 people"));
    // Members of other kinds and items that are no objects read as nothing.
    const TPeopleList odd = ReadPeople(Json(R"({"you":"x","technicians":[1,{"id":"7","name":5,"admin":"yes"}]})"));
    // Of the two items the number 1 is skipped, while the object is kept although its members have
    // the wrong kinds. The "yes" must not count as true, or a malformed answer would show someone
    // as administrator.
    ASSERT_EQ(odd.People.size(), 1);
    EXPECT_EQ(odd.You, 0);
    EXPECT_FALSE(odd.People[0].Admin);
    // An answer that is an array where an object is expected gives an empty list rather than an
    // error.
    EXPECT_EQ(PeopleNoteText(ReadPeople(Json("[]"))), QLatin1String("0 people"));
}

// Places are in unscaled units; the window tests turn them into pixels with ToPixels. Buttons step
// by 114, and the height of a row is the top of its last line plus 37: 9 + 37 = 46, 46 + 37 = 83
// and 148 + 37 = 185.
TEST(SettingsPeopleRules, ButtonsWrapUnderTheNameWhenTheListIsNarrow)
{
    using Places = std::array<QPoint, kPeopleButtonCount>;
    // 788 and 787 are the two sides of a limit: the fifth button starts at 732 and needs 56, so
    // 788 just holds it and 787 sends it to the next line. At 200 even the first button no longer
    // fits beside the name, and the narrow fifth one still fits after the fourth, since 122 + 56 =
    // 178.
    const struct {
        int Width;
        Places Expected;
        int Height;
    } cases[] = {
        {1000, {QPoint(276, 9), QPoint(390, 9), QPoint(504, 9), QPoint(618, 9), QPoint(732, 9)}, 46},
        {788, {QPoint(276, 9), QPoint(390, 9), QPoint(504, 9), QPoint(618, 9), QPoint(732, 9)}, 46},
        {787, {QPoint(276, 9), QPoint(390, 9), QPoint(504, 9), QPoint(618, 9), QPoint(8, 46)}, 83},
        {500, {QPoint(276, 9), QPoint(8, 46), QPoint(122, 46), QPoint(236, 46), QPoint(350, 46)}, 83},
        // Too narrow for two buttons side by side: one per line, each later line 34 lower.
        {200, {QPoint(8, 46), QPoint(8, 80), QPoint(8, 114), QPoint(8, 148), QPoint(122, 148)}, 185},
    };
    for (const auto& c : cases) {
        const TPeopleRowPlaces places = PlacePeopleButtons(c.Width);
        EXPECT_EQ(places.Places, c.Expected) << c.Width;
        EXPECT_EQ(places.Height, c.Height) << c.Width;
    }
    // The heights of the rows plus 4: 3 * 46 + 4 = 142 and 2 * 83 + 4 = 170. Without rows the
    // height is 48 and not 4, so an empty list keeps room to be seen.
    EXPECT_EQ(PeopleListHeight({46, 46, 46}), 142);
    EXPECT_EQ(PeopleListHeight({}), 48);
    EXPECT_EQ(PeopleListHeight({83, 83}), 170);
    // The help: 17 per whole line its text needs beyond the width, plus 38; nothing below 40.
    EXPECT_EQ(PeopleHelpHeight(1000, 39), 0);
    EXPECT_EQ(PeopleHelpHeight(1000, 1200), 38);
    // Two lines are counted although 1000 / 508 holds only one whole 508: part of the width is
    // taken off before dividing, and at 500 or less the result is 2. The height is then 34 + 38 =
    // 72.
    EXPECT_EQ(PeopleHelpHeight(1000, 508), 17 * 2 + 38);
}

// Action words come from the server. One without a phrase of its own, like "rename", is shown as
// it came, so a new action still gives a readable line.
TEST(SettingsPeopleRules, LogLinesNameWhoDidWhatToWhom)
{
    ZoneScope zone("UTC");
    const struct {
        const char* Action;
        const char* Verb;
    } verbs[] = {{"add", "added"},
                 {"disable", "turned off"},
                 {"enable", "turned on"},
                 {"new-key", "made a new key for"},
                 {"areas", "changed the areas of"},
                 {"admin", "changed administrator for"},
                 {"publish", "changed publishing for"},
                 {"rename", "rename"}};
    for (const auto& v : verbs)
        EXPECT_EQ(PeopleLogVerb(QLatin1String(v.Action)), QLatin1String(v.Verb)) << v.Action;
    // Rows keep the order of the answer. The hint repeats the whole text, so a line cut off by a
    // narrow list can still be read.
    const QList<TPeopleLogRow> rows = PeopleLogRows(JsonValue::Parse(kLog));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].Text, QLatin1String("2026-03-14 09:00   Ana added Ben: MSP work"));
    EXPECT_EQ(rows[0].Hint, rows[0].Text);
    EXPECT_EQ(rows[1].Text, QLatin1String("2026-03-01 12:00   Ana turned off Cy: "));
    // An empty list, a missing one and one holding no objects must look the same: a single row
    // saying so. The log therefore has at least one row after any of these answers, and Loaded()
    // relies on that.
    for (const char* empty : {R"({"entries":[]})", "{}", R"({"entries":[3]})"}) {
        const QList<TPeopleLogRow> none = PeopleLogRows(Json(empty));
        ASSERT_EQ(none.size(), 1) << empty;
        EXPECT_EQ(none[0].Text, QLatin1String("No changes yet.")) << empty;
        EXPECT_EQ(none[0].Hint, QLatin1String("Changes made here or on the server show up here"));
    }
    EXPECT_EQ(PeopleLogHeight(1), 28);
}

// The key is the measure of success, not the status of the request. A token that is missing, null
// or only blanks counts as no key, and the text then says "may have", because the server can have
// made the change all the same.
TEST(SettingsPeopleRules, OnlyAKeyThatCameBackCountsAsSuccess)
{
    const struct {
        const char* Answer;
        bool NewPerson;
        bool HasKey;
        const char* Name;
        const char* Status;
    } cases[] = {
        {R"({"technician":{"name":"Maria"},"token":"pk_1"})", true, true, "Maria", "Maria added. Copy their key now."},
        {R"({"technician":{"name":"Maria"}})", true, false, "Maria", "Maria may have been added, but no key came back."},
        {R"({"token":"  "})", true, false, "Typed", "Typed may have been added, but no key came back."},
        {R"({"technician":{"name":"Ben"},"token":"pk_2"})", false, true, "Ben",
         "New key made for Ben. Their old key no longer works."},
        {R"({"technician":{"name":"Ben"},"token":null})", false, false, "Ben",
         "A new key for Ben may have been made, but none came back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Answer);
        const JsonValue answer = Json(c.Answer);
        // The name passed in is only the fallback: "Typed" shows up in the one case whose answer
        // has no technician, and "Maria" from the answer wins in the others.
        const TKeyAnswer shown =
            PeopleKeyAnswer(&answer, QString::fromLatin1(c.NewPerson ? "Typed" : "Ben"), c.NewPerson);
        EXPECT_EQ(shown.HasKey, c.HasKey);
        EXPECT_EQ(shown.Name, QLatin1String(c.Name));
        EXPECT_TRUE(shown.Status.startsWith(QLatin1String(c.Status))) << shown.Status.toStdString();
    }
    // No answer at all is passed as a null pointer and must give no key instead of being read.
    EXPECT_EQ(PeopleKeyAnswer(nullptr, QStringLiteral("Ana"), true).HasKey, false);
}

// The sentences are built from the state in the answer, not from what was asked for. A flag
// missing from the answer reads as false, so {"name":"Ben"} alone means no area, or no right to
// publish.
TEST(SettingsPeopleRules, ChangesAreToldByTheServersAnswer)
{
    const struct {
        const char* Answer;
        const char* Text;
    } areas[] = {{R"({"name":"Ben","msp":true,"office":true})", "Ben now has MSP and office work."},
                 {R"({"name":"Ben","msp":true,"office":false})", "Ben now has MSP work only."},
                 {R"({"name":"Ben","office":true})", "Ben now has office work only."},
                 {R"({"name":"Ben"})", "Ben now has no area (only Settings)."}};
    for (const auto& a : areas)
        EXPECT_EQ(PeopleAreasDoneText(Json(a.Answer)), QLatin1String(a.Text)) << a.Answer;
    const struct {
        const char* Word;
        const char* Answer;
        const char* Text;
    } flags[] = {{"admin", R"({"name":"Ben","admin":true})", "Ben is now administrator."},
                 {"admin", R"({"name":"Ben","admin":false})", "Ben is no longer administrator."},
                 {"can_publish", R"({"name":"Ben","can_publish":true})", "Ben may now publish new Pelidorion versions."},
                 {"can_publish", R"({"name":"Ben"})", "Ben may no longer publish Pelidorion versions."}};
    for (const auto& f : flags)
        EXPECT_EQ(PeopleFlagDoneText(QLatin1String(f.Word), Json(f.Answer)), QLatin1String(f.Text)) << f.Answer;
    // The question is chosen by a word: "disable", "newkey" or "unadmin". The tab keeps the same
    // words in FPeopleAskWhat while its question is open.
    EXPECT_EQ(PeopleAskText(QStringLiteral("disable"), QStringLiteral("Ben")).YesHint,
              QLatin1String("Ben can no longer sign in"));
    EXPECT_TRUE(PeopleAskText(QStringLiteral("newkey"), QStringLiteral("Ben"))
                    .Question.startsWith(QLatin1String("Make a new key for Ben? Their current key stops")));
    EXPECT_EQ(PeopleAskText(QStringLiteral("unadmin"), QStringLiteral("Ana")).YesCaption, QLatin1String("Yes, stop"));
}

// ---- the tab against the server ------------------------------------------------------------

class SettingsPeopleTest : public SettingsWindowTest {
protected:
    // Everything is registered and saved before Open() builds the window. Requests without a
    // handler of their own get 200 with "{}", so a test sets up only the answers it cares about.
    void SetUp() override
    {
        SettingsWindowTest::SetUp();
        Server.SetDefault(FixtureAnswer::Json(200, "{}"));
        Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/me"),
                  FixtureAnswer::Json(200, R"({"name":"Ana","areas":["msp","office"],"admin":true})"));
        // The log answers first and the list a moment later, so that the note ends on the list's count.
        Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/admin/log"), [this](const FixtureRequest&) {
            FixtureAnswer answer = FixtureAnswer::Json(200, LogAnswer());
            // Set once the log's answer is put together; the list handler waits for it. It stays
            // true until a test clears it, so clearing it before a re-read makes the list wait for
            // the new log answer and not pass on the old one.
            LogServed = true;
            return answer;
        });
        Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/admin/technicians"), [this](const FixtureRequest&) {
            // Gives up after 3 seconds, so a log that is never asked for slows the test down but
            // does not hang it. The 100 ms delay below leaves the log's answer time to arrive
            // first.
            WaitUntil([this] { return LogServed.load(); }, 3000);
            FixtureAnswer answer = FixtureAnswer::Json(200, PeopleAnswer());
            answer.DelayMs = 100;
            return answer;
        });
        TAppSettings settings;
        // Loaded first so that Save() changes only the members set here and keeps the rest.
        settings.Load();
        settings.Mode = QStringLiteral("server");
        settings.ServerUrl = Server.BaseUrl();
        settings.ServerToken = QStringLiteral("admin-key");
        settings.ServerAdmin = true;
        settings.Save();
    }
    // Returns a copy made under the lock, so the handler can go on using it while the test puts in
    // another answer.
    QByteArray PeopleAnswer()
    {
        std::lock_guard<std::mutex> lock(Lock);
        return People;
    }
    QByteArray LogAnswer()
    {
        std::lock_guard<std::mutex> lock(Lock);
        return Log;
    }
    void SetPeople(const QByteArray& people)
    {
        std::lock_guard<std::mutex> lock(Lock);
        People = people;
    }
    // Counts over the whole life of the server, so tests compare with an earlier count instead of
    // expecting a fixed number. The path is compared without its query.
    int Count(const QString& method, const QString& path) const
    {
        int count = 0;
        for (const FixtureRequest& request : Server.Requests())
            count += request.Method == method && request.PathOnly() == path ? 1 : 0;
        return count;
    }
    int ListReads() const { return Count(QStringLiteral("GET"), QStringLiteral("/api/v1/admin/technicians")); }
    // The window on the People tab, with the list read once and shown.
    TPeopleTab& Open(int width = 1400)
    {
        Form = std::make_unique<TMainForm>();
        Form->show();
        Form->resize(width, 900);  // after the window's own placement at its showing
        Form->ShowPage(piSettings);
        pelidor::test::SettleWindows();
        TSettingsPage* page = SettingsPageOf(*Form);
        EXPECT_NE(page, nullptr);
        EXPECT_FALSE(page->FSetTabBtns[stPeople]->isHidden());
        page->SettingsTabClick(page->FSetTabBtns[stPeople]);
        TPeopleTab* tab = PeopleTabOf(*Form);
        EXPECT_NE(tab, nullptr);
        EXPECT_TRUE(WaitUntil([&] { return Loaded(*tab); }));
        pelidor::test::SettleWindows();
        return *tab;
    }
    // The list and the log have arrived since the last call.
    bool Loaded(TPeopleTab& tab)
    {
        // Looks only at the present state. The note must contain " people", which "3 people, 1
        // turned off" and "0 people" both do and a message about a refusal does not. Idle
        // background work means that no answer is still on its way.
        const QString note = tab.FPeopleNote->text();
        return BackgroundWorkCount() == 0 && note.contains(QLatin1String(" people")) && tab.FPeopleLog->count() > 0;
    }
    // Waits for the next read of the list after a change.
    bool Reread(TPeopleTab& tab, int before)
    {
        // The number of reads has to rise as well, since the texts of the last read already
        // satisfy Loaded(). Take "before" ahead of the press or call that starts the read; taken
        // afterwards it may include the new read, and the wait would run out.
        return WaitUntil([&] { return ListReads() > before && BackgroundWorkCount() == 0 && Loaded(tab); });
    }
    // Every text the window shows or holds as a hint, with the control that has it.
    QList<QPair<QString, QObject*>> AllTexts() const
    {
        QList<QPair<QString, QObject*>> texts;
        // Finds children at every depth and hidden ones too. That matters for the key: a closed
        // box that still held it would be found here.
        for (QWidget* widget : Form->findChildren<QWidget*>()) {
            texts << qMakePair(widget->toolTip(), static_cast<QObject*>(widget));
            if (auto* label = qobject_cast<QLabel*>(widget))
                texts << qMakePair(label->text(), static_cast<QObject*>(widget));
            if (auto* edit = qobject_cast<QLineEdit*>(widget))
                texts << qMakePair(edit->text(), static_cast<QObject*>(widget))
                      << qMakePair(edit->placeholderText(), static_cast<QObject*>(widget));
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                texts << qMakePair(button->text(), static_cast<QObject*>(widget));
            // Rows of a list are items and not widgets, so the search above does not reach their
            // texts.
            if (auto* list = qobject_cast<QListWidget*>(widget))
                for (int i = 0; i < list->count(); ++i)
                    texts << qMakePair(list->item(i)->text(), static_cast<QObject*>(widget))
                          << qMakePair(list->item(i)->toolTip(), static_cast<QObject*>(widget));
        }
        texts << qMakePair(Form->StatusText(), static_cast<QObject*>(Form.get()));
        return texts;
    }
    // Gives one entry per text and not per control: a control with the secret both in its text and
    // in its hint is listed twice. Comparing with a list of one therefore rules out the hint as
    // well.
    QList<QObject*> Holding(const QString& secret) const
    {
        QList<QObject*> holders;
        for (const auto& text : AllTexts())
            if (text.first.contains(secret))
                holders << text.second;
        return holders;
    }
    // Reads the menu now open, top to bottom. Without a menu list the result is empty, and rows
    // without a caption label are passed over.
    QStringList MenuCaptions()
    {
        QStringList captions;
        const TMenuWidgets menu = MenuWidgetsOf(*Form);
        for (int i = 0; menu.List && i < menu.List->count(); ++i)
            if (auto* label = menu.List->itemWidget(menu.List->item(i))->findChild<QLabel*>(QStringLiteral("MenuCaption")))
                captions << label->text();
        return captions;
    }

    FixtureServer Server;
    // Guards People and Log, which the tests replace while the server's handlers may read them.
    // LogServed is atomic instead, so waiting on it needs no lock.
    std::mutex Lock;
    QByteArray People = kFourPeople;
    QByteArray Log = kLog;
    std::atomic<bool> LogServed{false};
};

// Rows and buttons are found by the person's number, not by their place in the list: 1 is Ana, 2
// is Ben and 4 is Cy.
TEST_F(SettingsPeopleTest, RowsShowEachPersonsRightsAndTheNoteCountsThem)
{
    TPeopleTab& tab = Open();
    ASSERT_EQ(tab.FPeopleList->count(), 4);
    EXPECT_EQ(tab.FPeopleNote->text(), QLatin1String("3 people, 1 turned off"));
    // The list can only be read by someone signed in, so the request must carry the key from the
    // settings.
    EXPECT_EQ(Server.LastRequest().Header(u"Authorization").isEmpty(), false);
    QWidget* ana = tab.PeopleRowOf(1);
    ASSERT_NE(ana, nullptr);
    EXPECT_EQ(ana->findChild<QLabel*>(QStringLiteral("PeopleName"))->text(), QLatin1String("Ana (you)"));
    // An administrator's areas cannot be pressed.
    for (int i : {int(pbMsp), int(pbOffice)}) {
        EXPECT_FALSE(tab.PeopleButton(1, i)->isEnabled());
        // Locked but still pressed: the button shows that Ana has the area while it cannot be
        // changed.
        EXPECT_TRUE(tab.PeopleButton(1, i)->isChecked());
        EXPECT_EQ(tab.PeopleButton(1, i)->toolTip(), QLatin1String("Administrators always have both areas"));
    }
    EXPECT_TRUE(tab.PeopleButton(1, pbAdmin)->isChecked());
    // An active person: every button can be pressed and shows the server's state.
    EXPECT_TRUE(tab.PeopleButton(2, pbMsp)->isChecked());
    EXPECT_FALSE(tab.PeopleButton(2, pbOffice)->isChecked());
    for (int i = 0; i < kPeopleButtonCount; ++i)
        EXPECT_TRUE(tab.PeopleButton(2, i)->isEnabled()) << i;
    // A person turned off: the four are disabled with their hint, and "..." only turns them on.
    for (int i : {int(pbMsp), int(pbOffice), int(pbAdmin), int(pbPublish)}) {
        EXPECT_FALSE(tab.PeopleButton(4, i)->isEnabled()) << i;
        EXPECT_EQ(tab.PeopleButton(4, i)->toolTip(), QLatin1String("Turned off: turn them on first (... button)"));
    }
    tab.PeopleButton(4, pbMore)->click();
    ASSERT_TRUE(MenuShown(*Form));
    EXPECT_EQ(MenuCaptions(), QStringList{QStringLiteral("Turn on again (needs a new key or their old one)")});
    CloseMenu(*Form);
    tab.PeopleButton(2, pbMore)->click();
    EXPECT_EQ(MenuCaptions(), (QStringList{QStringLiteral("New key..."), QStringLiteral("Turn off...")}));
    CloseMenu(*Form);

    // The log under the list.
    ASSERT_EQ(tab.FPeopleLog->count(), 2);
    EXPECT_TRUE(tab.FPeopleLog->item(0)->text().endsWith(QLatin1String("   Ana added Ben: MSP work")));

    // Cy gone and no changes logged: the plain count and the empty log's row.
    SetPeople(kThreePeople);
    {
        // The lock is held only for this block. The log handler takes the same one, so keeping it
        // during the wait below would block the answer being waited for. SetPeople() locks by
        // itself and so stays outside.
        std::lock_guard<std::mutex> lock(Lock);
        Log = R"({"entries":[]})";
    }
    LogServed = false;
    // Taken before LoadPeople(), so that the read it starts is counted as new.
    const int before = ListReads();
    tab.LoadPeople();
    ASSERT_TRUE(Reread(tab, before));
    EXPECT_EQ(tab.FPeopleList->count(), 3);
    EXPECT_EQ(tab.FPeopleNote->text(), QLatin1String("3 people"));
    ASSERT_EQ(tab.FPeopleLog->count(), 1);
    EXPECT_EQ(tab.FPeopleLog->item(0)->text(), QLatin1String("No changes yet."));
    // One row gives 28, the value the rules give for a log of one line, turned into pixels.
    EXPECT_EQ(tab.FPeopleLog->maximumHeight(), ToPixels(28));
}

// Being on the tab is not enough and neither is showing the page: the read needs both, and Server
// mode as well.
TEST_F(SettingsPeopleTest, TheListIsReadWheneverTheSettingsPageShowsOnTheTab)
{
    TPeopleTab& tab = Open();
    const int reads = ListReads();
    Form->ShowPage(piToday);
    LogServed = false;
    Form->ShowPage(piSettings);
    ASSERT_TRUE(Reread(tab, reads));
    // Reread() is content with any higher number; this makes sure that one showing causes one read
    // and not two.
    EXPECT_EQ(ListReads(), reads + 1);

    // On another tab the page reads nothing.
    Form->ShowSettingsTab(stStart);
    pelidor::test::SettleWindows();
    Form->ShowPage(piToday);
    Form->ShowPage(piSettings);
    pelidor::test::SettleWindows();
    EXPECT_EQ(ListReads(), reads + 1);
    // Nor outside Server mode.
    Form->Settings().Mode = QStringLiteral("standalone");
    // Returns without touching the note, so the text of the last read stays. A read that had
    // started, or a message about the mode, would have replaced it.
    tab.LoadPeople();
    EXPECT_EQ(tab.FPeopleNote->text(), QLatin1String("3 people, 1 turned off"));
}

// The list answer is never changed in this test, so Ben's row goes back to the old state after
// each read. The new state in the status line can therefore come only from the answer to the PUT.
TEST_F(SettingsPeopleTest, PressesSendTheWantedStateAndReadTheListAgain)
{
    Server.On(QStringLiteral("PUT"), QStringLiteral("/api/v1/admin/technicians/2/areas"),
              FixtureAnswer::Json(200, R"({"name":"Ben","msp":true,"office":true})"));
    Server.On(QStringLiteral("PUT"), QStringLiteral("/api/v1/admin/technicians/2/can_publish"),
              FixtureAnswer::Json(200, R"({"name":"Ben","can_publish":true})"));
    TPeopleTab& tab = Open();

    // Office pressed: both areas go, Office as wanted and MSP as shown.
    LogServed = false;
    int before = ListReads();
    // Ben has MSP and not office, so this press has to send {"msp":true,"office":true}. The
    // request sets both areas at once; sending only the pressed one would leave the other to the
    // server.
    tab.PeopleButton(2, pbOffice)->click();
    ASSERT_TRUE(Reread(tab, before));
    FixtureRequest areas;
    // Keeps the last match. The reads that follow the change come after it, so LastRequest() would
    // give one of those instead.
    for (const FixtureRequest& request : Server.Requests())
        if (request.Method == QLatin1String("PUT"))
            areas = request;
    EXPECT_EQ(areas.Path, QLatin1String("/api/v1/admin/technicians/2/areas"));
    // Compared as parsed JSON, so spacing in the body does not matter.
    EXPECT_EQ(JsonValue::Parse(areas.Body), Json(R"({"msp":true,"office":true})"));
    EXPECT_EQ(Form->StatusText(), QLatin1String("Ben now has MSP and office work.")) << "kept while the list is read";

    // Publish goes with the server client's word for the right.
    LogServed = false;
    before = ListReads();
    tab.PeopleButton(2, pbPublish)->click();
    // Waits for the PUT on its own first, so a press that sends nothing fails here and not as a
    // list that was never read again.
    ASSERT_TRUE(WaitUntil([&] { return Count(QStringLiteral("PUT"), QStringLiteral("/api/v1/admin/technicians/2/can_publish")) == 1; }));
    ASSERT_TRUE(Reread(tab, before));
    for (const FixtureRequest& request : Server.Requests()) {
        if (request.PathOnly().endsWith(QLatin1String("/can_publish"))) {
            EXPECT_EQ(JsonValue::Parse(request.Body), Json(R"({"on":true})"));
        }
    }
    // The log calls this change "publish", but the path needs "can_publish"; the two words must
    // not be mixed up.
    EXPECT_EQ(Count(QStringLiteral("PUT"), QStringLiteral("/api/v1/admin/technicians/2/publish")), 0);
    EXPECT_EQ(Form->StatusText(), QLatin1String("Ben may now publish new Pelidorion versions."));

    // A refusal shows the server's sentence and reads nothing again.
    Server.On(QStringLiteral("PUT"), QStringLiteral("/api/v1/admin/technicians/2/admin"),
              FixtureAnswer::Json(409, R"({"detail":"nope"})"));
    // After a refusal nothing has changed on the server, so the count must stay as it is and the
    // four rows must remain. The note and the status line both carry the message with its code.
    before = ListReads();
    tab.PeopleButton(2, pbAdmin)->click();
    ASSERT_TRUE(WaitUntil([&] { return tab.FPeopleNote->text().contains(QLatin1String("409")); }));
    EXPECT_EQ(Form->StatusText(), tab.FPeopleNote->text());
    EXPECT_EQ(ListReads(), before);
    EXPECT_EQ(tab.FPeopleList->count(), 4);
}

// This right is the one that keeps the tab usable, so taking it from oneself goes through a
// question, while taking it from others is outside this test.
TEST_F(SettingsPeopleTest, TakingOnesOwnAdministratorRightAsksFirst)
{
    TPeopleTab& tab = Open();
    const int puts = Count(QStringLiteral("PUT"), QStringLiteral("/api/v1/admin/technicians/1/admin"));
    QPushButton* own = tab.PeopleButton(1, pbAdmin);
    own->click();
    // The click itself has already released the button. It is pressed again because nothing has
    // been sent yet and the right still holds.
    EXPECT_TRUE(own->isChecked()) << "pressed again for the question";
    EXPECT_TRUE(tab.FPeopleAskBox->isVisible());
    EXPECT_EQ(tab.FPeopleAskWhat, QLatin1String("unadmin"));
    EXPECT_EQ(tab.FPeopleAskYes->text(), QLatin1String("Yes, stop"));
    EXPECT_EQ(tab.FPeopleAskYes->toolTip(), QLatin1String("You keep both areas"));
    EXPECT_TRUE(tab.FPeopleAskLabel->text().startsWith(QLatin1String("Stop being administrator yourself?")));
    EXPECT_GT(tab.FPeopleBoxes->height(), 0);

    // "No" sends nothing, hides the box and shows the server's state again.
    LogServed = false;
    const int before = ListReads();
    // Also reads the list again, which is why the flag and the count are prepared before it.
    tab.PeopleAskNoClick();
    EXPECT_FALSE(tab.FPeopleAskBox->isVisible());
    ASSERT_TRUE(Reread(tab, before));
    EXPECT_EQ(Count(QStringLiteral("PUT"), QStringLiteral("/api/v1/admin/technicians/1/admin")), puts);
    EXPECT_TRUE(tab.PeopleButton(1, pbAdmin)->isChecked());
    EXPECT_EQ(tab.FPeopleBoxes->height(), 0);

    // "Yes" sends it, says so and reads nothing again.
    tab.PeopleButton(1, pbAdmin)->click();
    const int reads = ListReads();
    // No handler is set for this PUT, so the default "{}" answers it. The sentence about oneself
    // must therefore not depend on members of the answer.
    tab.PeopleAskYesClick();
    ASSERT_TRUE(WaitUntil([&] { return tab.FPeopleNote->text() == QLatin1String("You are no longer administrator."); }));
    EXPECT_EQ(Form->StatusText(), QLatin1String("You are no longer administrator. The People tab goes away within a minute."));
    // The PUT can be taken as the last request only because no read follows it. The reason for not
    // reading: the person no longer has the right to see the list.
    const FixtureRequest sent = Server.LastRequest();
    EXPECT_EQ(sent.Path, QLatin1String("/api/v1/admin/technicians/1/admin"));
    EXPECT_EQ(JsonValue::Parse(sent.Body), Json(R"({"on":false})"));
    EXPECT_EQ(ListReads(), reads);
}

TEST_F(SettingsPeopleTest, ANewPersonsKeyShowsOnlyInTheKeyBoxAndLeavesWithIt)
{
    // Long and distinctive, so that finding it in a text or in the log file cannot be chance.
    const QString key = QStringLiteral("pk_7f3a9c2e1b5d4f60a8e2c4b6d8f0a1c3");
    Server.On(QStringLiteral("POST"), QStringLiteral("/api/v1/admin/technicians"),
              FixtureAnswer::Json(200, R"({"technician":{"id":9,"name":"Maria"},"token":")" + key.toLatin1() + "\"}"));
    TPeopleTab& tab = Open();

    // Without a name nothing is sent.
    tab.PeopleAddClick();
    EXPECT_TRUE(tab.FPeopleAddBox->isVisible());
    EXPECT_TRUE(tab.FPeopleAddMsp->isChecked());
    EXPECT_FALSE(tab.FPeopleAddAdmin->isChecked());
    // Blanks only: the name is trimmed before the check, so this counts as no name.
    tab.FPeopleAddName->setText(QStringLiteral("   "));
    const int requests = Server.RequestCount();
    tab.PeopleAddSaveClick();
    EXPECT_EQ(tab.FPeopleNote->text(), QLatin1String("Type the person's name first."));
    // Lets anything queued by the press run, so a request sent a little late would still be
    // counted.
    QApplication::processEvents();
    EXPECT_EQ(Server.RequestCount(), requests);

    // The blanks around the name must be gone in the body sent, which has "Maria". The email was
    // not filled in and goes as an empty text, not left out.
    tab.FPeopleAddName->setText(QStringLiteral(" Maria "));
    tab.FPeopleAddOffice->setChecked(false);
    tab.FPeopleAddPublish->setChecked(true);
    LogServed = false;
    const int before = ListReads();
    tab.PeopleAddSaveClick();
    // The box has to open before the list is read again, and the checks after Reread() then show
    // that the new rows did not close it.
    ASSERT_TRUE(WaitUntil([&] { return tab.FPeopleKeyBox->isVisible(); }));
    ASSERT_TRUE(Reread(tab, before));
    EXPECT_FALSE(tab.FPeopleAddBox->isVisible());
    FixtureRequest added;
    for (const FixtureRequest& request : Server.Requests())
        if (request.Method == QLatin1String("POST"))
            added = request;
    EXPECT_EQ(JsonValue::Parse(added.Body),
              Json(R"({"name":"Maria","email":"","msp":true,"office":false,"admin":false,"can_publish":true})"));
    EXPECT_EQ(tab.FPeopleKeyTitle->text(), QLatin1String("Personal key for Maria (shown only now)"));
    EXPECT_EQ(Form->StatusText(), QLatin1String("Maria added. Copy their key now."));
    // The key box stayed while the list was read again, and the key is nowhere else.
    EXPECT_TRUE(tab.FPeopleKeyBox->isVisible());
    // One holder, the edit of the key box. The status line, the hints, the rows and the log list
    // are all searched too.
    EXPECT_EQ(Holding(key), QList<QObject*>{tab.FPeopleKeyEdit});
    EXPECT_FALSE(ReadFileBytes(Env.ConfigFolder() + QStringLiteral("/pelidor.log")).contains(key.toLatin1()));

    // Closing must also clear the edit. Holding() looks into hidden controls, so hiding the box
    // alone would fail the check below.
    tab.PeopleKeyDoneClick();
    EXPECT_FALSE(tab.FPeopleKeyBox->isVisible());
    EXPECT_TRUE(Holding(key).isEmpty());
    EXPECT_EQ(tab.FPeopleBoxes->height(), 0);
}

// An answer without a key is no success: the key box stays shut, the status line says the
// person may have been added all the same, and the list is read again to show whether.
TEST_F(SettingsPeopleTest, AnAnswerWithoutAKeyIsToldAsSuchAndTheListIsReadAgain)
{
    // The technician comes without a name, so the "Maria" in the status text is the one typed into
    // the box.
    Server.On(QStringLiteral("POST"), QStringLiteral("/api/v1/admin/technicians"),
              FixtureAnswer::Json(200, R"({"technician":{"id":9}})"));
    Server.On(QStringLiteral("POST"), QStringLiteral("/api/v1/admin/technicians/2/new-key"),
              FixtureAnswer::Json(200, R"({"technician":{"id":2,"name":"Ben"},"token":""})"));
    TPeopleTab& tab = Open();
    tab.PeopleAddClick();
    tab.FPeopleAddName->setText(QStringLiteral("Maria"));
    const int before = ListReads();
    tab.PeopleAddSaveClick();
    ASSERT_TRUE(Reread(tab, before));
    EXPECT_FALSE(tab.FPeopleKeyBox->isVisible());
    EXPECT_FALSE(tab.FPeopleAddBox->isVisible());
    EXPECT_TRUE(Form->StatusText().startsWith(QLatin1String("Maria may have been added, but no key came back.")));

    tab.PeopleButton(2, pbMore)->click();
    ASSERT_TRUE(MenuShown(*Form));
    // Row 0 of an active person's menu is "New key...", row 1 is "Turn off...". Choosing it only
    // opens the question; the request goes out with "Yes".
    ChooseMenuRow(*Form, 0);
    ASSERT_TRUE(WaitUntil([&] { return tab.FPeopleAskBox->isVisible(); }));
    const int again = ListReads();
    tab.PeopleAskYesClick();
    ASSERT_TRUE(Reread(tab, again));
    EXPECT_FALSE(tab.FPeopleKeyBox->isVisible());
    EXPECT_TRUE(Form->StatusText().startsWith(QLatin1String("A new key for Ben may have been made, but none came back")));
}

// The empty list gets one row with a sentence. It cannot be selected, as it stands for no person.
// Open() still finishes, because the note reads "0 people".
TEST_F(SettingsPeopleTest, AnEmptyListSaysThatThereIsNobodyYet)
{
    SetPeople(R"({"you":0,"technicians":[]})");
    TPeopleTab& tab = Open();
    ASSERT_EQ(tab.FPeopleList->count(), 1);
    EXPECT_EQ(tab.FPeopleList->item(0)->text(), PeopleEmptyText());
    EXPECT_FALSE(tab.FPeopleList->item(0)->flags() & Qt::ItemIsSelectable);
}

// Takes the whole way: menu, question, request, key box. The question must close when the key
// arrives, and the request must go out once, since every new key makes the one before it useless.
TEST_F(SettingsPeopleTest, ANewKeyIsAskedForThroughTheMoreMenu)
{
    Server.On(QStringLiteral("POST"), QStringLiteral("/api/v1/admin/technicians/2/new-key"),
              FixtureAnswer::Json(200, R"({"technician":{"id":2,"name":"Ben"},"token":"pk_new_for_ben"})"));
    TPeopleTab& tab = Open();
    tab.PeopleButton(2, pbMore)->click();
    ASSERT_TRUE(MenuShown(*Form));
    ChooseMenuRow(*Form, 0);
    ASSERT_TRUE(WaitUntil([&] { return tab.FPeopleAskBox->isVisible(); }));
    EXPECT_EQ(tab.FPeopleAskWhat, QLatin1String("newkey"));
    EXPECT_EQ(tab.FPeopleAskYes->text(), QLatin1String("Yes, new key"));
    tab.PeopleAskYesClick();
    ASSERT_TRUE(WaitUntil([&] { return tab.FPeopleKeyBox->isVisible(); }));
    EXPECT_EQ(tab.FPeopleKeyTitle->text(), QLatin1String("New personal key for Ben (shown only now)"));
    EXPECT_EQ(tab.FPeopleKeyEdit->text(), QLatin1String("pk_new_for_ben"));
    EXPECT_FALSE(tab.FPeopleAskBox->isVisible());
    EXPECT_EQ(Count(QStringLiteral("POST"), QStringLiteral("/api/v1/admin/technicians/2/new-key")), 1);
    EXPECT_EQ(Form->StatusText(), QLatin1String("New key made for Ben. Their old key no longer works."));
}

// Wrapping depends on the width of the list and not of the window, so the test compares with
// places from the rules instead of fixed pixels where the width is not known.
TEST_F(SettingsPeopleTest, RowsWrapInANarrowListAndComeBackWhenItWidens)
{
    TPeopleTab& tab = Open(1400);
    QPushButton* more = tab.PeopleButton(2, pbMore);
    EXPECT_EQ(more->y(), ToPixels(9));
    const int wideHeight = tab.FPeopleList->height();
    // Four rows of one line each: 4 * 46 + 4 = 188, before scaling.
    EXPECT_EQ(wideHeight, ToPixels(4 * 46 + 4));

    Form->resize(760, 900);
    pelidor::test::SettleWindows();
    ASSERT_TRUE(WaitUntil([&] { return tab.PeopleButton(2, pbMore)->y() > ToPixels(9); }));
    // Only the later buttons move down; the first keeps its place beside the name.
    EXPECT_EQ(tab.PeopleButton(2, pbMsp)->y(), ToPixels(9));
    EXPECT_GT(tab.FPeopleList->height(), wideHeight);
    // Uses the width the tab itself laid its rows out for, so this holds whatever the window's
    // margins and scroll bar take away.
    EXPECT_EQ(tab.FPeopleList->visualItemRect(tab.FPeopleList->item(1)).height(),
              ToPixels(PlacePeopleButtons(tab.FPeopleRowsW).Height));

    Form->resize(1400, 900);
    pelidor::test::SettleWindows();
    ASSERT_TRUE(WaitUntil([&] { return tab.PeopleButton(2, pbMore)->y() == ToPixels(9); }));
    // Back to exactly the first height: nothing of the wrapped layout may be left over.
    EXPECT_EQ(tab.FPeopleList->height(), wideHeight);
}

// Pictures of the tab for a person to look at: written when PELIDOR_SHOTS names a folder.
TEST_F(SettingsPeopleTest, PicturesForReview)
{
    const QString folder = qEnvironmentVariable("PELIDOR_SHOTS");
    // Skipped and not passed, so a normal run shows that no pictures were made.
    if (folder.isEmpty())
        GTEST_SKIP() << "PELIDOR_SHOTS is not set";
    QDir().mkpath(folder);
    for (int width : {1200, 700}) {
        TPeopleTab& tab = Open(width);
        // Opens the key box directly, without a request, so the picture needs no handler for
        // adding a person.
        tab.ShowPersonalKey(QStringLiteral("Maria Jensen"), QStringLiteral("pk_7f3a9c2e1b5d4f60a8e2c4b6d8f0a1c3"), true);
        pelidor::test::SettleWindows();
        // The widget inside the scroll area, so the picture has the whole tab and not just the
        // part in view.
        QWidget* content = SettingsPageOf(*Form)->FSetPages[stPeople]->widget();
        EXPECT_TRUE(Form->grab().save(folder + QStringLiteral("/people-window-%1.png").arg(width)));
        EXPECT_TRUE(content->grab().save(folder + QStringLiteral("/people-tab-%1.png").arg(width)));
        tab.ShowPeopleAsk(2, QStringLiteral("Ben"), QStringLiteral("disable"));
        pelidor::test::SettleWindows();
        EXPECT_TRUE(content->grab().save(folder + QStringLiteral("/people-ask-%1.png").arg(width)));
        tab.PeopleKeyDoneClick();
        tab.PeopleAddClick();
        pelidor::test::SettleWindows();
        EXPECT_TRUE(content->grab().save(folder + QStringLiteral("/people-add-%1.png").arg(width)));
        // The window must be gone and its background work finished before the state is reset, or
        // late work could still meet the next round. The settings page is then installed again and
        // the flag cleared, so that the second width starts like the first.
        Form.reset();
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        pelidor::test::ResetWindowState();
        InstallSettingsPage();
        LogServed = false;
    }
}
