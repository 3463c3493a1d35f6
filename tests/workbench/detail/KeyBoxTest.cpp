/*
 * Checks the box in the detail panel that fetches, masks, copies and reports a computer's
 * BitLocker recovery key. Two table tests cover the plain functions that decide whether a key can
 * be asked for and what the box shows. The panel tests then click the real buttons and follow a
 * request through a fixture server to the field, the clipboard, the status line, the log and the
 * access reports. Answers arrive through the event loop, so a test lets the windows settle before
 * it reads a result. A fetch carries its purpose in its query, while later use of a key already
 * held is reported separately.
 */
#include "workbench/detail/KeyBox.h"

#include "core/Remote.h"
#include "fixtures/SyncroFixture.h"
#include "look/IconGlyphs.h"
#include "look/TextFit.h"
#include "look/Zoom.h"
#include "workbench/detail/PanelTestKit.h"

#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

using namespace pelidor;
using pelidor::test::FixtureAnswer;
using pelidor::test::FixtureRequest;
using pelidor::test::WaitUntil;

// Must be in the global namespace like QString itself, or googletest does not find it and prints
// the raw characters.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The first group differs between the two keys, so searching the log for "111111-" or "999999-"
// tells which one leaked into it.
const QString kKey1 = QStringLiteral("111111-222222-333333-444444-555555-666666-777777-888888");
const QString kKey2 = QStringLiteral("999999-888888-777777-666666-555555-444444-333333-222222");
const char* const kRecord = R"({"id":1,"syncro_id":5501,"name":"ACME-FRONT-01","customer":"Acme Dental",
  "bitlocker_state":"key","bitlocker_drives":"C:","bitlocker_history_count":2})";

// Mounts and keys are parallel lists, so there must be a mount for each key. "C:" with one key
// gives {"keys":[{"mount_point":"C:","recovery_password":"..."}],"state":"key"}. The texts are
// inserted without JSON escaping, so they may hold no quotes or backslashes.
QByteArray KeysAnswer(const QStringList& mounts, const QStringList& keys, const char* state = "key")
{
    QByteArray answer = "{\"keys\":[";
    for (int i = 0; i < keys.size(); ++i)
        answer += (i ? "," : "") + QStringLiteral(R"({"mount_point":"%1","recovery_password":"%2"})")
                                      .arg(mounts[i], keys[i])
                                      .toUtf8();
    return answer + "],\"state\":\"" + state + "\"}";
}

class KeyBoxTest : public pelidor::test::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // Access reports succeed by default; a test that wants a failing one registers the same
        // route again.
        Server.On(QStringLiteral("POST"), QStringLiteral("/api/v1/computers/1/bitlocker-access"),
                  FixtureAnswer::Json(200, "{}"));
    }
    void TearDown() override
    {
        // History windows are top-level widgets and can outlive a test's clicks. topLevelWidgets
        // returns a list of its own, so deleting while looping does not disturb the loop.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (dynamic_cast<TKeyHistoryWindow*>(window))
                delete window;
        PanelTest::TearDown();
    }
    // Calling it again replaces the earlier answer, which lets one test go from an empty result to
    // a refusal.
    void KeyAnswer(const QByteArray& answer, int status = 200)
    {
        Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/computers/1/bitlocker-key"),
                  FixtureAnswer::Json(status, answer));
    }
    static QLineEdit* Field(TDetailPanel* panel)
    {
        // The search starts at the widget named KeyBox, because other line edits in the panel must
        // not be found instead.
        return panel->findChild<QWidget*>(QStringLiteral("KeyBox"))->findChild<QLineEdit*>();
    }
    static QLabel* PromptLabel(TDetailPanel* panel) { return panel->findChild<QLabel*>(QStringLiteral("KeyPrompt")); }
    // The prompt of the empty field: in the field, or under it where the field is too narrow.
    static QString Prompt(TDetailPanel* panel)
    {
        // isHidden asks for the label's own state, so this also works while the panel or its tab
        // is not on screen. With neither place filled, the result is empty.
        const QString inField = Field(panel)->placeholderText();
        return inField.isEmpty() && !PromptLabel(panel)->isHidden() ? PromptLabel(panel)->text() : inField;
    }
    // The box's buttons in the order they were made: History, Copy, Reveal.
    static QPushButton* Button(TDetailPanel* panel, int index)
    {
        // value() gives a null pointer for an index past the end, so a missing button shows up as
        // null instead of an out-of-range access.
        return panel->findChild<QWidget*>(QStringLiteral("KeyBox"))->findChildren<QPushButton*>().value(index);
    }
    static QPushButton* History(TDetailPanel* panel) { return Button(panel, 0); }
    static QPushButton* Copy(TDetailPanel* panel) { return Button(panel, 1); }
    static QPushButton* Reveal(TDetailPanel* panel) { return Button(panel, 2); }
    static bool Masked(TDetailPanel* panel) { return Field(panel)->echoMode() == QLineEdit::Password; }
    // Clicks and lets the answers and the access reports arrive.
    static void Press(QPushButton* button)
    {
        // A failed ASSERT leaves only this helper, not the test that called it: the click is
        // skipped and the test's own checks still run.
        ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
        button->click();
        pelidor::test::SettleWindows();
    }
    std::vector<FixtureRequest> AccessReports() const
    {
        return RequestsTo(QStringLiteral("/api/v1/computers/1/bitlocker-access"));
    }
    std::vector<FixtureRequest> KeyRequests() const
    {
        std::vector<FixtureRequest> found;
        // The path is compared exactly and without its query: "action=reveal" must not matter, and
        // a request for ".../bitlocker-key/history" must not count as a key fetch.
        for (const FixtureRequest& request : RequestsTo(QStringLiteral("/api/v1/computers/1/bitlocker-key")))
            if (request.PathOnly() == QStringLiteral("/api/v1/computers/1/bitlocker-key"))
                found.push_back(request);
        return found;
    }
    static QList<TKeyHistoryWindow*> HistoryWindows()
    {
        QList<TKeyHistoryWindow*> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* history = dynamic_cast<TKeyHistoryWindow*>(window))
                windows.append(history);
        return windows;
    }
};

}  // namespace

TEST(KeyBoxRules, WhyNoKeyCanBeFetched)
{
    // The backend name is read without regard to case or outer spaces, as " Demo " and "NONE"
    // show. The server row needs neither token nor id. For Syncro the id must be a number above
    // zero, and a subdomain of one space counts as missing.
    const struct {
        const char* Backend;
        bool Server;
        const char* Token;
        const char* Subdomain;
        const char* SyncroId;
        const char* Reason;
    } cases[] = {
        {" Demo ", false, "t", "acme", "5501", "not available in demo data"},
        {"NONE", false, "t", "acme", "5501", "not available: not connected to a server"},
        {"", true, "", "", "", ""},
        {"syncro", false, "t", "acme", "5501", ""},
        {"syncro", false, "t", "acme", "abc", "not available"},
        {"syncro", false, "t", "acme", "0", "not available"},
        {"syncro", false, "t", " ", "5501", "not available: no Syncro token in Settings"},
        {"syncro", false, "", "acme", "5501", "not available: no Syncro token in Settings"},
    };
    for (const auto& c : cases) {
        TAppSettings settings;
        settings.LoadDefaults();
        if (c.Server) {
            // A server row goes through the mode settings, so its empty Backend text is not used.
            settings.Mode = QStringLiteral("server");
            settings.ServerUrl = QStringLiteral("http://127.0.0.1:9");
            settings.ApplyMode();
        } else {
            settings.BackendUrl = QString::fromLatin1(c.Backend);
        }
        // Set for the server row too, where the empty token proves that Server mode does not
        // depend on it.
        settings.SyncroToken = QString::fromLatin1(c.Token);
        settings.SyncroSubdomain = QString::fromLatin1(c.Subdomain);
        EXPECT_EQ(KeyUnavailableReasonOf(&settings, QString::fromLatin1(c.SyncroId)), QString::fromLatin1(c.Reason))
            << c.Backend << " " << c.SyncroId;
    }
    // Without settings the reason is the missing token, even though the id is a good one.
    EXPECT_EQ(KeyUnavailableReasonOf(nullptr, QStringLiteral("5501")),
              QStringLiteral("not available: no Syncro token in Settings"));
}

TEST(KeyBoxRules, WhatTheBoxShows)
{
    const JsonValue noKey = JsonValue::Parse(QByteArray(R"({"id":1,"bitlocker_state":"no key"})"));
    const JsonValue notSupported = JsonValue::Parse(QByteArray(R"({"id":1,"bitlocker_state":"not supported"})"));
    const JsonValue withKey =
        JsonValue::Parse(QByteArray(R"({"id":1,"bitlocker_state":"key","bitlocker_history_count":2})"));
    // The input keeps a pointer to the record, not a copy, so the three records above have to live
    // as long as the cases.
    const auto input = [](const JsonValue* record) {
        TKeyBoxInput in;
        in.Id = 1;
        in.Record = record;
        return in;
    };
    // Usable covers Reveal and Copy together: in these cases the two buttons are on or off at the
    // same time.
    struct Case {
        const char* Name;
        TKeyBoxInput In;
        const char* Text;
        bool Masked;
        const char* Prompt;
        bool Usable;
        const char* Reveal;
    };
    std::vector<Case> cases;
    // An input with nothing set stands for a panel that shows no computer: no prompt and no usable
    // button.
    TKeyBoxInput none;
    cases.push_back({"no computer", none, "", false, "", false, "Reveal"});
    TKeyBoxInput in = input(&withKey);
    // A running fetch wins over the record's state, and both buttons stay off so that no second
    // fetch can start meanwhile.
    in.Loading = true;
    cases.push_back({"loading", in, "", false, "asking Syncro...", false, "Reveal"});
    in = input(&withKey);
    in.Unavailable = QStringLiteral("not available in demo data");
    cases.push_back({"unavailable", in, "", false, "not available in demo data", false, "Reveal"});
    // A record without a key leaves the buttons on, because the stored state may be out of date
    // and Reveal asks again.
    cases.push_back({"no key in the RMM", input(&noKey), "", false,
                     "none in Syncro: no recovery key (Reveal checks again)", true, "Reveal"});
    cases.push_back({"not supported", input(&notSupported), "", false, "none: bitlocker not supported", true, "Reveal"});
    cases.push_back({"key in the RMM", input(&withKey), "", false, "hidden: press Reveal or Copy", true, "Reveal"});
    cases.push_back({"record gone", input(nullptr), "", false, "hidden: press Reveal or Copy", true, "Reveal"});
    in = input(&withKey);
    // KeyFor equal to Id marks the fetched key as belonging to the shown computer. It stays masked
    // until Revealed is set.
    in.KeyFor = 1;
    in.Key = kKey1;
    cases.push_back({"key fetched", in, "111111-222222-333333-444444-555555-666666-777777-888888", true, "", true,
                     "Reveal"});
    // From here the same input is changed step by step; the cases already added hold their own
    // copies. The line break between the two keys becomes three spaces, since the field has one
    // line.
    in.Revealed = true;
    in.Key = QStringLiteral("C: ") + kKey1 + QStringLiteral("\r\nD: ") + kKey2;
    cases.push_back({"two keys revealed", in,
                     "C: 111111-222222-333333-444444-555555-666666-777777-888888   "
                     "D: 999999-888888-777777-666666-555555-444444-333333-222222",
                     false, "", true, "Hide"});
    // KeyFor still matches while the key is empty, which means "asked and found nothing" and not
    // "never asked". The buttons go off, and the caption returns to Reveal although Revealed is
    // still set.
    in.Key.clear();
    cases.push_back({"fetch found nothing", in, "", false, "no key found (key in syncro)", false, "Reveal"});
    in.Record = nullptr;
    cases.push_back({"found nothing, record gone", in, "", false, "no key found", false, "Reveal"});
    in = input(&withKey);
    // Id is 1 and KeyFor is 2, so the key is ignored. Without this comparison, one computer's key
    // could appear under another's name.
    in.KeyFor = 2;  // another computer's fetch
    in.Key = kKey1;
    cases.push_back({"another computer's key", in, "", false, "hidden: press Reveal or Copy", true, "Reveal"});

    for (const Case& c : cases) {
        const TKeyBoxView view = KeyBoxViewOf(c.In);
        EXPECT_EQ(view.Text, QString::fromLatin1(c.Text)) << c.Name;
        EXPECT_EQ(view.Masked, c.Masked) << c.Name;
        EXPECT_EQ(view.Prompt, QString::fromLatin1(c.Prompt)) << c.Name;
        EXPECT_EQ(view.RevealEnabled, c.Usable) << c.Name;
        EXPECT_EQ(view.CopyEnabled, c.Usable) << c.Name;
        EXPECT_EQ(view.RevealCaption, QString::fromLatin1(c.Reveal)) << c.Name;
    }

    // History: Server mode and old keys.
    TKeyBoxInput history = input(&withKey);
    // The caption counts old keys even where they cannot be opened; the button itself needs Server
    // mode and a count above zero.
    EXPECT_FALSE(KeyBoxViewOf(history).HistoryEnabled);
    EXPECT_EQ(KeyBoxViewOf(history).HistoryCaption, QStringLiteral("History (2)"));
    history.Server = true;
    EXPECT_TRUE(KeyBoxViewOf(history).HistoryEnabled);
    history.Record = &noKey;
    EXPECT_FALSE(KeyBoxViewOf(history).HistoryEnabled);
    EXPECT_EQ(KeyBoxViewOf(history).HistoryCaption, QStringLiteral("History"));
}

// The icon pass puts a glyph before "Reveal", "Copy", "History", "Syncro fields" and "Save
// tags and description"; each keeps its caption whole beside it at every zoom.
TEST_F(KeyBoxTest, ButtonsThatGetAnIconKeepTheirCaptionsWholeOnEveryTab)
{
    Replace(kRecord);
    // The icon font and the zoom are shared by the whole process, so the end of the test has to
    // put both back.
    pelidor::testing::SetIconFont(QStringLiteral("Segoe Fluent Icons"));
    QWidget window;
    QWidget* root = AddZoomRoot(&window);
    // Built by hand rather than with NewPanel, because the panel has to sit inside the zoom root
    // of this window.
    auto* panel = new TDetailPanel(root, &Settings, {}, false);
    (new QVBoxLayout(root))->addWidget(panel);
    root->layout()->setContentsMargins(0, 0, 0, 0);
    window.resize(520, 900);
    window.show();
    panel->ShowComputer(1);
    const QStringList captions = {QStringLiteral("Reveal"), QStringLiteral("Copy"), QStringLiteral("History"),
                                  QStringLiteral("History (2)"),
                                  QStringLiteral("Syncro fields"), QStringLiteral("Save tags and description")};
    for (int zoom : {100, 150, 200}) {
        SetContentZoom(zoom);
        ApplyZoomEverywhere(true);
        for (TDetailTab tab : {TDetailTab::dtSecurity, TDetailTab::dtDetails, TDetailTab::dtNotes}) {
            panel->SelectTab(tab);
            // The second pass meets buttons that already have their icon, so adding icons again
            // must not spoil the layout.
            for (int pass = 0; pass < 2; ++pass) {
                AddButtonIcons(&window);
                pelidor::test::SettleWindows();
            }
            for (QPushButton* button : panel->findChildren<QPushButton*>()) {
                // Buttons on the tabs behind are skipped, as they have not been laid out for this
                // zoom.
                if (!captions.contains(button->text()) || !button->isVisibleTo(panel))
                    continue;
                SCOPED_TRACE(button->text().toStdString() + " at " + std::to_string(zoom));
                const QWidget* icon = ButtonIconLabel(button);
                EXPECT_NE(icon, nullptr);
                EXPECT_GE(button->width(), ButtonTextWidth(button));
                // The caption starts after the icon, also when the zoom grew the icon.
                static const QRegularExpression left(QStringLiteral("padding-left:\\s*([0-9.]+)px"));
                // The padding is read from the style sheet, where it may be a fraction. If the
                // icon's right edge is at 22, a padding of 22 or more keeps the caption clear of
                // it.
                const QRegularExpressionMatch padding = left.match(button->styleSheet());
                EXPECT_TRUE(padding.hasMatch());
                // EXPECT_NE above does not stop the test, so the pointer is tested again before
                // use.
                if (icon) {
                    EXPECT_GE(padding.captured(1).toDouble(), icon->geometry().right());
                }
            }
        }
    }
    // Reached after failures too, because only EXPECT checks stand above.
    SetContentZoom(100);
    ApplyZoomEverywhere(true);
    pelidor::testing::SetIconFont(QString());
}

TEST_F(KeyBoxTest, DemoDataAndNoServerOfferNoKey)
{
    Replace(kRecord);
    for (const char* backend : {"demo", "none"}) {
        Settings.BackendUrl = QString::fromLatin1(backend);
        // The old panel goes first, so the new one is built under the backend just set.
        Panels.clear();
        TDetailPanel* panel = NewPanel();
        panel->ShowComputer(1);
        EXPECT_EQ(Prompt(panel), std::string(backend) == "demo"
                                                       ? QStringLiteral("not available in demo data")
                                                       : QStringLiteral("not available: not connected to a server"));
        EXPECT_FALSE(Reveal(panel)->isEnabled());
        EXPECT_FALSE(Copy(panel)->isEnabled());
        EXPECT_FALSE(History(panel)->isEnabled());
        EXPECT_TRUE(Field(panel)->toolTip().startsWith(Prompt(panel)));
        // Qt ignores click() on a disabled button, so the request count after the loop must still
        // be zero.
        Reveal(panel)->click();  // even when clicked, nothing is asked
    }
    EXPECT_EQ(Server.RequestCount(), 0);
}

TEST_F(KeyBoxTest, APromptTooLongForTheFieldShowsWholeUnderIt)
{
    Replace(kRecord);
    Settings.BackendUrl = QStringLiteral("demo");
    TDetailPanel* panel = NewPanel();
    panel->ShowComputer(1);
    // The label can only report itself visible while its tab is in front.
    panel->SelectTab(TDetailTab::dtSecurity);
    const QString prompt = QStringLiteral("not available in demo data");
    QLabel* label = PromptLabel(panel);
    ASSERT_NE(label, nullptr);
    // The last width repeats the first: the prompt must also move back into the field when the
    // panel grows again.
    for (int width : {520, 300, 240, 520}) {
        panel->resize(width, 700);
        pelidor::test::SettleWindows();
        EXPECT_EQ(Prompt(panel), prompt) << width;
        if (width == 520) {
            // A wide field holds it.
            EXPECT_EQ(Field(panel)->placeholderText(), prompt);
            EXPECT_TRUE(label->isHidden());
        } else {
            // A narrow one shows nothing cut: the label below has the whole prompt on its lines.
            EXPECT_TRUE(Field(panel)->placeholderText().isEmpty()) << width;
            EXPECT_TRUE(label->isVisible()) << width;
            // A height of at least heightForWidth means that no wrapped line is cut off.
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << width;
            EXPECT_GE(label->y(), Field(panel)->parentWidget()->parentWidget()->geometry().bottom()) << width;
        }
    }
}

TEST_F(KeyBoxTest, StandaloneFetchesFromTheRmmWithATokenAndANumericId)
{
    pelidor::test::SyncroFixture syncro;
    // The lookup takes two answers: the first names key 7 for drive C:, the second gives the
    // password of key 7.
    syncro.SetBitLocker(5501, FixtureAnswer::Json(200, pelidor::test::SyncroFixture::BitLockerAnswer(
                                                           {QStringLiteral("C:")}, {{7}})));
    syncro.SetRecoveryKey(5501, 7, FixtureAnswer::Json(200, (R"({"recovery_password":")" + kKey1 + "\"}").toUtf8()));
    Settings.BackendUrl = QStringLiteral("syncro");
    Settings.SyncroSubdomain = pelidor::test::SyncroFixture::Subdomain();
    // The token is missing at first, so that the prompt has to name it before the id matters.
    Settings.SyncroToken.clear();
    Replace(R"({"id":1,"syncro_id":5501,"name":"ACME-FRONT-01","bitlocker_state":"not reported",
                "bitlocker_history_count":2},{"id":2,"syncro_id":"","name":"NO-ID"})");
    TDetailPanel* panel = NewPanel();
    panel->ShowComputer(1);
    EXPECT_EQ(Prompt(panel), QStringLiteral("not available: no Syncro token in Settings"));
    // The panel already exists; the new token takes effect when it shows a computer again.
    // Computer 2 now fails on its empty id alone.
    Settings.SyncroToken = pelidor::test::SyncroFixture::Token();
    panel->ShowComputer(2);
    EXPECT_EQ(Prompt(panel), QStringLiteral("not available"));
    EXPECT_FALSE(Reveal(panel)->isEnabled());

    panel->ShowComputer(1);
    EXPECT_EQ(Prompt(panel), QStringLiteral("none in Syncro: not reported by syncro (Reveal checks again)"));
    EXPECT_FALSE(History(panel)->isEnabled());  // old keys come from the server only
    EXPECT_EQ(History(panel)->text(), QStringLiteral("History (2)"));
    // The record says "not reported", yet Reveal asks and finds a key, because the stored state is
    // only a hint.
    Press(Reveal(panel));
    EXPECT_EQ(Field(panel)->text(), kKey1);
    EXPECT_FALSE(Masked(panel));
    EXPECT_EQ(Reveal(panel)->text(), QStringLiteral("Hide"));
    EXPECT_TRUE(SawStatus(QStringLiteral("BitLocker recovery key shown. Hide masks it again.")));
    // What the RMM reported is in the store now; no access report goes anywhere.
    EXPECT_EQ(JStr(ComputerStore().Find(1), u"bitlocker_state"), QStringLiteral("key"));
    // Server is the backend fixture, apart from the Syncro one, so a count of zero proves that
    // nothing was reported to it.
    EXPECT_EQ(Server.RequestCount(), 0);
    EXPECT_TRUE(Log().contains("BitLocker lookup for asset 5501"));
    EXPECT_FALSE(Log().contains("111111-"));
}

TEST_F(KeyBoxTest, ServerRevealHideRevealReportsEachReveal)
{
    UseServer();
    // The spaces around the key are there on purpose: the field below must hold the trimmed text.
    KeyAnswer(KeysAnswer({QStringLiteral("C:")}, {QStringLiteral(" ") + kKey1 + QStringLiteral(" ")}));
    Replace(kRecord);
    TDetailPanel* panel = Showing(1);
    EXPECT_EQ(Prompt(panel), QStringLiteral("hidden: press Reveal or Copy"));

    Press(Reveal(panel));  // the fetch tells the server, no report of its own
    ASSERT_EQ(KeyRequests().size(), 1u);
    // The purpose travels with the request, so the server can note the access while it answers.
    EXPECT_EQ(KeyRequests()[0].Query(), QStringLiteral("action=reveal"));
    EXPECT_EQ(Field(panel)->text(), kKey1);
    EXPECT_FALSE(Masked(panel));
    EXPECT_TRUE(AccessReports().empty());

    Press(Reveal(panel));  // Hide
    EXPECT_TRUE(Masked(panel));
    EXPECT_EQ(Reveal(panel)->text(), QStringLiteral("Reveal"));
    EXPECT_TRUE(AccessReports().empty());

    // The key is still held, so nothing is fetched this time and the reveal has to be reported by
    // a request of its own.
    Press(Reveal(panel));
    EXPECT_FALSE(Masked(panel));
    ASSERT_EQ(AccessReports().size(), 1u);
    const JsonValue body = JsonValue::Parse(AccessReports()[0].Body);
    EXPECT_EQ(JStr(body, u"action"), QStringLiteral("reveal"));
    // The report names the drive, never the key. A single key is shown without its drive in the
    // field, but the report still says "C:".
    EXPECT_EQ(JStr(body, u"detail"), QStringLiteral("C:"));

    Press(Copy(panel));
    EXPECT_EQ(ClipboardText(), kKey1);
    EXPECT_EQ(LastStatus(), std::make_pair(QStringLiteral("BitLocker recovery key copied to the clipboard"), false));
    ASSERT_EQ(AccessReports().size(), 2u);
    EXPECT_EQ(JStr(JsonValue::Parse(AccessReports()[1].Body), u"action"), QStringLiteral("copy"));
    // Three reveals or copies after the first one, hiding included, all worked from the key
    // already held.
    EXPECT_EQ(KeyRequests().size(), 1u);

    // Neither the log nor a status ever holds the key.
    EXPECT_TRUE(Log().contains("BitLocker lookup for computer 1 from the backend: 1 key(s), state \"key\""));
    EXPECT_FALSE(Log().contains("111111-"));
    for (const auto& status : Statuses)
        EXPECT_FALSE(status.first.contains(QStringLiteral("111111-"))) << status.first.toStdString();
}

TEST_F(KeyBoxTest, TwoKeysShowOnOneLineAndCopyAsTwo)
{
    UseServer();
    KeyAnswer(KeysAnswer({QStringLiteral("C:"), QStringLiteral("D:")}, {kKey1, kKey2}));
    Replace(kRecord);
    TDetailPanel* panel = Showing(1);
    Press(Reveal(panel));
    // With two keys each gets its drive in front, since nothing else would tell them apart.
    EXPECT_EQ(Field(panel)->text(), QStringLiteral("C: ") + kKey1 + QStringLiteral("   D: ") + kKey2);
    Press(Copy(panel));
    // The clipboard gets Windows line ends, one key a line, unlike the three spaces in the
    // one-line field.
    EXPECT_EQ(ClipboardText(), QStringLiteral("C: ") + kKey1 + QStringLiteral("\r\nD: ") + kKey2);
    EXPECT_TRUE(Log().contains(": 2 key(s), state \"key\""));
    EXPECT_FALSE(Log().contains("999999-"));
}

TEST_F(KeyBoxTest, CopyBeforeAFetchCopiesOnArrivalWithoutASecondReport)
{
    UseServer();
    KeyAnswer(KeysAnswer({QStringLiteral("C:")}, {kKey1}));
    Replace(R"({"id":1,"syncro_id":5501,"name":"ACME-FRONT-01","bitlocker_state":"no key","bitlocker_drives":"C:"})");
    TDetailPanel* panel = Showing(1);
    // A plain click and not Press: Press would let the answer arrive, and the waiting state could
    // not be seen.
    Copy(panel)->click();
    EXPECT_EQ(Prompt(panel), QStringLiteral("asking Syncro..."));
    EXPECT_FALSE(Copy(panel)->isEnabled());
    pelidor::test::SettleWindows();
    ASSERT_EQ(KeyRequests().size(), 1u);
    // The fetch itself says "copy", which is why no access report may follow when the key reaches
    // the clipboard.
    EXPECT_EQ(KeyRequests()[0].Query(), QStringLiteral("action=copy"));
    EXPECT_EQ(ClipboardText(), kKey1);
    EXPECT_TRUE(SawStatus(QStringLiteral("BitLocker recovery key copied to the clipboard")));
    EXPECT_TRUE(AccessReports().empty());
    // Copying does not unmask: the field holds the key, but shows only dots until Reveal is
    // pressed.
    EXPECT_TRUE(Masked(panel));
    EXPECT_EQ(Field(panel)->text(), kKey1);
    // The server had a key: the list says so now.
    EXPECT_EQ(JStr(ComputerStore().Find(1), u"bitlocker_state"), QStringLiteral("key"));
}

TEST_F(KeyBoxTest, AFetchThatFindsNothingDisablesTheBoxUntilTheDrivesChange)
{
    UseServer();
    // A successful answer with an empty list, which differs from the refusal tested further down.
    KeyAnswer(KeysAnswer({}, {}, "no key"));
    Replace(R"({"id":1,"syncro_id":5501,"name":"ACME-FRONT-01","bitlocker_state":"no key","bitlocker_drives":"C:"})");
    TDetailPanel* panel = Showing(1);
    Press(Reveal(panel));
    EXPECT_EQ(LastStatus(), std::make_pair(QStringLiteral("BitLocker recovery key not available: the backend has no key "
                                                          "stored for this computer yet. It copies keys from Syncro "
                                                          "during its sync."),
                                           false));
    EXPECT_EQ(Prompt(panel), QStringLiteral("no key found (no recovery key)"));
    EXPECT_FALSE(Reveal(panel)->isEnabled());
    EXPECT_FALSE(Copy(panel)->isEnabled());
    // The empty result is kept while the drives are the same, so a refresh of the list does not
    // offer the same useless fetch again.
    ComputerStore().ComputerChanged(1);  // the same drives: still off
    EXPECT_FALSE(Reveal(panel)->isEnabled());

    // Set alone tells the panel nothing; ComputerChanged makes it look again. Going from "C:" to
    // "C:, D:" drops the empty result, as a new drive may have a key.
    ComputerStore().Find(1)->Set(QStringLiteral("bitlocker_drives"), JsonValue::String(QStringLiteral("C:, D:")));
    ComputerStore().ComputerChanged(1);
    EXPECT_TRUE(Reveal(panel)->isEnabled());
    EXPECT_EQ(Prompt(panel), QStringLiteral("none in Syncro: no recovery key (Reveal checks again)"));

    // A refused fetch tells why, in the plain colour.
    KeyAnswer(R"({"detail":"Not allowed"})", 403);
    Press(Copy(panel));
    EXPECT_TRUE(LastStatus().first.startsWith(QStringLiteral("BitLocker recovery key not available: "))) << LastStatus().first.toStdString();
    EXPECT_FALSE(LastStatus().second);
    // A refusal switches the button off just like an empty answer does.
    EXPECT_FALSE(Copy(panel)->isEnabled());
}

TEST_F(KeyBoxTest, OldKeysOpenInTheirWindowWithMaskedReportedFields)
{
    UseServer();
    Replace(kRecord);
    // The middle entry is a string, not an object. It keeps its place in the numbering, so the
    // real keys are rows 0 and 2.
    Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/computers/1/bitlocker-key/history"),
              FixtureAnswer::Json(200, (R"({"history":[{"key_id":"7","reason":"replaced","recovery_password":")" + kKey1 +
                                        R"(","mount_point":"C:","replaced_at":""},"odd",{"key_id":"9","reason":"x",
                                        "recovery_password":")" + kKey2 + R"(","mount_point":"D:"}]})")
                                           .toUtf8()));
    TDetailPanel* panel = Showing(1);
    EXPECT_EQ(History(panel)->text(), QStringLiteral("History (2)"));
    Press(History(panel));
    EXPECT_TRUE(SawStatus(QStringLiteral("Loading old BitLocker keys...")));
    // The count covers the entries of the answer, the odd one included.
    EXPECT_EQ(LastStatus(), std::make_pair(QStringLiteral("3 old BitLocker key(s) opened in a window"), false));
    ASSERT_EQ(HistoryWindows().size(), 1);
    TKeyHistoryWindow* window = HistoryWindows()[0];
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Old BitLocker keys - ACME-FRONT-01"));
    ASSERT_EQ(window->Rows(), 3);
    EXPECT_EQ(window->KeyEdit(1), nullptr);  // an entry that is no object has no row
    const QStringList labels = [window] {
        QStringList texts;
        for (QLabel* label : window->findChildren<QLabel*>())
            texts.append(label->text());
        return texts;
    }();
    // The reason "replaced" is shown as it is, while "x" reads as gone from Syncro. An empty or
    // absent replaced_at becomes "never".
    EXPECT_TRUE(labels.contains(QStringLiteral("C:  Key ID 7  replaced never")));
    EXPECT_TRUE(labels.contains(QStringLiteral("D:  Key ID 9  gone from Syncro never")));
    for (int row : {0, 2}) {
        EXPECT_EQ(window->KeyEdit(row)->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(window->KeyEdit(row)->isReadOnly());
    }

    // Old keys were fetched together with the window, so revealing one sends no new fetch, only an
    // access report.
    window->RevealButton(2)->click();
    EXPECT_EQ(window->KeyEdit(2)->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(window->RevealButton(2)->text(), QStringLiteral("Hide"));
    window->RevealButton(2)->click();  // hiding reports nothing
    EXPECT_EQ(window->RevealButton(2)->text(), QStringLiteral("Reveal"));
    window->CopyButton(0)->click();
    EXPECT_EQ(ClipboardText(), kKey1);
    window->RevealClick(5);  // outside the rows: nothing
    // Row 1 lies inside the range but has no field, so copying it must leave the clipboard and the
    // reports alone.
    window->CopyClick(1);
    ASSERT_TRUE(WaitUntil([this] { return AccessReports().size() == 2; }));
    // Settling once more gives an unwanted third report the time to arrive before the exact count
    // is checked.
    pelidor::test::SettleWindows();
    ASSERT_EQ(AccessReports().size(), 2u);
    QStringList reports;
    for (const FixtureRequest& request : AccessReports()) {
        const JsonValue body = JsonValue::Parse(request.Body);
        // The detail names the key by its id, as in "old key 7", so the report does not hold the
        // password.
        reports.append(JStr(body, u"action") + QLatin1Char('/') + JStr(body, u"detail"));
    }
    reports.sort();  // each report goes on its own
    EXPECT_EQ(reports, (QStringList{QStringLiteral("copy/old key 7"), QStringLiteral("reveal/old key 9")}));

    // Closing empties the fields before the window goes.
    QLineEdit* first = window->KeyEdit(0);
    window->close();
    EXPECT_EQ(first->text(), QString());
    EXPECT_EQ(window->KeyEdit(2)->text(), QString());
}

TEST_F(KeyBoxTest, OldKeysThatAreNoneOrFailTellSo)
{
    UseServer();
    Replace(kRecord);
    TDetailPanel* panel = Showing(1);
    Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/computers/1/bitlocker-key/history"),
              FixtureAnswer::Json(200, R"({"history":[]})"));
    Press(History(panel));
    // Having no old keys is a normal answer, so the second value, which marks an error, stays
    // false; the failed request below sets it.
    EXPECT_EQ(LastStatus(), std::make_pair(QStringLiteral("No old BitLocker keys are kept for this computer."), false));
    Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/computers/1/bitlocker-key/history"),
              FixtureAnswer::Json(500, R"({"detail":"broken"})"));
    Press(History(panel));
    EXPECT_TRUE(LastStatus().first.startsWith(QStringLiteral("Old BitLocker keys not available: "))) << LastStatus().first.toStdString();
    EXPECT_TRUE(LastStatus().second);
    // Neither the empty answer nor the failure may open a window.
    EXPECT_TRUE(HistoryWindows().isEmpty());
}

TEST_F(KeyBoxTest, AFailedAccessReportIsOnlyLogged)
{
    UseServer();
    KeyAnswer(KeysAnswer({QStringLiteral("C:")}, {kKey1}));
    // Replaces the default answer from SetUp, so that only the report fails and the key fetch
    // still works.
    Server.On(QStringLiteral("POST"), QStringLiteral("/api/v1/computers/1/bitlocker-access"),
              FixtureAnswer::Json(500, R"({"detail":"log full"})"));
    Replace(kRecord);
    TDetailPanel* panel = Showing(1);
    // The first copy fetches the key and sends no report, so the failing route is not touched yet.
    Press(Copy(panel));
    const qsizetype statuses = Statuses.size();
    Press(Copy(panel));  // the key is here now: copied and reported
    // Exactly one more status: the copy succeeded, and the failed report adds no message of its
    // own for the user.
    EXPECT_EQ(Statuses.size(), statuses + 1);
    EXPECT_EQ(LastStatus(), std::make_pair(QStringLiteral("BitLocker recovery key copied to the clipboard"), false));
    EXPECT_TRUE(Log().contains("Could not write the BitLocker access log: ")) << Log().toStdString();
    EXPECT_FALSE(Log().contains("111111-"));
}
