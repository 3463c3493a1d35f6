// The version texts of an update: the server's or the website's version and the installed
// copy's. Any text is read without an error; a plain version is digits and dots in one to
// four parts of at most 40 characters, so it names a file inside the updates folder; only
// a plain version counts as newer, and then it compares above this program. Comparing is
// an order: a text equals itself, swapping the two turns the answer round, and three texts
// in order keep their order.

#include "app/Startup.h"
#include "app/update/VersionText.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Text.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

namespace {

bool DigitsAndDots(const QString& text)
{
    for (const QChar c : text)
        if (c != u'.' && (c < u'0' || c > u'9'))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = fuzz::SplitInput(data, size, 3);
    const QString a = QString::fromUtf8(parts[0]), b = QString::fromUtf8(parts[1]), c = QString::fromUtf8(parts[2]);

    if (IsPlainVersion(a)) {
        fuzz::Require(!a.isEmpty() && a.size() <= 40 && DigitsAndDots(a) && a.count(u'.') <= 3, "a plain version is "
                      "digits and dots, one to four parts, at most 40 characters", a);
        fuzz::Require(!a.startsWith(u'.') && !a.endsWith(u'.') && !a.contains(QStringLiteral("..")),
                      "a plain version has no empty part", a);
    }
    if (IsNewerVersion(a)) {
        fuzz::Require(IsPlainVersion(TrimText(a)), "only a plain version is newer", a);
        fuzz::Require(CompareVersions(a, QString::fromLatin1(ProgramVersion)) > 0,
                      "a newer version compares above this program", a);
    }

    const int ab = CompareVersions(a, b);
    fuzz::Require(ab >= -1 && ab <= 1, "a comparison is -1, 0 or 1", a + u'|' + b);
    fuzz::Require(CompareVersions(a, a) == 0, "a version equals itself", a);
    fuzz::Require(CompareVersions(b, a) == -ab, "swapping the two turns the answer round", a + u'|' + b);
    const int bc = CompareVersions(b, c);
    if (ab <= 0 && bc <= 0)
        fuzz::Require(CompareVersions(a, c) <= 0, "three versions in order keep their order",
                      a + u'|' + b + u'|' + c);
    return 0;
}
