#include "app/LookPass.h"

#include "app/MainForm.h"
#include "look/IconGlyphs.h"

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

int RunLookPass(TMainForm& form)
{
    int writes = AddButtonIcons(&form);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != &form && window->isVisible())
            writes += AddButtonIcons(window);
    return writes;
}

void InstallLookPass()
{
    MainFormParts().RefreshButtonIcons = [](TMainForm& form) { RunLookPass(form); };
}

}  // namespace pelidor
