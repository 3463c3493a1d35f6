// The whole window in every look and at the smallest size: no caption cut, no wrapped
// text cut, no buttons over one another, and the Computers page's first texts.

#include "app/MainForm.h"
#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "look/Palette.h"
#include "sources/LocalBackend.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/detail/DetailPanel.h"
#include "workbench/Workbench.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>

using namespace pelidor;
using pelidor::test::EnvTest;
using pelidor::test::WaitUntil;

namespace {

struct TLookCase {
    const char* Theme;
    const char* Flags;  // more [View] lines
};

const TLookCase kLooks[] = {
    {"classic", ""},          {"graphite", ""}, {"contrast", ""}, {"light", "Fluent=1\n"},
    {"paper", "Glossy=1\n"}, {"solarized", ""}, {"system", ""},
};

class WindowFitTest : public EnvTest {
protected:
    void SetUp() override
    {
        Reset();
        InstallLocalBackend();
        InstallWorkbench();
        pelidor::testing::SetSystemDarkReader([] { return false; });  // "system" is Clean Light
    }
    void TearDown() override
    {
        Form.reset();
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        Reset();
        pelidor::testing::ResetLook();
        pelidor::testing::SetSystemDarkReader({});
    }
    static void Reset() { pelidor::test::ResetWindowState(); }

    // A main window in the look, on the sample data or on none.
    TMainForm& Open(const TLookCase& look, bool sample)
    {
        Form.reset();
        Reset();
        InstallLocalBackend();
        InstallWorkbench();
        QDir().mkpath(Env.ConfigFolder());
        pelidor::test::WriteFileBytes(Env.ConfigFolder() + QStringLiteral("/settings.ini"),
                                      QByteArray("[View]\nTheme=") + look.Theme + "\n" + look.Flags +
                                          (sample ? "[Server]\nMode=standalone\nStandaloneData=demo\n" : ""));
        pelidor::testing::ResetLook();
        ApplyStartupLook();
        Form = std::make_unique<TMainForm>();
        if (sample) {
            EXPECT_TRUE(WaitUntil([] { return ComputerStore().HasData(); }));
        }
        pelidor::test::SettleWindows();
        return *Form;
    }
    static TComputersPage& Computers(TMainForm& form) { return *WorkbenchOf(form).Computers; }

    // Every shown caption and wrapped text of the window that its control cuts.
    static QStringList CutTexts(QWidget* window)
    {
        QStringList cut;
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || button->text().isEmpty() ||
                !(qobject_cast<QPushButton*>(button) || qobject_cast<QCheckBox*>(button)))
                continue;
            QStyleOptionButton option;
            option.initFrom(button);
            const QStyle::SubElement element =
                qobject_cast<QCheckBox*>(button) ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents;
            const int room = button->style()->subElementRect(element, &option, button).width();
            if (room < button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width())
                cut << QStringLiteral("button ") + button->text();
        }
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->isVisible() && label->wordWrap() && !label->text().isEmpty() &&
                label->height() < label->heightForWidth(label->width()))
                cut << QStringLiteral("text ") + label->text();
        // Buttons of one row that lie over one another cut each other's caption.
        const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
        for (QAbstractButton* one : buttons)
            for (QAbstractButton* other : buttons)
                if (one < other && one->isVisible() && other->isVisible() && one->parentWidget() == other->parentWidget() &&
                    one->geometry().intersects(other->geometry()))
                    cut << QStringLiteral("overlap ") + one->text() + QStringLiteral(" / ") + other->text();
        return cut;
    }

    std::unique_ptr<TMainForm> Form;
};

TEST_F(WindowFitTest, NoTextIsCutInAnyLookAtEitherSize)
{
    for (const TLookCase& look : kLooks) {
        TMainForm& form = Open(look, true);
        form.show();
        TComputersPage& page = Computers(form);
        const JsonValue* list = ComputerStore().Computers();
        ASSERT_TRUE(list && list->Count() > 0);
        const int id = JInt(list->At(0), u"id");  // the list may be read again below
        for (const QSize size : {QSize(1200, 760), QSize(800, 600)}) {
            form.resize(size);
            for (int index : {int(piToday), int(piComputers)}) {
                form.ShowPage(index);
                page.Detail()->ShowComputer(id);
                form.RefreshButtonIcons();  // the window's pass that fits the buttons
                WaitUntil([] { return false; }, 30);  // laid out again
                EXPECT_TRUE(CutTexts(&form).isEmpty())
                    << CutTexts(&form).join(QStringLiteral(" | ")).toStdString() << " in " << look.Theme << " " << look.Flags << " " << size.width() << "x" << size.height() << " page "
                    << index;
            }
        }
    }
}

TEST_F(WindowFitTest, TheCoverAndItsExplanationFitTheSmallestWindow)
{
    TMainForm& form = Open(kLooks[0], false);
    form.resize(800, 600);
    form.show();
    form.ShowPage(piComputers);
    pelidor::test::SettleWindows();
    QWidget* cover = form.ConnectCovers().value(1);
    ASSERT_TRUE(cover && cover->isVisible());
    EXPECT_EQ(cover->size(), form.Tabs()->widget(piComputers)->size());
    QLabel* text = cover->findChild<QLabel*>(QStringLiteral("CoverText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->mapTo(cover, text->rect().topRight()).x(), cover->width() - 24 - 200 - 1);  // its right margin
    EXPECT_TRUE(CutTexts(&form).isEmpty()) << CutTexts(&form).join(QStringLiteral(" | ")).toStdString();
}

TEST_F(WindowFitTest, TheComputersCountLineSaysSoFromTheFirstShowingWithoutAList)
{
    TMainForm& form = Open(kLooks[0], false);
    EXPECT_FALSE(ComputerStore().HasData());
    QLabel* count = Computers(form).findChild<QLabel*>(QStringLiteral("CountLine"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), QLatin1String("No computers yet. Run a sync from the Today page."));
}

}  // namespace
