/*
 * Prepares caption text for controls and turns typed text into a bounded number.
 */
#include "look/EditText.h"

#include "platform/Text.h"

#include <QLineEdit>

namespace pelidor {

QString EscapeAmpersands(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

int EditIntInRange(QLineEdit* edit, int fallback, int low, int high)
{
    qint32 value = 0;
    if (!TextToInt32(TrimText(edit->text()), value))
        value = fallback;
    if (value < low)
        value = low;
    // Checked last, so high wins if low is greater: 7 with 10 and 5 gives 5.
    if (value > high)
        value = high;
    edit->setText(QString::number(value));
    return value;
}

}  // namespace pelidor
