/*
 * Puts the Today tab into a main window: Build takes a tab and a body from the form and adds the
 * page to the body's existing layout.
 */
#include "workbench/TodayPage.h"

#include "app/MainForm.h"

#include <QLayout>

namespace pelidor {

TTodayPage::TTodayPage(TMainForm& form, QWidget* parent) : QWidget(parent), FForm(form) {}

TTodayPage* TTodayPage::Build(TMainForm& form)
{
    QWidget* tab = form.AddPage(QStringLiteral("Today"));
    QWidget* body = form.AddPageBody(tab);
    auto* page = new TTodayPage(form, body);
    body->layout()->addWidget(page);
    return page;
}

void TTodayPage::Refresh() {}

void TTodayPage::FillNeedsTable() {}

}  // namespace pelidor
