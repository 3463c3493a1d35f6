/*
 * Checks the row of remote-control buttons in the detail panel: which ones a computer gets, what
 * link or text each stands for, and what a click opens, copies and reports. The custom-field
 * answer, the computer record and the settings go in first; a panel then loads them, and its
 * controls are read or clicked by index. The link building is also tested without a panel, through
 * the step it returns for a button. Links meant for the desktop end in a catcher, so clicks can be
 * compared by the exact addresses they ask for.
 */
#include "workbench/detail/RemoteButtons.h"

#include "core/Remote.h"
#include "workbench/detail/PanelTestKit.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

using namespace pelidor;
using pelidor::test::FixtureAnswer;

// Has to be in the global namespace, where GoogleTest looks for it by way of QString; it makes
// failed comparisons show the text in quotes.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Indexed by the rb constants, so the order here has to follow theirs. The first test compares it
// with the real captions, and Shown() uses it to name the visible buttons.
const char* const kCaptions[RemoteButtonCount] = {"Open in Syncro", "Syncro remote...", "ScreenConnect",
                                                  "Join with options...", "Splashtop", "RustDesk",
                                                  "Copy RustDesk ID", "Copy password"};

// Takes what the desktop is asked to open, instead of the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its name, so Open must stay a slot that takes a QUrl, and the class
    // needs Q_OBJECT with the moc include at the end. RustDesk links take a way of their own past
    // QDesktopServices, hence the separate opener; its true reports the link as opened.
    UrlCatcher()
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
        pelidor::testing::SetRustDeskOpener([this](const QString& link) {
            Urls.append(link);
            return true;
        });
    }
    // The handlers and the opener hold a pointer to this object, so they have to be taken back
    // before it dies, or a later link would be sent to a dead object.
    ~UrlCatcher() override
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        pelidor::testing::SetRustDeskOpener({});
    }
    QStringList Urls;

public Q_SLOTS:
    void Open(const QUrl& url) { Urls.append(url.toString()); }

private:
    // Also lists schemes that must never be opened, such as file and javascript: an attempt is
    // then recorded and fails the test instead of reaching the desktop.
    static constexpr const char* kSchemes[] = {"http", "https", "st-business", "rustdesk", "file", "javascript"};
};

class RemoteButtonsTest : public pelidor::test::PanelTest {
protected:
    // The base class loads the default settings and would overwrite these values, so it runs
    // first. With subdomain and server set, whether a button shows depends on the computer's own
    // data.
    void SetUp() override
    {
        PanelTest::SetUp();
        UseServer();
        Settings.SyncroSubdomain = QStringLiteral("acme");
        Settings.ScreenConnectServer = QStringLiteral("help.example.org");
    }
    // Takes the place of the empty answer from the base fixture. The panel asks for the fields
    // when it shows a computer, so this comes before Showing().
    void Fields(const QByteArray& fields)
    {
        Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/computers/1/custom-fields"),
                  FixtureAnswer::Json(200, "{\"fields\":" + fields + "}"));
    }
    // Relies on the direct children of "Actions" standing in the order of the rb constants, which
    // the first test checks. An index past the end gives null.
    static QWidget* Control(TDetailPanel* panel, int button)
    {
        const QList<QWidget*> controls =
            panel->findChild<QWidget*>(QStringLiteral("Actions"))->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        return controls.value(button);
    }
    // isHidden() tells whether the control itself was hidden, whatever the state of its parents.
    // The names come out in button order, so the expected strings must keep that order.
    static QString Shown(TDetailPanel* panel)
    {
        QStringList shown;
        for (int i = 0; i < RemoteButtonCount; ++i)
            if (!Control(panel, i)->isHidden())
                shown.append(QString::fromLatin1(kCaptions[i]));
        return shown.join(QLatin1String(", "));
    }
    // Some controls may be labels, which have no click(); they get a mouse click in their middle.
    static void Click(TDetailPanel* panel, int button)
    {
        QWidget* control = Control(panel, button);
        if (auto* push = qobject_cast<QPushButton*>(control))
            push->click();
        else
            pelidor::test::ClickMiddle(control);
    }
};

}  // namespace

// Needs no computer: the controls exist from the start and are just shown or hidden later. The
// other tests reach them by index, so a wrong order here would make their results meaningless.
TEST_F(RemoteButtonsTest, ControlsAreBuiltInTheOrderOfTheButtons)
{
    TDetailPanel* panel = NewPanel();
    for (int i = 0; i < RemoteButtonCount; ++i) {
        QWidget* control = Control(panel, i);
        // A control that is not a push button is read as a QLabel without a check, so a third kind
        // of widget in the row would need a case of its own.
        const QString caption = qobject_cast<QPushButton*>(control) ? static_cast<QPushButton*>(control)->text()
                                                                    : static_cast<QLabel*>(control)->text();
        EXPECT_EQ(caption, QString::fromLatin1(kCaptions[i]));
    }
}

// A setting or field value of blanks counts as empty, and field names match in any case with
// blanks around them. A session in the record has to be hexadecimal with dashes, while a key from
// the custom field is taken as it is. A Splashtop id of 7 characters is refused and one of 8
// accepted; "0a1b2c3g" is long enough but has a g, so the fallback field is used.
TEST_F(RemoteButtonsTest, EachRecordFieldAndSettingShowsItsButtons)
{
    // One Fields text uses the raw-string delimiter j because its JSON contains a closing bracket
    // followed by a quote, which would end a plain raw string too early.
    const struct {
        const char* Name;
        const char* Record;
        const char* Fields;
        const char* Subdomain;
        const char* Shown;
    } cases[] = {
        {"RMM id without a subdomain", R"({"id":1,"syncro_id":5501,"name":"A"})", "{}", "  ", "Syncro remote..."},
        {"RMM id with a subdomain", R"({"id":1,"syncro_id":5501,"name":"A"})", "{}", "acme",
         "Open in Syncro, Syncro remote..."},
        {"upper-case hexadecimal session", R"({"id":1,"name":"A","screenconnect_session":"AB12-CD34"})", "{}", "acme",
         "ScreenConnect, Join with options..."},
        {"session that is not hexadecimal", R"({"id":1,"name":"A","screenconnect_session":"ab12-cg34"})", "{}", "acme",
         ""},
        {"custom-field key, taken as it is", R"({"id":1,"name":"A","screenconnect_session":"not hex"})",
         R"({" screenconnect guid ":"Session Key 7"})", "acme", "ScreenConnect, Join with options..."},
        {"Splashtop link", R"({"id":1,"name":"A"})",
         R"({"Splashtop UUID":"st-business://com.splashtop.business?uuid=0A1B2C3D-4E5F&sessiontype=remote"})", "acme",
         "Splashtop"},
        {"Splashtop of 7 characters", R"({"id":1,"name":"A"})", R"({"Splashtop UUID":"0a1b2c3"})", "acme", ""},
        {"Splashtop with a g, then the fallback field", R"({"id":1,"name":"A"})",
         R"j({"Splashtop UUID":"0a1b2c3g","Splashtop UUID (Syncro link)":"ABCDEF12"})j", "acme", "Splashtop"},
        {"RustDesk names in any case with blanks", R"({"id":1,"name":"A"})",
         R"({"  rustdesk CONNECT ":"rustdesk://123456"," RustDesk id":" 123 456 ","RUSTDESK PASSWORD":"pw","x":"y"})",
         "acme", "RustDesk, Copy RustDesk ID, Copy password"},
        {"empty field values", R"({"id":1,"name":"A"})", R"({"RustDesk ID":"   ","RustDesk Password":""})", "acme", ""},
    };
    for (const auto& c : cases) {
        // Settings, record and fields are in place before the new panel loads, so each row is
        // shown from its own data.
        Settings.SyncroSubdomain = QString::fromLatin1(c.Subdomain);
        Replace(c.Record);
        Fields(c.Fields);
        Panels.clear();
        TDetailPanel* panel = Showing(1);
        EXPECT_EQ(Shown(panel), QString::fromLatin1(c.Shown)) << c.Name;
        // A row without a visible button must take up no height, so no empty strip is left in the
        // panel.
        EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("Actions"))->height() > 0, c.Shown[0] != 0) << c.Name;
    }
}

// The panel keeps the values it has loaded, so a changed setting needs just SettingsChanged() to
// hide buttons and to bring them back.
TEST_F(RemoteButtonsTest, SettingsChangesApplyWithoutANewLoad)
{
    Replace(R"({"id":1,"syncro_id":5501,"name":"A","screenconnect_session":"ab12"})");
    TDetailPanel* panel = Showing(1);
    EXPECT_EQ(Shown(panel), QStringLiteral("Open in Syncro, Syncro remote..., ScreenConnect, Join with options..."));
    // Taken once the panel has settled, so a later difference can come only from the settings
    // change.
    const int requests = Server.RequestCount();
    Settings.ScreenConnectServer = QStringLiteral(" ");
    Settings.SyncroSubdomain.clear();
    panel->SettingsChanged();
    EXPECT_EQ(Shown(panel), QStringLiteral("Syncro remote..."));
    EXPECT_EQ(Server.RequestCount(), requests);
    Settings.ScreenConnectServer = QStringLiteral("help.example.org");
    panel->SettingsChanged();
    EXPECT_EQ(Shown(panel), QStringLiteral("Syncro remote..., ScreenConnect, Join with options..."));
}

// An ending of /Join, in any case and with blanks around the template, becomes /JoinWithOptions.
// If /Join is missing, stands in the middle or has a slash behind it, the fixed template is used.
TEST_F(RemoteButtonsTest, JoinTemplateComesFromAJoinLinkOrTheFixedOne)
{
    EXPECT_EQ(JoinTemplate(QStringLiteral(" [server]/Host#Access///[value]/Join ")),
              QStringLiteral("[server]/Host#Access///[value]/JoinWithOptions"));
    EXPECT_EQ(JoinTemplate(QStringLiteral("https://sc.example.org/App#S=[value]/JOIN")),
              QStringLiteral("https://sc.example.org/App#S=[value]/JoinWithOptions"));
    for (const char* other : {"[server]/Host#Access///[value]", "[server]/Join/x", "", "/join/"})
        EXPECT_EQ(JoinTemplate(QString::fromLatin1(other)),
                  QStringLiteral("[server]/Host#Access///[value]/JoinWithOptions"))
            << other;
}

// RemoteStepFor only describes what a click should do, so links can be checked without opening
// anything. The key keeps its case: AB12-cd34 goes into the link as written.
TEST_F(RemoteButtonsTest, EachClickBuildsItsLink)
{
    TRemoteInput input;
    input.SyncroId = QStringLiteral("5501");
    input.ScreenConnectKey = QStringLiteral("AB12-cd34");
    input.SplashtopUuid = QStringLiteral("0A1B2C3D");
    input.RustDeskConnect = QStringLiteral("rustdesk://123456");
    input.RustDeskId = QStringLiteral("123 456");
    input.RustDeskPassword = QStringLiteral("pw");
    const struct {
        int Button;
        TRemoteStep::TKind Kind;
        const char* Link;
        const char* Description;
    } cases[] = {
        {rbSyncro, TRemoteStep::rsOpen, "https://acme.syncromsp.com/customer_assets/5501", "the Syncro page"},
        {rbSyncroRemote, TRemoteStep::rsOpenSyncroPage, "https://acme.syncromsp.com/customer_assets/5501", ""},
        {rbScreenConnect, TRemoteStep::rsOpen, "https://help.example.org/Host#Access///AB12-cd34/Join", "ScreenConnect"},
        {rbScreenConnectOptions, TRemoteStep::rsOpen, "https://help.example.org/Host#Access///AB12-cd34/JoinWithOptions",
         "ScreenConnect Join with options"},
        {rbSplashtop, TRemoteStep::rsOpen, "st-business://com.splashtop.business?uuid=0A1B2C3D", "Splashtop"},
        {rbRustDesk, TRemoteStep::rsOpenRustDesk, "rustdesk://123456", "RustDesk"},
    };
    for (const auto& c : cases) {
        const TRemoteStep step = RemoteStepFor(c.Button, input, &Settings);
        EXPECT_EQ(step.Kind, c.Kind) << c.Button;
        EXPECT_EQ(step.Link, QString::fromLatin1(c.Link)) << c.Button;
        EXPECT_EQ(step.Description, QString::fromLatin1(c.Description)) << c.Button;
    }
    // Another ScreenConnect template: its own link, and the fixed join template.
    Settings.LinkScreenConnect = QStringLiteral("[server]/Host#Session/[value]");
    // "[server]/Host#Session/[value]" does not end in /Join, so no options link can be made from
    // it, whereas the plain button below follows the new template.
    EXPECT_EQ(RemoteStepFor(rbScreenConnectOptions, input, &Settings).Link,
              QStringLiteral("https://help.example.org/Host#Access///AB12-cd34/JoinWithOptions"));
    EXPECT_EQ(RemoteStepFor(rbScreenConnect, input, &Settings).Link,
              QStringLiteral("https://help.example.org/Host#Session/AB12-cd34"));

    // A copy step carries its value in Text, with the blanks inside the id kept.
    const TRemoteStep copyId = RemoteStepFor(rbCopyRustDeskId, input, &Settings);
    EXPECT_EQ(copyId.Kind, TRemoteStep::rsCopy);
    EXPECT_EQ(copyId.Text, QStringLiteral("123 456"));
    EXPECT_EQ(RemoteStepFor(rbCopyRustDeskPassword, input, &Settings).Text, QStringLiteral("pw"));
    // The panel hides this button when there is no UUID, yet the step still answers with an error
    // and a ready status, not with a link that lacks its id.
    input.SplashtopUuid.clear();
    const TRemoteStep noUuid = RemoteStepFor(rbSplashtop, input, &Settings);
    EXPECT_EQ(noUuid.Kind, TRemoteStep::rsError);
    EXPECT_EQ(noUuid.Status, QStringLiteral("This computer has no usable Splashtop UUID"));
}

// Follows clicks from the loaded panel to the desktop, the clipboard and the status line.
TEST_F(RemoteButtonsTest, ClicksOpenCopyAndReport)
{
    // Made before the first click, so that no link gets past it.
    UrlCatcher catcher;
    Replace(R"({"id":1,"syncro_id":5501,"name":"ACME-FRONT-01","screenconnect_session":"ab12"})");
    Fields(R"({"RustDesk Connect":"rustdesk://123456","RustDesk ID":"123 456","RustDesk Password":"q7w3"})");
    TDetailPanel* panel = Showing(1);

    Click(panel, rbSyncro);
    EXPECT_EQ(LastStatus(), std::make_pair(QStringLiteral("Opening the Syncro page for ACME-FRONT-01..."), false));
    Click(panel, rbSyncroRemote);
    EXPECT_EQ(LastStatus(), std::make_pair(QStringLiteral("Opened the Syncro page of ACME-FRONT-01. Press Remote Access "
                                                          "there to connect."),
                                           false));
    Click(panel, rbScreenConnectOptions);
    EXPECT_EQ(LastStatus(),
              std::make_pair(QStringLiteral("Opening ScreenConnect Join with options for ACME-FRONT-01..."), false));
    Click(panel, rbRustDesk);
    EXPECT_EQ(LastStatus(), std::make_pair(QStringLiteral("Opening RustDesk for ACME-FRONT-01..."), false));
    // Compares number and order too: both Syncro buttons open the same page and differ in what
    // they tell the user.
    EXPECT_EQ(catcher.Urls, (QStringList{QStringLiteral("https://acme.syncromsp.com/customer_assets/5501"),
                                         QStringLiteral("https://acme.syncromsp.com/customer_assets/5501"),
                                         QStringLiteral("https://help.example.org/Host#Access///ab12/JoinWithOptions"),
                                         QStringLiteral("rustdesk://123456")}));
    // RustDesk addresses are opened for their own button only, and as they are written.
    EXPECT_FALSE(OpenUrl(QStringLiteral("rustdesk://123456")));

    Click(panel, rbCopyRustDeskId);
    EXPECT_EQ(ClipboardText(), QStringLiteral("123 456"));
    EXPECT_EQ(LastStatus(), std::make_pair(QStringLiteral("RustDesk ID copied"), false));
    Click(panel, rbCopyRustDeskPassword);
    EXPECT_EQ(ClipboardText(), QStringLiteral("q7w3"));
    EXPECT_EQ(LastStatus(), std::make_pair(QStringLiteral("RustDesk password copied to the clipboard"), false));
    // The password may go to the clipboard, but neither it nor a status text containing it may end
    // up in the log.
    EXPECT_FALSE(Log().contains("q7w3"));
}

// The value comes from a custom field and could name a web page, a file, a script or a program. A
// click must then give the usual error and open nothing.
TEST_F(RemoteButtonsTest, ARustDeskFieldOfAnotherKindNeverReachesTheDesktop)
{
    UrlCatcher catcher;
    Replace(R"({"id":1,"syncro_id":5501,"name":"A"})");
    const char* const refused[] = {"https://rustdesk.example.org/get", "file:///etc/passwd", "javascript:alert(1)",
                                   "123456", "/usr/bin/xterm"};
    for (const char* value : refused) {
        // Pasted into the JSON without escaping, so a value added to the list must have no quotes
        // or backslashes.
        Fields(QByteArray(R"({"RustDesk Connect":")") + value + "\"}");
        Panels.clear();
        TDetailPanel* panel = Showing(1);
        // The button shows for any value that is not empty; the kind of address is judged at the
        // click, which is why the click has to be tested.
        ASSERT_FALSE(Control(panel, rbRustDesk)->isHidden()) << value;
        Click(panel, rbRustDesk);
        EXPECT_EQ(LastStatus(),
                  std::make_pair(QStringLiteral("Could not open RustDesk. Is the program installed on this computer?"), true))
            << value;
    }
    // Covers the whole loop, for the desktop schemes as well as the RustDesk opener.
    EXPECT_TRUE(catcher.Urls.isEmpty()) << catcher.Urls.join(u' ').toStdString();

    // A template the desktop refuses gives the error with the description.
    Settings.LinkSyncroAsset = QStringLiteral("smb://[subdomain]/[asset_id]");
    // The panel left from the last round. It reads the link template from Settings at the click,
    // so the change above needs no SettingsChanged().
    TDetailPanel* panel = Panels.back().get();
    Click(panel, rbSyncro);
    EXPECT_EQ(LastStatus(),
              std::make_pair(QStringLiteral("Could not open the Syncro page. Is the program installed on this computer?"), true));
    // This button has its own failure text, which names the computer and does not ask about an
    // installed program.
    Click(panel, rbSyncroRemote);
    EXPECT_EQ(LastStatus(), std::make_pair(QStringLiteral("Could not open the Syncro page of A."), true));
}

#include "RemoteButtonsTest.moc"
