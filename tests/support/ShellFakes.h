#pragma once
// A tray icon and a hot-key grab that record what the shell asks of them, for the
// tests of the shell and of the main window's life in the tray.

#include "app/shell/WinShell.h"

#include <QPair>
#include <QStringList>

namespace pelidor::test {

class FakeTray final : public ITrayIcon {
public:
    bool Accepts = true;
    bool Shown = false;
    QString Tip;
    QList<QPair<QString, QString>> Notices;
    QList<TTrayMenuItem> Menu;
    std::function<void()> OnRemove;

    bool Available() const override { return Accepts; }
    bool Add(const QString& tip) override
    {
        Tip = tip;
        Shown = Accepts;
        return Accepts;
    }
    void Remove() override
    {
        Shown = false;
        if (OnRemove)
            OnRemove();
    }
    void ShowNotice(const QString& title, const QString& text) override { Notices.append({title, text}); }
    void SetMenu(const QList<TTrayMenuItem>& items) override { Menu = items; }
};

class FakeGrabber final : public IHotkeyGrabber {
public:
    TGrabResult Answer = TGrabResult::Grabbed;
    bool Holding = false;
    THotkey Held;
    int Releases = 0;
    std::function<void()> OnRelease;

    TGrabResult Grab(const THotkey& hotkey) override
    {
        if (Answer == TGrabResult::Grabbed) {
            Holding = true;
            Held = hotkey;
        }
        return Answer;
    }
    void Release() override
    {
        Holding = false;
        ++Releases;
        if (OnRelease)
            OnRelease();
    }
    // The grabbed key goes down.
    void Press()
    {
        if (Holding && OnPressed)
            OnPressed();
    }
};

}  // namespace pelidor::test
