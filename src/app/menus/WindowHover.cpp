#include "app/menus/WindowHover.h"

#include "app/EmbeddedPages.h"
#include "app/MainForm.h"
#include "app/MainFormParts.h"
#include "app/settings/SettingsPeople.h"
#include "look/HoverHelper.h"

#include <QListWidget>
#include <QPointer>
#include <algorithm>
#include <utility>

namespace pelidor {

namespace {

struct TStepRegistration {
    THoverStep Step;
    THoverRegistration Registration;
};

QList<TStepRegistration>& Registrations()
{
    static QList<TStepRegistration> list;
    return list;
}

// The tool windows' switch and the window that set it.
struct TToolSwitch {
    std::function<bool()> IsOn;
    // The window that set it, as a plain object: it is compared while that window is
    // being destroyed, when it is no longer a TMainForm.
    QPointer<QObject> Owner;
};
TToolSwitch& ToolSwitch()
{
    static TToolSwitch toolSwitch;
    return toolSwitch;
}

}  // namespace

void AddHoverRegistration(THoverStep step, THoverRegistration registration)
{
    if (!registration)
        return;
    QList<TStepRegistration>& list = Registrations();
    // After every registration of the same or an earlier place.
    const auto at = std::upper_bound(list.begin(), list.end(), step,
                                     [](THoverStep s, const TStepRegistration& r) { return s < r.Step; });
    list.insert(at, TStepRegistration{step, std::move(registration)});
}

void SetUpHover(TMainForm& form)
{
    if (HoverHelperOf(&form))
        return;
    QPointer<TMainForm> alive(&form);
    auto isOn = [alive] { return alive && alive->Settings().HoverActivate; };
    THoverHelper* helper = THoverHelper::CreateFor(&form, isOn);
    if (!form.IsPopOut()) {
        ToolSwitch() = TToolSwitch{isOn, static_cast<QObject*>(&form)};
        // Cleared when this window goes, unless another main window took it over.
        QObject::connect(helper, &QObject::destroyed, [owner = static_cast<QObject*>(&form)] {
            if (ToolSwitch().Owner.isNull() || ToolSwitch().Owner == owner)
                ToolSwitch() = TToolSwitch{};
        });
    }
    for (const TStepRegistration& registration : Registrations())
        registration.Registration(form, *helper);
}

void InstallWindowHover()
{
    MainFormParts().Hover = true;
    // The embedded pages' own registrations, and the Documents page's hints.
    static const bool once = [] {
        const std::pair<THoverStep, int> pages[] = {
            {THoverStep::Customers, piCustomers}, {THoverStep::Documents, piDocuments}, {THoverStep::Apps, piApps}};
        for (const auto& entry : pages) {
            const int index = entry.second;
            AddHoverRegistration(entry.first, [index](TPageWindow& form, THoverHelper& hover) {
                if (TEmbeddedPage* page = EmbeddedPage(MainFormOf(form), index))
                    page->RegisterHover(hover);
            });
        }
        // The People list and the People log of the Settings page, each where it was built.
        AddHoverRegistration(THoverStep::People, [](TPageWindow& form, THoverHelper& hover) {
            if (QListWidget* people = PeopleListOf(MainFormOf(form)))
                hover.TrackRows(people);
            if (auto* log = form.findChild<QListWidget*>(QStringLiteral("PeopleLog")))
                hover.TrackRows(log);
        });
        return true;
    }();
    (void)once;
    PageHintAt() = [](TPageWindow& window, QWidget* control, const QPoint& windowPoint) -> QString {
        TMainForm& form = MainFormOf(window);
        TEmbeddedPage* docs = EmbeddedPage(form, piDocuments);
        return docs ? docs->HintAt(control, windowPoint) : QString();
    };
}

bool ToolHoverSwitch()
{
    const TToolSwitch& toolSwitch = ToolSwitch();
    return toolSwitch.IsOn && toolSwitch.IsOn();
}

TPageHintAt& PageHintAt()
{
    static TPageHintAt hintAt;
    return hintAt;
}

const QList<int>& PickerBaseWidths()
{
    static const QList<int> widths{190, 120, 160, 140, 140, 140, 120, 150, 140};
    return widths;
}

QList<QRect> FilterRowPlaces(int rowWidth, const QList<bool>& present)
{
    const QList<int>& base = PickerBaseWidths();
    QList<QRect> places(base.size());
    int total = 0;
    for (int width : base)
        total += width;
    const int avail = rowWidth - 64;
    if (total <= 0 || avail <= 0)
        return places;
    const double scale = std::max(0.75, double(avail) / total);
    const int last = int(base.size()) - 1;
    int x = 0;
    for (int i = 0; i < base.size(); ++i) {
        if (!present.value(i, true))
            continue;
        int width = int(base[i] * scale);
        if (i == last && scale > 0.75)
            width = rowWidth - x;
        places[i] = QRect(x, 0, width, 30);
        x += width + 8;
    }
    return places;
}

namespace testing {

void ResetHoverRegistrations()
{
    Registrations().clear();
    ToolSwitch() = TToolSwitch{};
}

}  // namespace testing

}  // namespace pelidor
