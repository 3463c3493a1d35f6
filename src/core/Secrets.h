#pragma once
// Protection of credentials in the program's files: bound to this user on this
// machine, stored as one line of Base64 text. Every failure gives an empty result.

#include <QByteArray>
#include <QString>

namespace pelidor {

QByteArray ProtectBytes(const QByteArray& plain);
QByteArray UnprotectBytes(const QByteArray& protectedBytes);
QString ProtectText(const QString& text);
QString UnprotectText(const QString& text);
bool CanProtect();

}  // namespace pelidor
