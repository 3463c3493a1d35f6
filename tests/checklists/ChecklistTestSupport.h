#pragma once
// Builders the checklist tests share: steps, the names the program gives pictures, and the
// computers a picker lists.

#include "checklists/ChecklistRunRules.h"
#include "core/Profile.h"

#include <QString>
#include <QStringList>

namespace pelidor::test {

// A step with its id, text and, where given, its note and script.
inline TCheckStep Step(const QString& id, const QString& text, const QString& note = {}, const QString& script = {})
{
    TCheckStep step;
    step.Id = id;
    step.Text = text;
    step.Note = note;
    step.Script = script;
    return step;
}

// A picture name as the program makes them.
inline QString PictureName(int n)
{
    return QStringLiteral("0000000%1-1111-2222-3333-444444444444.png").arg(n);
}

// The names of the computer rows of a picker, in order.
inline QStringList ComputerNames(const QList<checklist::TPickRow>& rows)
{
    QStringList names;
    for (const checklist::TPickRow& row : rows)
        if (row.RowKind == checklist::TPickRow::Computer)
            names << row.Text.trimmed().section(QStringLiteral("   "), 0, 0);
    return names;
}

}  // namespace pelidor::test
