// Which windows the program shows: while the main window starts, builds its pages, shows each
// of them, opens and closes pop-outs, zooms and changes its look, the only windows on screen
// are the ones asked for (the main window, the pop-outs asked for, menus, tool tips,
// dialogs), each pop-out shows its own page from its first picture, and a part of a window
// shown on its own gets a line in the log.

#include "app/shell/UnaskedWindows.h"

#include "app/EmbeddedPages.h"
#include "app/ErrorReports.h"
#include "app/LookPass.h"
#include "app/MainForm.h"
#include "app/MainFormParts.h"
#include "app/PopOutWindow.h"
#include "app/settings/SettingsAppearance.h"
#include "app/settings/SettingsPage.h"
#include "app/shell/WindowReports.h"
#include "apps/page/AppsInstall.h"
#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "documents/page/DocsPageInstall.h"
#include "look/Palette.h"
#include "look/Zoom.h"
#include "sources/LocalBackend.h"
#include "support/OneMonitor.h"
#include "support/TestEnv.h"
#include "support/WindowStandIns.h"
#include "support/WindowState.h"
#include "workbench/Workbench.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace pelidor;
using pelidor::test::WaitUntil;

namespace {

// One widget shown as a window: what it was and, for a main or pop-out window, the page it
// showed at that moment.
struct TShownWindow {
    const QWidget* Widget = nullptr;  // compared only: it may be gone
    QString Kind;
    QString Name;
    QRect Place;
    QString Page;
    bool SystemKind = false;  // a menu or other popup, a tool tip, a dialog
};

// A window the program may show by its kind: a menu or other popup, a tool tip, a dialog.
bool SystemKind(const QWidget* widget)
{
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Popup || type == Qt::ToolTip || qobject_cast<const QMenu*>(widget) ||
           qobject_cast<const QDialog*>(widget);
}

// Notes every widget that is shown as a window of its own.
class TWindowSpy final : public QObject {
public:
    TWindowSpy() { qApp->installEventFilter(this); }
    ~TWindowSpy() override { qApp->removeEventFilter(this); }
    QList<TShownWindow> Shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow())
            return false;
        TShownWindow shown{widget, WidgetClassName(widget), widget->objectName(), widget->geometry(), {}, SystemKind(widget)};
        if (auto* form = dynamic_cast<TMainForm*>(widget); form && form->Tabs())
            shown.Page = PageTitle(form->Tabs()->currentIndex());
        Shown << shown;
        return false;
    }
};

struct TStartCase {
    const char* Name;
    int StartPage;
    bool Sample;  // with computer data (else the cover lies over the computer pages)
    const char* Look;  // more [View] lines
};

const TStartCase kStarts[] = {
    {"Today first, classic", piToday, true, "Theme=classic\n"},
    {"Computers first, Today built later, glossy", piComputers, true, "Theme=paper\nGlossy=1\n"},
    {"Today under the cover, Windows 11", piToday, false, "Theme=light\nFluent=1\n"},
    {"Documents first, Today built later", piDocuments, true, "Theme=graphite\n"},
};

class TopLevelWindowsTest : public pelidor::test::EnvTest {
protected:
    void SetUp() override
    {
        pelidor::testing::SetSystemDarkReader([] { return false; });
        pelidor::testing::SetErrorBoxHook([this](const QString& text) { ErrorBoxes << text; });
    }
    void TearDown() override
    {
        CloseAllPopOuts();
        Form.reset();
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        SetWindowSystem(nullptr);
        pelidor::test::ResetWindowState();
        SettingsParts() = {};
        ResetZoom();
        pelidor::testing::ResetLook();
        pelidor::testing::SetSystemDarkReader({});
        pelidor::testing::SetErrorBoxHook({});
    }

    // The program's start: its parts as the program installs them, the settings of the case,
    // the look applied, the window made and shown, and every page built after the first picture.
    TMainForm& Start(const TStartCase& start)
    {
        CloseAllPopOuts();
        Form.reset();
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        pelidor::test::ResetWindowState();
        InstallLocalBackend();
        InstallWorkbench();
        InstallSettingsPage();
        SettingsParts() = {true, true};
        InstallEmbeddedPages();
        InstallDocuments();
        InstallApps();
        InstallLookPass();
        InstallPopOuts();
        MainFormParts().FinishAfterFirstPicture = true;
        SetWindowSystem(std::make_shared<pelidor::test::OneMonitor>());
        QDir().mkpath(Env.ConfigFolder());
        pelidor::test::WriteFileBytes(
            Env.ConfigFolder() + QStringLiteral("/settings.ini"),
            QStringLiteral("[Window]\nStartPage=%1\nStartFollowLast=0\n[View]\n%2%3")
                .arg(start.StartPage)
                .arg(QLatin1String(start.Look))
                .arg(start.Sample ? QStringLiteral("[Server]\nMode=standalone\nStandaloneData=demo\n") : QString())
                .toUtf8());
        QFile::remove(LogFile());
        pelidor::testing::ResetLook();
        ApplyStartupLook();
        Form = std::make_unique<TMainForm>();
        Form->show();
        EXPECT_TRUE(WaitUntil([this] { return Form->StartFinished() && AllPagesBuilt(*Form); }, 10000));
        if (start.Sample) {
            EXPECT_TRUE(WaitUntil([] { return ComputerStore().HasData(); }));
        }
        pelidor::test::SettleWindows();
        return *Form;
    }

    // What a step queued (layouts, paints, queued calls) is done.
    static void Pass() { WaitUntil([] { return false; }, 30); }
    static bool AllPagesBuilt(TMainForm& form)
    {
        for (int page = 0; page < piPageCount; ++page)
            if (form.PageWaits(page) || form.PageHasRest(page))
                return false;
        return true;
    }
    QString LogFile() const { return Env.ConfigFolder() + QStringLiteral("/pelidor.log"); }
    QString Log() const { return QString::fromUtf8(pelidor::test::ReadFileBytes(LogFile())); }

    // Opens the page in a pop-out from the main window and closes it again.
    void PopOutAndClose(TMainForm& form, int page)
    {
        form.ShowPage(page);
        QApplication::processEvents();
        const int before = int(PopOutWindows().size());
        DoPopOut(form);
        if (int(PopOutWindows().size()) != before + 1)
            return;
        QPointer<TMainForm> popOut = dynamic_cast<TMainForm*>(PopOutWindows().last().data());
        Asked << popOut.data();
        Pass();
        if (popOut)
            popOut->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        EXPECT_TRUE(popOut.isNull()) << "the closed pop-out is still there";
    }

    // What the spy saw that nobody asked for, one line each.
    QStringList Unasked(const TWindowSpy& spy) const
    {
        QStringList faults;
        for (const TShownWindow& shown : spy.Shown) {
            if (shown.Widget == Form.get() || Asked.contains(shown.Widget) || shown.SystemKind)
                continue;
            faults << QStringLiteral("%1 \"%2\" at %3,%4 size %5x%6%7")
                          .arg(shown.Kind, shown.Name)
                          .arg(shown.Place.x())
                          .arg(shown.Place.y())
                          .arg(shown.Place.width())
                          .arg(shown.Place.height())
                          .arg(shown.Page.isEmpty() ? QString() : QStringLiteral(" showing ") + shown.Page);
        }
        return faults;
    }

    std::unique_ptr<TMainForm> Form;
    QStringList ErrorBoxes;
    QList<const QWidget*> Asked;  // the pop-outs the test opened
};

}  // namespace

TEST_F(TopLevelWindowsTest, TheStartThePagesPopOutsZoomAndLookShowOnlyTheWindowsAskedFor)
{
    for (const TStartCase& start : kStarts) {
        SCOPED_TRACE(start.Name);
        Asked.clear();
        TWindowSpy spy;
        TMainForm& form = Start(start);
        ASSERT_EQ(form.Tabs()->count(), int(piPageCount));

        for (int page = 0; page < piPageCount; ++page) {
            form.ShowPage(page);
            Pass();
        }
        if (start.Sample) {
            PopOutAndClose(form, piComputers);
            PopOutAndClose(form, piDocuments);
            EXPECT_EQ(Asked.size(), 2) << "a pop-out did not open";
        }
        for (int percent : {150, 200, 70, 100}) {
            SetContentZoom(percent);
            Pass();
        }
        StepStatusZoom(1);
        Pass();
        // The look's choices on the Settings page, and the desktop's title bar on and off
        // (the window's frame changes at once).
        form.ShowPage(piSettings);
        if (TLookSection* look = LookSectionOf(form)) {
            look->ThemeCardClick(1);
            look->GlossBoxChange(true);
            look->FluentBoxChange(true);
        } else {
            ADD_FAILURE() << "no Appearance section";
        }
        QCheckBox* titleBar = nullptr;
        for (QCheckBox* box : form.findChildren<QCheckBox*>())
            if (box->text().startsWith(QLatin1String("Use the desktop's title bar")))
                titleBar = box;
        ASSERT_NE(titleBar, nullptr);
        titleBar->setChecked(!titleBar->isChecked());
        Pass();
        titleBar->setChecked(!titleBar->isChecked());
        Pass();
        form.ShowPage(piToday);
        Pass();

        const QStringList unasked = Unasked(spy);
        EXPECT_TRUE(unasked.isEmpty()) << unasked.join(QStringLiteral("\n")).toStdString();
        // A pop-out's first picture is its own page, never the first tab (Today).
        int popOutsShown = 0;
        for (const TShownWindow& shown : spy.Shown)
            if (shown.Kind == QLatin1String("TPopOutWindow")) {
                ++popOutsShown;
                EXPECT_NE(shown.Page, PageTitle(piToday));
            }
        EXPECT_EQ(popOutsShown > 0, start.Sample);
        EXPECT_FALSE(Log().contains(QLatin1String("which nothing asked for"))) << Log().toStdString();
        EXPECT_FALSE(Log().contains(QLatin1String("A second main window"))) << Log().toStdString();
        EXPECT_TRUE(ErrorBoxes.isEmpty()) << ErrorBoxes.join(QStringLiteral("\n")).toStdString();
    }
}

TEST_F(TopLevelWindowsTest, APartOfTheWindowShownOnItsOwnIsLogged)
{
    TMainForm& form = Start(kStarts[0]);
    QWidget* today = form.Tabs()->widget(piToday);
    ASSERT_NE(today, nullptr);
    ASSERT_EQ(today->objectName(), QStringLiteral("PageToday"));

    // The windows asked for leave no line.
    QMenu menu;
    menu.addAction(QStringLiteral("Open"));
    menu.popup(QPoint(10, 10));
    QDialog dialog;
    dialog.show();
    QApplication::processEvents();
    menu.close();
    dialog.close();
    EXPECT_FALSE(Log().contains(QLatin1String("which nothing asked for")));

    // A page taken out of its window and shown: one line naming it and where it was.
    today->setParent(nullptr);
    today->move(120, 70);
    today->show();
    QApplication::processEvents();
    const QString log = Log();
    EXPECT_TRUE(log.contains(QLatin1String("A widget was shown as a window of its own, which nothing asked for: QWidget "
                                           "\"PageToday\" at 120,70 size")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String(", taken out of ")) && log.contains(QLatin1String(" in Pages in Body in ZoomRoot")))
        << log.toStdString();
    // Made without a parent and shown before it is put in place: the same line, without a place.
    auto* loose = new QWidget;
    loose->setObjectName(QStringLiteral("LoosePart"));
    loose->show();
    QApplication::processEvents();
    EXPECT_TRUE(Log().contains(QLatin1String("which nothing asked for: QWidget \"LoosePart\" at ")));
    delete loose;
    EXPECT_FALSE(Log().contains(QLatin1String("A second main window")));
    // Back in its place, for the window's end.
    today->hide();
    form.Tabs()->insertTab(piToday, today, PageTitle(piToday));
    EXPECT_EQ(form.Tabs()->widget(piToday), today);
}

TEST_F(TopLevelWindowsTest, ASecondMainWindowIsLogged)
{
    pelidor::test::ResetWindowState();
    InstallLocalBackend();
    // Pages of a title each, enough for the windows' tabs.
    auto pages = std::make_shared<pelidor::test::TStandInPages>();
    for (int page = 0; page < piPageCount; ++page)
        pages->Builders[page] = [page](TMainForm& form) { form.AddPage(PageTitle(page)); };
    auto parts = std::make_shared<pelidor::test::TStandInParts>();
    Form = std::make_unique<TMainForm>(parts, pages);
    Form->show();
    QApplication::processEvents();
    EXPECT_FALSE(Log().contains(QLatin1String("A second main window")));

    TMainForm second(parts, pages);
    second.move(120, 70);
    second.show();
    QApplication::processEvents();
    EXPECT_TRUE(Log().contains(QLatin1String("A second main window was shown: TMainForm at 120,70 size ")))
        << Log().toStdString();
    EXPECT_TRUE(Log().contains(QLatin1String(", showing the Today page.")));
    second.hide();
}

TEST(UnaskedWindows, TheKindsTheProgramOpens)
{
    QWidget plain;
    QWidget child(&plain);
    QWidget popup(nullptr, Qt::Popup);
    QWidget tool(nullptr, Qt::Tool);
    QWidget tip(nullptr, Qt::ToolTip);
    QDialog dialog;
    QMenu menu;
    const struct {
        const char* Name;
        const QWidget* Widget;
        bool Asked;
    } cases[] = {
        {"a widget without a parent", &plain, false},
        {"a child", &child, true},
        {"a popup", &popup, true},
        {"a tool window", &tool, true},
        {"a tool tip", &tip, true},
        {"a dialog", &dialog, true},
        {"a menu", &menu, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAskedForWindow(*c.Widget), c.Asked) << c.Name;
    EXPECT_EQ(UnaskedWindowLine(plain, QString()),
              QStringLiteral("A widget was shown as a window of its own, which nothing asked for: QWidget \"\" at %1,%2 "
                             "size %3x%4.")
                  .arg(plain.x())
                  .arg(plain.y())
                  .arg(plain.width())
                  .arg(plain.height()));
}
