#pragma once
// Matching ScreenConnect machines to the computers of the list. MatchScreenConnect
// decides for every machine which computer it is (by hand-made link, serial number,
// MAC address, host name, name, or customer and number), marks unmatched machines that
// are further sessions of one another as duplicates, and writes what it learned into
// the computers (ScreenConnect names, companies, keys, presence, a missing host name
// and the online state). It first undoes what an earlier run wrote into the computers,
// so it may run any number of times on the same list.
//
// Members written into each machine: "match" ("manual", "serial", "mac", "host",
// "name", "likely", "ambiguous", "none" or "duplicate"), "match_note", "computer_id",
// "device_id", "computer", "customer", "same_as", "same_as_name".
//
// UI thread only (it reads the links of ScreenConnectStore.h), unless the links are given.

#include "platform/Json.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace pelidor {

// Changes the objects of both arrays in place; does nothing when either is missing or
// not an array. Elements that are not objects are skipped.
void MatchScreenConnect(JsonValue* machines, JsonValue* computers);
// The same with the links given (a copy of ScreenConnectLinks), for a worker thread.
void MatchScreenConnect(JsonValue* machines, JsonValue* computers, const JsonValue& links);

// Whether the machine's company text (companies joined with " / "; parts starting with
// "!" do not count) names the customer.
bool CompanyFits(const QString& company, const QString& customer);

// The same with both sides prepared once, for callers that ask many times.
struct TCompanyText {
    bool Real = false;  // HasRealCompany
    std::vector<std::pair<QString, QStringList>> Parts;  // company key and tokens of each counting part
};
struct TCustomerText {
    bool Usable = false;  // the trimmed name is not empty
    QString Key;
    QStringList Tokens;
};
TCompanyText PrepareCompany(const QString& company);
TCustomerText PrepareCustomer(const QString& customer);
bool CompanyFits(const TCompanyText& company, const TCustomerText& customer);

// Normalised keys; an empty result means "no key".
QString NormalizeSerial(const QString& serial);
QString NormalizeName(const QString& name);
QStringList NameTokens(const QString& name);
QStringList NumberRuns(const QString& text);
QString CompanyKey(const QString& company);
QStringList CompanyTokens(const QString& company);
bool IsCompanyStopWord(const QString& word);
bool HasRealCompany(const QString& company);

}  // namespace pelidor
