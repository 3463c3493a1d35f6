#pragma once
// Builders the checklist tests share: steps and the names the program gives pictures.

#include "core/Profile.h"

#include <QString>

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

}  // namespace pelidor::test
