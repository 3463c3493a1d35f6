/*
 * Puts the Computers tab into a main window: Build takes a tab and a body from the form and adds
 * the page to the body's layout, so AddPageBody must return a body that has one.
 */
#include "workbench/ComputersPage.h"

#include "app/MainForm.h"

#include <QLayout>

namespace pelidor {

TComputersPage::TComputersPage(TMainForm& form, QWidget* parent) : QWidget(parent), FForm(form) {}

TComputersPage* TComputersPage::Build(TMainForm& form)
{
    QWidget* tab = form.AddPage(QStringLiteral("Computers"));
    QWidget* body = form.AddPageBody(tab);
    auto* page = new TComputersPage(form, body);
    body->layout()->addWidget(page);
    return page;
}

void TComputersPage::StoreChanged(int) {}

bool TComputersPage::TypeIntoSearch(QKeyEvent*)
{
    return false;
}

void TComputersPage::ShowComputersFor(TTodayGo, int id)
{
    FForm.ShowPage(piComputers);
    (void)id;
}

}  // namespace pelidor
