/*
 * Decorates buttons with icons and the current look's finish, across whole windows or just the
 * buttons now showing. RunLookPass chooses the roots and PassOver treats each one, adding up the
 * writes its helpers report. Once installed, a settled zoom repeats the pass over the visible
 * top-level windows.
 */
#include "app/LookPass.h"

#include "app/MainForm.h"
#include "app/MainFormParts.h"
#include "look/Gloss.h"
#include "look/IconGlyphs.h"
#include "look/Palette.h"
#include "look/Zoom.h"

#include <QAbstractButton>
#include <QApplication>

#include <functional>

namespace pelidor {

// 0 means the index has no glyph, so callers must test for it before drawing.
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
    // Icons are added under any look; the finish is either gloss or fluent, and gloss is tested
    // first.
    int writes = AddButtonIcons(window);
    if (IsGlossLook())
        writes += GlossPlainButtons(window);
    else if (IsFluentLook())
        writes += GlossFluentButtons(window);
    return writes;
}

}  // namespace

QList<QAbstractButton*> ShownButtons(QWidget* window)
{
    QList<QAbstractButton*> buttons;
    const std::function<void(QWidget*)> visit = [&](QWidget* widget) {
        for (QObject* child : widget->children()) {
            if (!child->isWidgetType())
                continue;
            auto* control = static_cast<QWidget*>(child);
            // Skipping a hidden widget drops its whole subtree, so buttons on a hidden panel are
            // left out. Child dialogs are windows of their own and are not entered.
            if (control->isHidden() || control->isWindow())
                continue;
            // A button ends the descent: widgets nested inside it are not listed.
            if (auto* button = qobject_cast<QAbstractButton*>(control))
                buttons << button;
            else
                visit(control);
        }
    };
    if (window)
        visit(window);
    return buttons;
}

int RunLookPass(TMainForm& form, bool shownOnly)
{
    if (shownOnly) {
        int writes = 0;
        // The list is complete before the first button is changed, so the pass cannot disturb the
        // walk over the children.
        for (QAbstractButton* button : ShownButtons(&form))
            writes += PassOver(button);
        return writes;
    }
    int writes = PassOver(&form);
    // The form is treated even while not visible; other windows must be visible, and the form is
    // excluded here so it is not passed twice.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != &form && window->isVisible())
            writes += PassOver(window);
    return writes;
}

void InstallLookPass()
{
    MainFormParts().LookPass = true;
    // A settled zoom gives the captions their margins at once, not at the next tick.
    static bool zoomHeard = false;
    // A repeated install must not connect again, or each settled zoom would run the pass once per
    // connection.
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
