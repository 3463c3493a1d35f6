#pragma once
// Small text rules shared by every module.

#include <QString>
#include <QStringView>

namespace pelidor {

// Trimming removes every character up to U+0020 (blanks and control characters) at both ends.
QString TrimText(QStringView text);
QString TrimTextRight(QStringView text);

}  // namespace pelidor
