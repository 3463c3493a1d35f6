#pragma once
// The field report of one RMM asset: what each value reader found and where, a hint how
// to name a member by hand in [SyncroFields], the BitLocker-related members by name
// only, and every member with its value shown, hidden or summarised. It never shows a
// recovery key, a password, a token or the text of a custom field.

#include "platform/Json.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace pelidor {

// Whether the lower-cased member path holds one of the words of each list.
bool IsBitLockerRelatedName(const QString& path);
bool IsSecretLikeName(const QString& path);
bool IsStatusLikeName(const QString& path);

// The BitLocker-related members (names and summaries only; a key is never shown).
void ListBitLockerFields(const QString& prefix, const JsonValue& value, QStringList& lines, int depth = 0);
// Every member with its shown value; secrets, keys and custom-field texts are hidden.
void ListAllFields(const QString& prefix, const JsonValue& value, QStringList& lines, int depth = 0);

// The lines of the report for an asset already read (without line ends).
QStringList AssetReportLines(const JsonValue& asset);

// Reads the asset from the service and gives the report, every line followed by CRLF.
// Failures: those of the client.
QString SyncroAssetReport(const QString& configuredSubdomain, const QString& token, qint64 assetId);

// The display form of byte counts in the report. The byte formatting of the computer
// facts lives above this layer; whoever owns it installs it here at start-up. Unset, a
// count above 0 shows as a number of bytes and any other count as the empty text.
void SetSyncroBytesFormatter(std::function<QString(qint64)> formatter);

}  // namespace pelidor
