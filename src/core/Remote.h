#pragma once
// Remote-control links from templates, the RMM subdomain of a pasted address, the
// Splashtop id of a link, opening addresses with the desktop, and the clipboard.

#include <QString>
#include <QStringList>

namespace pelidor {

// The vendors' domains inside the default link templates and the address rules
// (constant-initialised, so safe to use from any static initialiser).
inline constexpr QLatin1String kSyncroDomain{"syncromsp.com"};              // the RMM vendor's customer domain
inline constexpr QLatin1String kSyncroLiveHost{"live.syncromsp.com"};       // the RMM vendor's live-screen host
inline constexpr QLatin1String kScreenConnectDomain{"screenconnect.com"};   // hosted remote-support instances
inline constexpr QLatin1String kSplashtopAppId{"com.splashtop.business"};   // the Splashtop Business application id

QString StripUrlScheme(const QString& text);
QString SyncroSubdomainOf(const QString& text);
QString BuildRemoteLink(const QString& linkTemplate, const QString& subdomainText, const QString& assetId,
                        const QString& serverText, const QString& value);
bool IsSplashtopUuid(const QString& text);
QString SplashtopUuidFromLink(const QString& link);

// The schemes OpenUrl opens: http, https, and those of the remote-control templates
// in force (set by whoever holds the settings). Anything else is refused.
void SetOpenUrlSchemes(const QStringList& extraSchemes);
QStringList OpenUrlSchemes();
QString SchemeOf(const QString& address);  // lower case, empty when there is none
// Opens an address (or an existing local file) with the desktop; false when refused or
// when the desktop did not take it. The reason of the last refusal: OpenUrlRefusal().
bool OpenUrl(const QString& target);
QString OpenUrlRefusal();
void CopyText(const QString& text);
QString ClipboardText();

}  // namespace pelidor
