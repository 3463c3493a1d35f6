#pragma once
// Data the benchmarks share: the branch tags and local notes a technician keeps for a
// share of the computers.

#include "computers/AssetKey.h"
#include "computers/BranchDb.h"
#include "core/Basics.h"
#include "platform/Json.h"

namespace pelidor::bench {

// Fifty branches under "Kunder", tags for every fortieth computer of the list and a note
// for every eightieth; written once per process, before any timing.
inline void SeedBranchDb(const JsonValue& list)
{
    static bool seeded = false;
    if (seeded)
        return;
    seeded = true;
    const JsonValue* computers = JArr(list, u"computers");
    TBranchDb& db = BranchDb();
    const qint32 top = db.AddBranch(0, QStringLiteral("Kunder"));
    for (int i = 0; i < 50; ++i)
        db.AddBranch(top, QStringLiteral("Kunde %1").arg(i));
    for (int i = 0; i < computers->Count(); i += 40) {
        const QString key = AssetKeyOf(computers->At(i));
        db.SetTags(key, QStringLiteral("Kunder > Kunde %1").arg(i % 50));
        if (i % 80 == 0)
            db.SetNote(key, {QStringLiteral("kasse"), QStringLiteral("lager")}, QStringLiteral("Note %1").arg(i));
    }
}

}  // namespace pelidor::bench
