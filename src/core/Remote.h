#pragma once
// Remote-control links from templates, the RMM subdomain of a pasted address, the
// Splashtop id of a link, opening addresses with the desktop, and the clipboard.

#include <QString>
#include <QStringList>

namespace pelidor {

// The vendors' domains inside the default link templates and the address rules.
extern const QString kSyncroDomain;          // the RMM vendor's customer domain
extern const QString kSyncroLiveHost;        // the RMM vendor's live-screen host
extern const QString kScreenConnectDomain;   // the remote-support vendor's hosted instances
extern const QString kSplashtopAppId;        // the Splashtop Business application identifier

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
