// The documents profile text: any text reads as a profile or raises EProfileText and
// leaves the profile as it was; a profile's text reads back as a profile whose text is
// the same.

#include "core/Profile.h"
#include "core/ProfileText.h"
#include "fuzz/FuzzSupport.h"

#include <QFile>

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    static const QString before = [] {
        QFile file(QStringLiteral(PELIDOR_FIXTURES "/profile-full.json"));
        fuzz::Require(file.open(QIODevice::ReadOnly), "the profile fixture can be read");
        TDocProfile p;
        p.FromText(QString::fromUtf8(file.readAll()));
        return p.ToText();
    }();

    TDocProfile profile;
    profile.FromText(before);
    if (!fuzz::OwnErrorsOnly([&] { profile.FromText(text); })) {
        fuzz::Require(profile.ToText() == before, "a text that cannot be read changes nothing");
        return 0;
    }
    const QString written = profile.ToText();
    TDocProfile again;
    try {
        again.FromText(written);
    } catch (const Exception& e) {
        fuzz::Require(false, "a profile's own text reads back", e.Message());
    }
    fuzz::Require(again.ToText() == written, "a profile's text reads back to the same text", written);
    return 0;
}
