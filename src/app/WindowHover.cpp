#include "app/WindowHover.h"

#include "app/MainForm.h"
#include "look/HoverHelper.h"

#include <QList>
#include <QPointer>

namespace pelidor {

namespace {

QList<THoverRegistration>& Registrations()
{
    static QList<THoverRegistration> list;
    return list;
}

}  // namespace

void AddHoverRegistration(THoverRegistration registration)
{
    if (registration)
        Registrations().append(std::move(registration));
}

void SetUpHover(TMainForm& form)
{
    if (HoverHelperOf(&form))
        return;
    QPointer<TMainForm> alive(&form);
    THoverHelper* helper = THoverHelper::CreateFor(&form, [alive] { return alive && alive->Settings().HoverActivate; });
    for (const THoverRegistration& registration : Registrations())
        registration(form, *helper);
}

void InstallWindowHover()
{
    MainFormParts().SetUpHover = [](TMainForm& form) { SetUpHover(form); };
}

namespace testing {

void ResetHoverRegistrations()
{
    Registrations().clear();
}

}  // namespace testing

}  // namespace pelidor
