// INI text: what the program writes it reads back the same, line for line and value
// for value, and a value written by the program can never add a key or a section.
// Input: the text, then (after NUL bytes) a section, a key and a value to write.

#include "fuzz/FuzzSupport.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

namespace {

// Every section, key and value of both files agree.
void RequireSameContent(const IniFile& a, const IniFile& b, const char* rule)
{
    fuzz::Require(a.Sections() == b.Sections(), rule, a.Sections().join(u'|') + QStringLiteral(" / ") + b.Sections().join(u'|'));
    for (const QString& section : a.Sections()) {
        fuzz::Require(a.Keys(section) == b.Keys(section), rule, section);
        for (const QString& key : a.Keys(section))
            fuzz::Require(a.ReadString(section, key, QStringLiteral("\x01")) ==
                              b.ReadString(section, key, QStringLiteral("\x02")),
                          rule, section + QStringLiteral(" / ") + key);
    }
}

QString OneLineTrimmed(QString value)
{
    value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return TrimText(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = fuzz::SplitInput(data, size, 4);
    const QString section = QString::fromUtf8(parts[1]);
    const QString key = QString::fromUtf8(parts[2]);
    const QString value = QString::fromUtf8(parts[3]);

    IniFile ini = IniFile::FromText(QString::fromUtf8(parts[0]));
    const QString written = ini.Text();
    const IniFile again = IniFile::FromText(written);
    fuzz::Require(again.Text() == written, "written INI text reads back to the same text", written);
    RequireSameContent(ini, again, "written INI text reads back to the same values");

    const QStringList sectionsBefore = ini.Sections();
    if (!fuzz::OwnErrorsOnly([&] { ini.WriteString(section, key, value); }))
        return 0;
    const QString stored = OneLineTrimmed(value);
    fuzz::Require(ini.ReadString(section, key, QString()) == stored, "a written value reads back trimmed on one line");
    const IniFile reread = IniFile::FromText(ini.Text());
    fuzz::Require(reread.Text() == ini.Text(), "a written value survives writing and reading the text", ini.Text());
    RequireSameContent(ini, reread, "a written value adds no key or section on reading");
    QStringList expected = sectionsBefore;
    bool known = false;
    for (const QString& s : sectionsBefore)
        known = known || s.compare(section, Qt::CaseInsensitive) == 0;
    if (!known)
        expected.append(section);
    fuzz::Require(reread.Sections().size() == expected.size(), "a written value adds at most its own section",
                  reread.Sections().join(u'|'));
    return 0;
}
