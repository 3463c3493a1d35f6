/*
 * Links ScreenConnect machines to computers of the list and writes the result into both arrays.
 * TMatcher first takes back what an earlier run lent to the computers and indexes them by name,
 * serial, MAC address, number and id. It then decides machine by machine, from hand-made links
 * down to weak hints, and gathers facts per computer. Machines left over are compared with each
 * other to find repeated sessions, and the gathered facts are written to the computers last. The
 * normalising functions must treat both sides alike, as the indexes compare their results exactly.
 */
#include "sources/ScreenConnectMatch.h"

#include "core/Basics.h"
#include "sources/ComputerRecord.h"
#include "sources/ScreenConnectReport.h"
#include "sources/ScreenConnectStore.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>

namespace pelidor {

namespace {

// Splits company texts and also joins the names and companies written back, so both directions
// must keep the same form.
const QString kCompanySeparator = QStringLiteral(" / ");

bool IsAsciiAlnumUpper(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool IsAsciiAlnumLower(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// Keeps the order of first appearance. The search is linear, which suits the short lists used
// here.
void AddDistinct(QStringList& list, const QString& text)
{
    if (!list.contains(text))
        list.append(text);
}

// Whether a trimmed part of a company text starts with "!" (a note, not a company).
bool IsNotePart(const QString& part)
{
    return TrimText(part).startsWith(QLatin1Char('!'));
}

}  // namespace

// ---- normalisations --------------------------------------------------------------

QString NormalizeSerial(const QString& serial)
{
    // These are compared after normalising, so a new entry must be written in capitals without
    // spaces or punctuation: "To be filled by O.E.M." arrives here as "TOBEFILLEDBYOEM".
    static const QSet<QString> placeholders = {
        QStringLiteral("DEFAULT"),       QStringLiteral("DEFAULTSTRING"),      QStringLiteral("TOBEFILLEDBYOEM"),
        QStringLiteral("SYSTEMSERIALNUMBER"), QStringLiteral("CHASSISSERIALNUMBER"), QStringLiteral("123456789"),
        QStringLiteral("1234567890"),    QStringLiteral("0123456789"),         QStringLiteral("NOTAPPLICABLE"),
        QStringLiteral("NOTSPECIFIED"),  QStringLiteral("INVALID"),            QStringLiteral("UNKNOWN"),
        QStringLiteral("VMWARE"),
    };
    QString key;
    key.reserve(serial.size());
    for (const QChar c : serial) {
        char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            u -= 32;
        if (IsAsciiAlnumUpper(u))
            key += QChar(u);
    }
    // Short keys and filler texts are shared by unrelated computers and would link them wrongly.
    // An empty result means no usable serial.
    if (key.size() <= 4 || placeholders.contains(key))
        return {};
    // Drops fillers such as "0000000". The length check above makes sure that key[0] exists.
    if (std::all_of(key.cbegin(), key.cend(), [&](QChar c) { return c == key[0]; }))
        return {};
    return key;
}

QString NormalizeName(const QString& name)
{
    const QString trimmed = TrimText(name);
    auto stripped = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('.') || c == QLatin1Char(':') || c == QLatin1Char('-')
            || c == QLatin1Char('\'');
    };
    // Strips only the two ends; the same characters inside stay. " 'srv-01.' " becomes "SRV-01",
    // while a name made of nothing but these characters becomes empty.
    qsizetype begin = 0, end = trimmed.size();
    while (begin < end && stripped(trimmed[begin]))
        ++begin;
    while (end > begin && stripped(trimmed[end - 1]))
        --end;
    return AsciiUpper(trimmed.mid(begin, end - begin));
}

QStringList NameTokens(const QString& name)
{
    // The whole name comes first, then its parts. "FRONT-PC [Lobby]" gives "FRONT-PC [LOBBY]",
    // "FRONT-PC" and "LOBBY"; a hyphen does not split. Keys of one or two characters are left out,
    // as they would fit too many computers.
    QStringList tokens;
    auto add = [&](const QString& part) {
        const QString key = NormalizeName(part);
        if (key.size() > 2)
            AddDistinct(tokens, key);
    };
    add(name);
    auto isSeparator = [](char16_t c) {
        switch (c) {
        case u'\t': case u' ': case u'"': case u'(': case u')': case u'[': case u']':
        case u',': case u'/': case u';': case u'|':
            return true;
        default:
            return false;
        }
    };
    qsizetype start = 0;
    const qsizetype n = name.size();
    // Runs one step past the end, so that the last part is closed like the others.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == n || isSeparator(name[i].unicode())) {
            if (i > start)
                add(name.mid(start, i - start));
            start = i + 1;
        }
    }
    return tokens;
}

QStringList NumberRuns(const QString& text)
{
    // Runs shorter than four digits are ignored, and runs are kept as text, so leading zeros
    // count: "PC-0042 7 12345" gives "0042" and "12345".
    QStringList runs;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (text[i].unicode() >= u'0' && text[i].unicode() <= u'9') {
            qsizetype j = i;
            while (j < n && text[j].unicode() >= u'0' && text[j].unicode() <= u'9')
                ++j;
            if (j - i >= 4)
                AddDistinct(runs, text.mid(i, j - i));
            i = j;
        } else {
            ++i;
        }
    }
    return runs;
}

// Keeps ASCII letters and digits only, so "A & B Dental, Inc." becomes "abdentalinc". A name
// without any of these gives an empty key, which CompanyFits must not take for a match.
QString CompanyKey(const QString& company)
{
    QString key;
    key.reserve(company.size());
    for (const QChar c : company) {
        char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            u += 32;
        if (IsAsciiAlnumLower(u))
            key += QChar(u);
    }
    return key;
}

// Expects lower case. Without this list "North Law Office" and "Hill Law Office" would count as
// the same company because of their shared words.
bool IsCompanyStopWord(const QString& word)
{
    static const QSet<QString> words = {
        QStringLiteral("inc"),     QStringLiteral("llc"),   QStringLiteral("ltd"),  QStringLiteral("the"),
        QStringLiteral("co"),      QStringLiteral("corp"),  QStringLiteral("company"), QStringLiteral("and"),
        QStringLiteral("pc"),      QStringLiteral("group"), QStringLiteral("home"), QStringLiteral("office"),
        QStringLiteral("services"), QStringLiteral("law"),
    };
    return words.contains(word);
}

// Cuts at everything that is not an ASCII letter or digit and drops words of one or two characters
// as well as stop words: "A & B Dental, Inc." leaves just "dental".
QStringList CompanyTokens(const QString& company)
{
    QStringList tokens;
    QString word;
    const qsizetype n = company.size();
    for (qsizetype i = 0; i <= n; ++i) {
        // The blank added after the last character closes the final word.
        char16_t u = i < n ? company[i].unicode() : u' ';
        if (u >= u'A' && u <= u'Z')
            u += 32;
        if (IsAsciiAlnumLower(u)) {
            word += QChar(u);
            continue;
        }
        if (word.size() > 2 && !IsCompanyStopWord(word))
            AddDistinct(tokens, word);
        word.clear();
    }
    return tokens;
}

bool HasRealCompany(const QString& company)
{
    // One real part is enough: "!old / Acme" counts, "!old" alone does not.
    const QStringList parts = company.split(kCompanySeparator);
    return std::any_of(parts.begin(), parts.end(), [](const QString& part) {
        const QString t = TrimText(part);
        return !t.isEmpty() && !t.startsWith(QLatin1Char('!'));
    });
}

// ---- company fit -----------------------------------------------------------------

TCompanyText PrepareCompany(const QString& company)
{
    TCompanyText result;
    result.Real = HasRealCompany(company);
    if (!result.Real)
        return result;
    // Notes are left out, but a blank part may remain. Its key and token list are empty, and
    // CompanyFits finds no match for it.
    for (const QString& part : company.split(kCompanySeparator))
        if (!IsNotePart(part))
            result.Parts.emplace_back(CompanyKey(part), CompanyTokens(part));
    return result;
}

// Does the costly text work once per customer, so that CompanyFits can be called for many machines
// without repeating it.
TCustomerText PrepareCustomer(const QString& customer)
{
    TCustomerText result;
    result.Usable = !TrimText(customer).isEmpty();
    if (result.Usable) {
        result.Key = CompanyKey(customer);
        result.Tokens = CompanyTokens(customer);
    }
    return result;
}

bool CompanyFits(const TCompanyText& company, const TCustomerText& customer)
{
    if (!company.Real || !customer.Usable)
        return false;
    // One fitting part is enough. Equal keys fit at any length, but containment needs four
    // characters on the contained side, so that short keys do not turn up by chance inside longer
    // ones. "Acme" fits "Acme Dental LLC" because "acme" lies in "acmedentalllc". Failing that,
    // one shared token decides.
    const QString& c = customer.Key;
    for (const auto& [p, tokens] : company.Parts) {
        if (!p.isEmpty() && !c.isEmpty() && p == c)
            return true;
        if (p.size() >= 4 && c.contains(p))
            return true;
        if (c.size() >= 4 && p.contains(c))
            return true;
        for (const QString& token : tokens)
            if (customer.Tokens.contains(token))
                return true;
    }
    return false;
}

bool CompanyFits(const QString& company, const QString& customer)
{
    return CompanyFits(PrepareCompany(company), PrepareCustomer(customer));
}

// ---- matching --------------------------------------------------------------------

namespace {

// What the matched machines report about one computer. Decide fills it machine by machine, and
// WriteBack reads it after the last one.
struct TComputerFacts {
    QStringList Names;
    QStringList Companies;
    QString FirstHost;
    bool Online = false;
    QStringList Keys;
};

void AddPosition(QHash<QString, QList<int>>& index, const QString& key, int p)
{
    if (key.isEmpty())
        return;
    QList<int>& list = index[key];
    // Positions come in rising order, so looking at the last entry is enough to keep a computer
    // from being listed twice when its name and host name give the same key. A doubled entry would
    // look like two candidates.
    if (list.isEmpty() || list.last() != p)
        list.append(p);
}

// An id that does not read as a whole number is written as 0.
JsonValue IdNumber(const JsonValue& computer)
{
    bool ok = false;
    const qint64 id = JStr(computer, u"id").toLongLong(&ok);
    return JsonValue::Number(ok ? id : qint64(0));
}

// Works directly on the caller's arrays and keeps positions into them, so no element may be added
// to or removed from either array while it runs. The indexes are never cleared, so each object
// serves a single Run.
class TMatcher {
public:
    TMatcher(JsonValue& machines, JsonValue& computers, const JsonValue* links)
        : FMachines(machines), FComputers(computers), FLinks(links)
    {
    }

    void Run()
    {
        // Without links from the caller, the stored ones are loaded first.
        if (!FLinks) {
            LoadScreenConnectLinks();
            FLinks = &ScreenConnectLinks();
        }
        // One entry per array element, even for elements that are no objects, so a computer's
        // position is also its index here.
        FFacts.assign(size_t(FComputers.Count()), TComputerFacts());
        IndexComputers();
        std::vector<int> unmatched;
        for (int i = 0; i < FMachines.Count(); ++i) {
            JsonValue& machine = FMachines.At(i);
            if (machine.IsObject() && Decide(machine))
                unmatched.push_back(i);
        }
        // The order matters: duplicates are sought among machines without a verdict, and the
        // write-back needs the facts of all machines.
        FindDuplicates(unmatched);
        WriteBack();
    }

private:
    void IndexComputers()
    {
        for (int p = 0; p < FComputers.Count(); ++p) {
            JsonValue& c = FComputers.At(p);
            if (!c.IsObject())
                continue;
            // Takes back a host name borrowed in an earlier run. It must happen before the
            // indexing below; otherwise the machine would match on its own borrowed name, and a
            // name that has gone would linger.
            if (JStr(c, u"hostname_from") == QLatin1String("screenconnect")) {
                ReplaceMember(c, QStringLiteral("hostname"), JsonValue::String(QString()));
                ReplaceMember(c, QStringLiteral("hostname_from"), JsonValue::String(QString()));
            }
            // Restores the state saved by WriteBack, so a computer does not stay online on the
            // word of a session that has since closed.
            if (JStr(c, u"online_from") == QLatin1String("screenconnect")) {
                ReplaceMember(c, QStringLiteral("online"), JsonValue::Bool(false));
                ReplaceMember(c, QStringLiteral("status"), JsonValue::String(JStr(c, u"status_before_screenconnect")));
                ReplaceMember(c, QStringLiteral("online_from"),
                              JsonValue::String(JStr(c, u"online_from_before_screenconnect")));
            }
            // Such computers can't be matched, not even by a hand-made link, since they are
            // missing from the id index too. The clean-up above has still reached them.
            if (JBool(c, u"deleted_in_syncro") || JBool(c, u"not_in_syncro"))
                continue;
            const QString name = JStr(c, u"name");
            const QString hostname = JStr(c, u"hostname");
            // Name and host name share one index, so a machine's host may be found through either.
            AddPosition(FNameIndex, NormalizeName(name), p);
            AddPosition(FNameIndex, NormalizeName(hostname), p);
            AddPosition(FSerialIndex, NormalizeSerial(JStr(c, u"serial")), p);
            for (const QString& mac : JStr(c, u"macs").split(QLatin1Char(','), Qt::SkipEmptyParts))
                AddPosition(FMacIndex, NormalizeMac(mac), p);
            const QString id = JStr(c, u"id");
            // If an id occurs twice, the first computer keeps it.
            if (!id.isEmpty() && !FIdIndex.contains(id))
                FIdIndex.insert(id, p);
            // The blank keeps digits at the end of the name from running into digits at the start
            // of the host name.
            for (const QString& run : NumberRuns(name + QLatin1Char(' ') + hostname))
                AddPosition(FNumberIndex, run, p);
        }
    }

    // Prepares each distinct customer text once. The reference points into the hash and may be
    // invalidated by the next insertion, so use it at once and do not store it.
    const TCustomerText& CustomerOf(int p)
    {
        const QString customer = JStr(FComputers.At(p), u"customer");
        auto it = FCustomers.find(customer);
        if (it == FCustomers.end())
            it = FCustomers.insert(customer, PrepareCustomer(customer));
        return *it;
    }

    void NarrowByCompany(QList<int>& candidates, const TCompanyText& company)
    {
        // The company only separates rivals. A lone candidate is kept even if its customer does
        // not fit, and if none fits, the list stays as it was: of three candidates with two
        // fitting, two remain; with none fitting, all three do.
        if (candidates.size() < 2 || !company.Real)
            return;
        QList<int> fitting;
        for (const int p : candidates)
            if (CompanyFits(company, CustomerOf(p)))
                fitting.append(p);
        if (!fitting.isEmpty())
            candidates = fitting;
    }

    QString CandidateText(const QList<int>& candidates) const
    {
        QStringList parts;
        for (const int p : candidates) {
            const JsonValue& c = FComputers.At(p);
            parts.append(JStr(c, u"name") + QStringLiteral(" (") + JStr(c, u"customer") + QLatin1Char(')'));
        }
        return parts.join(QStringLiteral(", "));
    }

    // Writes the verdict into the machine; true when it belongs on the unmatched list.
    bool Decide(JsonValue& machine)
    {
        // The stages run from strong to weak evidence, and each later one starts only while the
        // verdict is still "none". A stage that sets "ambiguous" therefore stops the search as
        // well. The candidates left at the end belong to the stage that gave the verdict.
        QString match = QStringLiteral("none");
        QString note;
        QList<int> candidates;
        const QString key = JStr(machine, u"key");
        const QString link = JStr(*FLinks, key);

        // A hand-made decision comes before all automatic stages. If the linked computer is not in
        // the id index, the machine is matched as though it had no link, but it stays off the
        // unmatched list.
        if (link == QLatin1String("separate")) {
            note = QStringLiteral("Marked by hand as not in Syncro");
        } else if (!link.isEmpty() && FIdIndex.contains(link)) {
            candidates = {FIdIndex.value(link)};
            match = QStringLiteral("manual");
            note = QStringLiteral("Linked by hand");
        } else {
            const TCompanyText company = PrepareCompany(JStr(machine, u"company"));
            const QString serial = NormalizeSerial(JStr(machine, u"serial"));
            if (!serial.isEmpty()) {
                candidates = FSerialIndex.value(serial);
                NarrowByCompany(candidates, company);
                // Several computers with the same serial are not reported as ambiguous; the
                // verdict stays "none" and the network cards are tried next.
                if (candidates.size() == 1) {
                    match = QStringLiteral("serial");
                    note = QStringLiteral("Same serial number");
                }
            }
            const QString macs = JStr(machine, u"macs");
            if (match == QLatin1String("none") && !macs.isEmpty()) {
                candidates.clear();
                // Unites the computers found through all cards. One found through two cards counts
                // once, and so can still be a unique match.
                for (const QString& mac : macs.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                    const QString macKey = NormalizeMac(mac);
                    if (macKey.isEmpty())
                        continue;
                    for (const int p : FMacIndex.value(macKey))
                        if (!candidates.contains(p))
                            candidates.append(p);
                }
                NarrowByCompany(candidates, company);
                if (candidates.size() == 1) {
                    match = QStringLiteral("mac");
                    note = QStringLiteral("Same network card (MAC address)");
                }
            }
            const QString host = JStr(machine, u"host");
            if (match == QLatin1String("none") && !host.isEmpty()) {
                const QString hostKey = NormalizeName(host);
                candidates = hostKey.isEmpty() ? QList<int>() : FNameIndex.value(hostKey);
                NarrowByCompany(candidates, company);
                if (candidates.size() == 1) {
                    // The note stays empty here, as it does for a match by name.
                    match = QStringLiteral("host");
                } else if (candidates.size() > 1) {
                    // Two computers of the same name are a question for the user, so the weaker
                    // stages below are no longer tried.
                    match = QStringLiteral("ambiguous");
                    note = QStringLiteral("Host name ") + host + QStringLiteral(" fits ") + CandidateText(candidates);
                }
            }
            const QString name = JStr(machine, u"name");
            if (match == QLatin1String("none")) {
                candidates.clear();
                // The tokens are pooled, not ranked: if one points to one computer and another to
                // a second, the result is ambiguous unless the company settles it.
                for (const QString& token : NameTokens(name))
                    for (const int p : FNameIndex.value(token))
                        if (!candidates.contains(p))
                            candidates.append(p);
                NarrowByCompany(candidates, company);
                if (candidates.size() == 1) {
                    match = QStringLiteral("name");
                } else if (candidates.size() > 1) {
                    match = QStringLiteral("ambiguous");
                    note = QStringLiteral("The name fits ") + CandidateText(candidates);
                }
            }
            // The list is empty here, because the name stage would have set a verdict otherwise. A
            // number alone proves little, so each candidate must also fit the company: machine
            // "ACM-4711" of "Acme" is likely to be computer "Desk 4711" of "Acme Inc".
            if (match == QLatin1String("none") && company.Real) {
                for (const QString& run : NumberRuns(name + QLatin1Char(' ') + host))
                    for (const int p : FNumberIndex.value(run))
                        if (!candidates.contains(p) && CompanyFits(company, CustomerOf(p)))
                            candidates.append(p);
                if (candidates.size() == 1) {
                    match = QStringLiteral("likely");
                    note = QStringLiteral("Same customer and number");
                } else if (candidates.size() > 1) {
                    match = QStringLiteral("ambiguous");
                    note = QStringLiteral("Same customer and number: ") + CandidateText(candidates);
                }
            }
        }

        ReplaceMember(machine, QStringLiteral("match"), JsonValue::String(match));
        ReplaceMember(machine, QStringLiteral("match_note"), JsonValue::String(note));
        // Removes what an earlier run wrote, since not every verdict sets these members again. The
        // inner loop also takes repeated members.
        for (const char16_t* member : {u"computer_id", u"device_id", u"same_as", u"same_as_name"})
            while (machine.Remove(QStringView(member))) {
            }

        if (match == QLatin1String("none") || match == QLatin1String("ambiguous")) {
            ReplaceMember(machine, QStringLiteral("computer_id"), JsonValue::Null());
            ReplaceMember(machine, QStringLiteral("computer"), JsonValue::String(QString()));
            ReplaceMember(machine, QStringLiteral("customer"), JsonValue::String(QString()));
            // A machine with a hand-made link, "separate" included, is kept out of the search for
            // duplicates.
            return link.isEmpty();
        }

        // Every verdict that gets this far was set with exactly one candidate.
        const int p = candidates.first();
        const JsonValue& computer = FComputers.At(p);
        ReplaceMember(machine, QStringLiteral("computer_id"), IdNumber(computer));
        ReplaceMember(machine, QStringLiteral("device_id"), IdNumber(computer));
        ReplaceMember(machine, QStringLiteral("computer"), JsonValue::String(JStr(computer, u"name")));
        ReplaceMember(machine, QStringLiteral("customer"), JsonValue::String(JStr(computer, u"customer")));

        TComputerFacts& facts = FFacts[size_t(p)];
        const QString name = JStr(machine, u"name");
        if (!name.isEmpty())
            AddDistinct(facts.Names, name);
        const QString host = TrimText(JStr(machine, u"host"));
        // The first machine in array order that has a host supplies it, and one online machine is
        // enough for the computer; a later "no" does not take that back.
        if (!host.isEmpty() && facts.FirstHost.isEmpty())
            facts.FirstHost = host;
        if (JStr(machine, u"online") == QLatin1String("yes"))
            facts.Online = true;
        const QString company = JStr(machine, u"company");
        if (!company.isEmpty()) {
            // Unlike in the matching, parts that begin with "!" are kept here, as this list is for
            // display on the computer.
            for (const QString& part : company.split(kCompanySeparator)) {
                const QString t = TrimText(part);
                if (!t.isEmpty())
                    AddDistinct(facts.Companies, t);
            }
        }
        // Added even when the machine has no name, which lets WriteBack tell that the computer was
        // matched.
        facts.Keys.append(key);
        return false;
    }

    void FindDuplicates(std::vector<int>& unmatched)
    {
        // Reads the sort values once instead of at each comparison. The vector covers all
        // machines, so a machine's position is its index.
        std::vector<std::pair<QString, QString>> sortKeys(size_t(FMachines.Count()));
        for (const int i : unmatched)
            sortKeys[size_t(i)] = {JStr(FMachines.At(i), u"last_seen"), JStr(FMachines.At(i), u"key")};
        // Puts the most recently seen machine first, so that it becomes the head and older
        // sessions its duplicates. Equal times are settled by the greater key, which keeps the
        // result independent of the array order as long as the keys differ.
        std::stable_sort(unmatched.begin(), unmatched.end(), [&](int a, int b) {
            const auto& x = sortKeys[size_t(a)];
            const auto& y = sortKeys[size_t(b)];
            if (x.first != y.first)
                return x.first > y.first;
            return x.second > y.second;
        });

        QHash<QString, int> firstByKey;
        // Goes backwards because a later insert replaces an earlier one, which leaves the first
        // machine for each key.
        for (int i = FMachines.Count() - 1; i >= 0; --i)
            if (FMachines.At(i).IsObject())
                firstByKey.insert(JStr(FMachines.At(i), u"key"), i);

        // Leads from an identifying token to the key of the head machine. The prefixes keep a
        // serial, a MAC address and a host name with the same characters apart.
        QHash<QString, QString> heads;
        for (const int i : unmatched) {
            JsonValue& machine = FMachines.At(i);
            QStringList tokens;
            const QString serial = NormalizeSerial(JStr(machine, u"serial"));
            if (!serial.isEmpty())
                tokens.append(QStringLiteral("s:") + serial);
            for (const QString& mac : JStr(machine, u"macs").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QString macKey = NormalizeMac(mac);
                if (!macKey.isEmpty())
                    tokens.append(QStringLiteral("m:") + macKey);
            }
            const QString hostKey = NormalizeName(JStr(machine, u"host"));
            // The company is part of the token, so equal host names at two companies are not taken
            // for one machine.
            if (!hostKey.isEmpty())
                tokens.append(QStringLiteral("h:") + hostKey + QLatin1Char('|') + CompanyKey(JStr(machine, u"company")));

            std::optional<QString> head;
            // The first known token decides, in the order serial, network cards, host.
            for (const QString& token : tokens) {
                const auto it = heads.constFind(token);
                if (it != heads.constEnd()) {
                    head = *it;
                    break;
                }
            }
            if (head) {
                ReplaceMember(machine, QStringLiteral("match"), JsonValue::String(QStringLiteral("duplicate")));
                ReplaceMember(machine, QStringLiteral("match_note"), JsonValue::String(QStringLiteral("Another session of the same machine")));
                ReplaceMember(machine, QStringLiteral("same_as"), JsonValue::String(*head));
                const auto found = firstByKey.constFind(*head);
                if (found != firstByKey.constEnd())
                    ReplaceMember(machine, QStringLiteral("same_as_name"), JsonValue::String(JStr(FMachines.At(*found), u"name")));
            }
            // A duplicate registers its own tokens under its head, not under itself. If the second
            // machine shares a serial with the first and a card with the third, the third also
            // points to the first. Tokens already known keep their head.
            const QString target = head ? *head : JStr(machine, u"key");
            for (const QString& token : tokens)
                if (!heads.contains(token))
                    heads.insert(token, target);
        }
    }

    void WriteBack()
    {
        for (int p = 0; p < FComputers.Count(); ++p) {
            JsonValue& c = FComputers.At(p);
            // Computers without a match are written too, which clears the names, companies and
            // keys of an earlier run.
            if (!c.IsObject() || JBool(c, u"not_in_syncro"))
                continue;
            const TComputerFacts& facts = FFacts[size_t(p)];
            const bool named = !facts.Names.isEmpty();
            ReplaceMember(c, QStringLiteral("screenconnect_name"), JsonValue::String(facts.Names.join(kCompanySeparator)));
            ReplaceMember(c, QStringLiteral("sources"),
                          JsonValue::String(named ? QStringLiteral("Syncro, ScreenConnect") : QStringLiteral("Syncro")));
            ReplaceMember(c, QStringLiteral("screenconnect_company"),
                          JsonValue::String(facts.Companies.join(kCompanySeparator)));
            // Fills only a blank host name and marks where it came from, so that IndexComputers
            // can take it back next time.
            if (JStr(c, u"hostname").isEmpty() && !facts.FirstHost.isEmpty()) {
                ReplaceMember(c, QStringLiteral("hostname"), JsonValue::String(facts.FirstHost));
                ReplaceMember(c, QStringLiteral("hostname_from"), JsonValue::String(QStringLiteral("screenconnect")));
            }
            // Only turns offline into online, never the reverse. The old status and origin must be
            // saved before they are replaced, as the next run restores them. An empty status stays
            // empty.
            if (!JBool(c, u"online") && facts.Online) {
                const QString status = JStr(c, u"status");
                ReplaceMember(c, QStringLiteral("status_before_screenconnect"), JsonValue::String(status));
                ReplaceMember(c, QStringLiteral("online_from_before_screenconnect"),
                              JsonValue::String(JStr(c, u"online_from")));
                ReplaceMember(c, QStringLiteral("online"), JsonValue::Bool(true));
                if (!status.isEmpty())
                    ReplaceMember(c, QStringLiteral("status"), JsonValue::String(QStringLiteral("online")));
                ReplaceMember(c, QStringLiteral("online_from"), JsonValue::String(QStringLiteral("screenconnect")));
            }
            ReplaceMember(c, QStringLiteral("screenconnect_keys"), JsonValue::String(facts.Keys.join(QLatin1Char(','))));
            JsonValue presence = JsonValue::Object();
            presence.Add(QStringLiteral("syncro"), JsonValue::String(QStringLiteral("yes")));
            // A matched machine without a name leaves no name but does leave a key, so both are
            // checked.
            presence.Add(QStringLiteral("screenconnect"), JsonValue::String(named || !facts.Keys.isEmpty()
                                                                                 ? QStringLiteral("yes")
                                                                                 : QStringLiteral("no")));
            ReplaceMember(c, QStringLiteral("presence"), std::move(presence));
        }
    }

    JsonValue& FMachines;
    JsonValue& FComputers;
    const JsonValue* FLinks;
    std::vector<TComputerFacts> FFacts;
    // Each index leads from a normalised key to the positions of the computers that have it, in
    // array order.
    QHash<QString, QList<int>> FNameIndex, FSerialIndex, FMacIndex, FNumberIndex;
    QHash<QString, int> FIdIndex;
    QHash<QString, TCustomerText> FCustomers;
};

}  // namespace

void MatchScreenConnect(JsonValue* machines, JsonValue* computers)
{
    if (!machines || !computers || !machines->IsArray() || !computers->IsArray())
        return;
    // The null pointer makes Run use the stored links. Nothing is changed unless both arguments
    // are arrays.
    TMatcher(*machines, *computers, nullptr).Run();
}

void MatchScreenConnect(JsonValue* machines, JsonValue* computers, const JsonValue& links)
{
    if (!machines || !computers || !machines->IsArray() || !computers->IsArray())
        return;
    // The links are only read, and have to live no longer than this call.
    TMatcher(*machines, *computers, &links).Run();
}

}  // namespace pelidor
