/*
 * Checks how hot-key texts are read, how they turn into X11 values, and how the shell ties tray,
 * hot key and actions together. The shell is built on a fake tray and a fake grabber, and the
 * tests play the desktop by calling the callbacks found on those fakes. Both actions given to the
 * shell append a word to one shared list, so the list shows what ran and in which order. Looking
 * at it before and after the event loop has run tells a direct action from a queued one.
 */
#include "app/shell/WinShell.h"

#include "support/ShellFakes.h"
#include "core/Basics.h"
#include "support/TestEnv.h"

#include <QCoreApplication>

using namespace pelidor;
using namespace pelidor::test;

namespace {

THotkey Key(unsigned modifiers, int key)
{
    return {modifiers, key};
}

TEST(ParseHotkey, PartsModifiersAndKeys)
{
    // A hot key needs at least one modifier and one key, so "S" and "Ctrl+Alt" both fail. Function
    // keys count on from 112 for F1: F9 is 112 + 8 = 120 and F24 is 112 + 23 = 135, while F0 and
    // F25 are refused.
    struct Case {
        const char* Text;
        bool Understood;
        THotkey Hotkey;
    } cases[] = {
        {"Ctrl+Alt+S", true, Key(hkCtrl | hkAlt, 'S')},
        {"ctrl + alt + s", true, Key(hkCtrl | hkAlt, 'S')},
        {"Ctrl+Shift+F9", true, Key(hkCtrl | hkShift, 120)},
        {"Win+E", true, Key(hkWin, 'E')},
        {"Windows+Control+7", true, Key(hkWin | hkCtrl, '7')},
        {"Alt+F1", true, Key(hkAlt, 112)},
        {"Alt+F24", true, Key(hkAlt, 135)},
        {"Ctrl+A+B", true, Key(hkCtrl, 'B')},  // the last key counts
        {"Ctrl+F", true, Key(hkCtrl, 'F')},    // F alone is the letter
        {"S", false, {}},
        {"Ctrl+Alt", false, {}},
        {"Ctrl+F25", false, {}},
        {"Ctrl+F0", false, {}},
        {"Ctrl++", false, {}},
        {"Ctrl+Space", false, {}},
        {"Ctrl+Ä", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        // Starts from a value that no case expects. A refused text must therefore reset the hot
        // key to empty itself; leaving the caller's old value in place would fail the second
        // check.
        THotkey hotkey{99, 99};
        EXPECT_EQ(ParseHotkey(QString::fromUtf8(c.Text), hotkey), c.Understood) << c.Text;
        EXPECT_EQ(hotkey, c.Hotkey) << c.Text;
    }
}

TEST(ParseHotkey, PartsAreComparedWithAsciiCaseRules)
{
    // Upper-cased under Turkish rules, "shift" and "win" would carry a dotted capital I.
    LocaleScope turkish(QLocale(QLocale::Turkish, QLocale::Turkey));
    THotkey hotkey;
    EXPECT_TRUE(ParseHotkey(QStringLiteral("shift+win+i"), hotkey));
    EXPECT_EQ(hotkey, Key(hkShift | hkWin, 'I'));
}

TEST(ParseHotkey, TheX11FormGrabsTheKeyAlsoWithCapsAndNumLock)
{
    // Letters come in upper case but X11 names the key by its lower-case letter, so 0x53 becomes
    // 0x73. Digits keep their code.
    EXPECT_EQ(X11Keysym('S'), 0x73u);
    EXPECT_EQ(X11Keysym('7'), 0x37u);
    EXPECT_EQ(X11Keysym(112), 0xffbeu);  // F1
    // F24 lies 23 after F1 here too: 0xffbe + 23 = 0xffd5.
    EXPECT_EQ(X11Keysym(135), 0xffd5u);  // F24
    EXPECT_EQ(X11Keysym(32), 0u);
    // X11 compares the modifier state exactly, so a grab for Ctrl+Alt alone would stay silent
    // while a lock is on. Ctrl (4) and Alt (8) give 12; Caps Lock adds 2, Num Lock 16 and both 18,
    // hence 12, 14, 28 and 30.
    EXPECT_EQ(X11GrabMasks(hkCtrl | hkAlt), QList<uint16_t>({12, 14, 28, 30}));
    // Shift (1) and Win (64) give 65, with the same three lock additions.
    EXPECT_EQ(X11GrabMasks(hkShift | hkWin), QList<uint16_t>({65, 67, 81, 83}));
}

class WinShellTest : public EnvTest {
protected:
    void SetUp() override
    {
        auto tray = std::make_unique<FakeTray>();
        auto grabber = std::make_unique<FakeGrabber>();
        // The plain pointers are taken before the move, which empties the unique pointers. The
        // shell owns the fakes from then on, so Tray and Grabber are valid only as long as Shell
        // lives.
        Tray = tray.get();
        Grabber = grabber.get();
        Shell = std::make_unique<TWinShell>([this] { Actions << "show"; }, [this] { Actions << "exit"; }, std::move(tray),
                                            std::move(grabber), false);
    }
    // Runs what the shell has queued; without it a queued action stays out of Actions.
    void Settle() { QCoreApplication::processEvents(); }

    FakeTray* Tray = nullptr;
    FakeGrabber* Grabber = nullptr;
    std::unique_ptr<TWinShell> Shell;
    QStringList Actions;
};

TEST_F(WinShellTest, SetHotkeyGrabsUnderstoodTextsAndLetsGoFirst)
{
    EXPECT_EQ(Shell->SetHotkey(QStringLiteral("Ctrl+Alt+S")), QString());
    EXPECT_TRUE(Shell->HotkeyRegistered());
    EXPECT_EQ(Grabber->Held, Key(hkCtrl | hkAlt, 'S'));

    // A text that is not understood leaves no hot key, also when one was held before.
    EXPECT_EQ(Shell->SetHotkey(QStringLiteral("Ctrl+Space")),
              QStringLiteral("The hotkey \"Ctrl+Space\" is not understood. Use for example Ctrl+Alt+S or Ctrl+Shift+F9."));
    EXPECT_FALSE(Shell->HotkeyRegistered());
    EXPECT_FALSE(Grabber->Holding);

    Shell->SetHotkey(QStringLiteral("Ctrl+Alt+S"));
    // The fake refuses from here on. The held key is let go before the new one is tried, so after
    // a refusal neither the old nor the new one is active.
    Grabber->Answer = TGrabResult::InUse;
    EXPECT_EQ(Shell->SetHotkey(QStringLiteral("Ctrl+Shift+F9")),
              QStringLiteral("The hotkey Ctrl+Shift+F9 is already used by another program. Pick another one in Settings."));
    EXPECT_FALSE(Shell->HotkeyRegistered());
    EXPECT_FALSE(Grabber->Holding);

    Grabber->Answer = TGrabResult::Unavailable;
    EXPECT_TRUE(Shell->SetHotkey(QStringLiteral("Ctrl+Alt+S")).startsWith(QLatin1String("Global hotkeys are not available")));

    // An empty text only lets go, without a message.
    Grabber->Answer = TGrabResult::Grabbed;
    Shell->SetHotkey(QStringLiteral("Ctrl+Alt+S"));
    EXPECT_EQ(Shell->SetHotkey(QStringLiteral("  ")), QString());
    EXPECT_FALSE(Grabber->Holding);
    // Three held keys were let go: by Ctrl+Space, by the refused Ctrl+Shift+F9 and by the blank
    // text. Steps that found no key held add nothing to the count.
    EXPECT_EQ(Grabber->Releases, 3);
}

TEST_F(WinShellTest, TheHotKeyActsAtOnceAndEverythingElseIsQueued)
{
    Shell->SetHotkey(QStringLiteral("Ctrl+Alt+S"));
    Grabber->Press();
    EXPECT_EQ(Actions, QStringList{"show"});  // no hot-key action: the show action, directly
    Shell->OnHotkey = [this] { Actions << "hotkey"; };
    Grabber->Press();
    EXPECT_EQ(Actions, QStringList({"show", "hotkey"}));

    Actions.clear();
    Tray->OnClick(TTrayClick::Left);
    Tray->OnClick(TTrayClick::Double);
    Tray->OnClick(TTrayClick::Right);  // opens the menu, nothing else
    Tray->OnClick(TTrayClick::Other);
    Tray->OnCommand(tcCloseWindows);   // no close-all action: ignored
    Tray->OnCommand(tcExit);
    Shell->ShowWindowRequested();
    // The tray's callbacks have returned and nothing has run yet, so an action such as exit does
    // not run inside the tray's own call.
    EXPECT_TRUE(Actions.isEmpty());
    Settle();
    // Left click, double click, exit command and show request leave one entry each, in the order
    // they came in. The right click, the other click and the close command without an action leave
    // none.
    EXPECT_EQ(Actions, QStringList({"show", "show", "exit", "show"}));
}

TEST_F(WinShellTest, TheQuitRequestIsLoggedAndQueued)
{
    const QString log = Env.Path(QStringLiteral("pelidor.log"));
    SetLogPath(log);
    Shell->QuitRequested();
    EXPECT_TRUE(Actions.isEmpty());
    Settle();
    EXPECT_EQ(Actions, QStringList{"exit"});
    EXPECT_TRUE(QString::fromUtf8(ReadFileBytes(log)).contains(QLatin1String("Asked to quit by an install, update or uninstall.")));
    // The log path was set by this test and not by the fixture, so the test takes it back itself.
    SetLogPath(QString());
}

TEST_F(WinShellTest, TheMenuShowsCloseAllOnlyWhileItIsSet)
{
    // Writes the menu as plain texts: a star marks a bold item and an empty caption stands between
    // the groups, so one comparison covers order, captions and weight.
    auto captions = [this] {
        QStringList list;
        for (const TTrayMenuItem& item : Tray->Menu)
            list << (item.Bold ? QStringLiteral("*") : QString()) + item.Caption;
        return list;
    };
    EXPECT_EQ(captions(), QStringList({"*Show Pelidorion", "", "Exit"}));
    Shell->SetCloseWindowsAction([this] { Actions << "close all"; });
    EXPECT_EQ(captions(), QStringList({"*Show Pelidorion", "Close all computer windows", "", "Exit"}));
    Tray->OnCommand(tcCloseWindows);
    Settle();
    EXPECT_EQ(Actions, QStringList{"close all"});
    // An empty function counts as no action and takes the item out again, back to show, divider
    // and exit.
    Shell->SetCloseWindowsAction({});
    EXPECT_EQ(captions().size(), 3);
}

TEST_F(WinShellTest, NoticesAreCutAndNeedTheIcon)
{
    Shell->Notify(QStringLiteral("Title"), QStringLiteral("Text"));
    EXPECT_TRUE(Tray->Notices.isEmpty());  // no icon yet
    Shell->ShowTrayIcon();
    ASSERT_TRUE(Shell->TrayAdded());
    EXPECT_EQ(Tray->Tip, QStringLiteral("Pelidorion"));
    // Both texts are over their limits: 70 characters are cut to 63 and 300 to 255.
    Shell->Notify(QString(70, QLatin1Char('t')), QString(300, QLatin1Char('x')));
    ASSERT_EQ(Tray->Notices.size(), 1);
    EXPECT_EQ(Tray->Notices[0].first.size(), 63);
    EXPECT_EQ(Tray->Notices[0].second.size(), 255);

    // A desktop without a tray takes no icon, and the shell says so.
    Tray->Accepts = false;
    // Asking again while an icon is there goes to the tray once more, and its refusal replaces the
    // earlier success.
    Shell->ShowTrayIcon();
    EXPECT_FALSE(Shell->TrayAdded());
}

TEST_F(WinShellTest, DestructionLetsGoOfTheHotKeyAndRemovesTheIcon)
{
    bool removed = false, released = false;
    // The order is checked inside the callback: when the icon goes, the hot key must already be
    // free.
    Tray->OnRemove = [&] { removed = true; EXPECT_TRUE(released); };
    Grabber->OnRelease = [&] { released = true; };
    Shell->ShowTrayIcon();
    Shell->SetHotkey(QStringLiteral("Ctrl+Alt+S"));
    // Both fakes may be gone after this, so the checks below read the local flags and not Tray or
    // Grabber.
    Shell.reset();
    EXPECT_TRUE(released);
    EXPECT_TRUE(removed);
}

}  // namespace
