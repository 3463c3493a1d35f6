#include "app/LookPass.h"

#include "app/MainForm.h"
#include "look/Gloss.h"
#include "look/IconGlyphs.h"
#include "look/Palette.h"
#include "look/Zoom.h"

#include <QApplication>

namespace pelidor {

char16_t PageIconGlyph(int page)
{
    switch (page) {
    case piToday:
        return 0xE80F;
    case piComputers:
        return 0xE7F4;
    case piAlerts:
        return 0xE7BA;
    case piApps:
        return 0xE71D;
    case piDocuments:
        return 0xE8A5;
    case piSettings:
        return 0xE713;
    case piCustomers:
        return 0xE716;
    default:
        return 0;
    }
}

namespace {

int PassOver(QWidget* window)
{
    int writes = AddButtonIcons(window);
    if (IsGlossLook())
        writes += GlossPlainButtons(window);
    else if (IsFluentLook())
        writes += GlossFluentButtons(window);
    return writes;
}

}  // namespace

int RunLookPass(TMainForm& form)
{
    int writes = PassOver(&form);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != &form && window->isVisible())
            writes += PassOver(window);
    return writes;
}

void InstallLookPass()
{
    MainFormParts().RefreshButtonIcons = [](TMainForm& form) { RunLookPass(form); };
    // A settled zoom gives the captions their margins at once, not at the next tick.
    static bool zoomHeard = false;
    if (zoomHeard)
        return;
    zoomHeard = true;
    QObject::connect(&ZoomBroadcaster(), &TZoomBroadcaster::ZoomChanged, &ZoomBroadcaster(), [](bool settled) {
        if (!settled)
            return;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                PassOver(window);
    });
}

}  // namespace pelidor
