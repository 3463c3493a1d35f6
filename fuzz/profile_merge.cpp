// The join of two documents profiles that grew apart from one earlier text, all three as the
// server or this computer's copy hold them: any three texts join into a profile or raise
// EProfileText; a joined text reads back as a profile, and a profile joined with itself
// (with itself as the earlier text) comes back as it was.

#include "core/Profile.h"
#include "core/ProfileMerge.h"
#include "core/ProfileText.h"
#include "fuzz/FuzzSupport.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = fuzz::SplitInput(data, size, 3);
    const QString base = QString::fromUtf8(parts[0]);
    const QString mine = QString::fromUtf8(parts[1]);
    const QString theirs = QString::fromUtf8(parts[2]);

    QString joined;
    if (!fuzz::OwnErrorsOnly([&] { joined = MergeProfileTexts(base, mine, theirs); }))
        return 0;
    TDocProfile profile;
    try {
        profile.FromText(joined);
    } catch (const Exception& e) {
        fuzz::Require(false, "a joined text reads as a profile", e.Message());
    }

    // The same profile on both sides changes nothing.
    TDocProfile own;
    if (!fuzz::OwnErrorsOnly([&] { own.FromText(mine); }))
        return 0;
    const QString text = own.ToText();
    QString same;
    if (!fuzz::OwnErrorsOnly([&] { same = MergeProfileTexts(text, text, text); }))
        fuzz::Require(false, "a profile joined with itself is joined", text);
    TDocProfile back;
    back.FromText(same);
    fuzz::Require(back.ToText() == text, "a profile joined with itself comes back as it was", same);
    return 0;
}
