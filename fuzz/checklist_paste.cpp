// Text pasted or typed into a checklist step: whatever the clipboard holds, the paste kind
// is one of the four, a name is offered for every kind but "nothing", the step menu's
// caption stays within its 40 characters, and a website is only ever http or https.

#include "checklists/ChecklistEditRules.h"
#include "documents/open/DocOpen.h"
#include "fuzz/FuzzSupport.h"

using namespace pelidor;
using namespace pelidor::checklist;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    TCopiedLink copied;
    copied.Kind = TCopiedKind::Document;
    copied.Name = QStringLiteral("book.xlsx");
    copied.Text = QStringLiteral("/srv/book.xlsx");
    for (const TCopiedLink& kept : {TCopiedLink(), copied}) {
        const TPasteWhat what = WhatToPaste(text, kept);
        fuzz::Require(what.Kind >= pkNothing && what.Kind <= pkWeb, "the paste kind is one of four", text);
        if (what.Kind == pkPath || what.Kind == pkCopied)
            fuzz::Require(!what.Name.isEmpty(), "a path or the copied link has a name", text);
        if (what.Kind == pkWeb)
            fuzz::Require(LooksLikeWebAddress(what.Text), "a web paste looks like a web address", text);
        fuzz::Require(ShortenMiddle(what.Name, 40).size() <= 40, "the caption's name fits 40", what.Name);
    }
    QString address;
    if (TryWebAddress(PathFromPastedText(text), address)) {
        const QString lower = address.toLower();
        fuzz::Require(lower.startsWith(QStringLiteral("http://")) || lower.startsWith(QStringLiteral("https://")),
                      "a website is http or https", address);
    }
    return 0;
}
