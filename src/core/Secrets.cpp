/*
 * Seals credentials through the platform's Protect functions and carries them as Base64 text, with
 * empty input giving empty output at each step.
 */
#include "core/Secrets.h"

#include "platform/Protect.h"
#include "platform/Text.h"

namespace pelidor {

QByteArray ProtectBytes(const QByteArray& plain)
{
    return plain.isEmpty() ? QByteArray() : Protect::Seal(plain);
}

QByteArray UnprotectBytes(const QByteArray& protectedBytes)
{
    return protectedBytes.isEmpty() ? QByteArray() : Protect::Open(protectedBytes);
}

// The text is sealed as UTF-8, which UnprotectText reverses; Base64 is pure ASCII, so Latin-1
// loses nothing.
QString ProtectText(const QString& text)
{
    if (text.isEmpty())
        return {};
    const QByteArray sealed = ProtectBytes(text.toUtf8());
    return sealed.isEmpty() ? QString() : QString::fromLatin1(sealed.toBase64());
}

QString UnprotectText(const QString& text)
{
    const QString trimmed = TrimText(text);
    if (trimmed.isEmpty())
        return {};
    // Strict decoding makes a damaged text fail here instead of skipping the bad characters and
    // passing altered bytes on.
    const auto decoded = QByteArray::fromBase64Encoding(trimmed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    const QByteArray plain = UnprotectBytes(*decoded);
    return plain.isEmpty() ? QString() : QString::fromUtf8(plain);
}

bool CanProtect()
{
    return Protect::Available();
}

}  // namespace pelidor
