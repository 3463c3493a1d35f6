// The saved document index: any bytes in "file-index.dat" give a snapshot, none, none
// called damaged, or the program's own read error; never a crash or an allocation the
// file's size does not back. A snapshot that loads keeps every folder and place index in
// range, and the program's own writer saves it so that it loads back the same.

#include "core/Profile.h"
#include "documents/index/IndexFile.h"
#include "fuzz/FuzzSupport.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

namespace {

QList<TDocRoot> Places()
{
    TDocRoot a, b;
    a.Id = QStringLiteral("a1");
    b.Id = QStringLiteral("b7");
    return {a, b};
}

const QStringList kExts{QStringLiteral(".pdf"), QStringLiteral(".docx")};

void RequireSound(const TDocSnapshot& s)
{
    fuzz::Require(s.Count == qint32(s.Entries.size()) && size_t(s.DirCount) == s.DirRoot.size(), "the arrays have their counts");
    for (const qint32 root : s.DirRoot)
        fuzz::Require(root >= 0 && root < s.Roots.size(), "every folder belongs to a place");
    for (const TDocEntry& e : s.Entries) {
        fuzz::Require(e.Dir >= 0 && e.Dir < s.DirCount, "every entry lies in a folder");
        fuzz::Require(size_t(e.LowAt) + e.LowLen <= s.LowPool.size() && size_t(e.NameAt) + e.NameLen <= s.NamePool.size(),
                      "every name lies in its pool");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::TempRoot() + QStringLiteral("/fuzz-file-index.dat");
    fuzz::WriteFile(path, fuzz::Bytes(data, size));
    const QString signature = IndexSignature(Places(), kExts);
    bool damaged = false;
    std::unique_ptr<TDocSnapshot> s;
    if (!fuzz::OwnErrorsOnly([&] { s = LoadIndexFrom(path, signature, damaged); }))
        return 0;
    if (!s)
        return 0;
    fuzz::Require(!damaged, "a snapshot that loads is not damaged");
    fuzz::Require(s->FromCache, "a loaded snapshot comes from the file");
    RequireSound(*s);

    WriteIndexFile(*s, Places(), kExts, true);
    bool again = false;
    std::unique_ptr<TDocSnapshot> back;
    fuzz::Require(fuzz::OwnErrorsOnly([&] { back = LoadIndex(signature, again); }), "the written file reads");
    fuzz::Require(back && !again, "the written file loads");
    fuzz::Require(back->Count == s->Count && back->DirCount == s->DirCount && back->DirRoot == s->DirRoot,
                  "the same folders and entries");
    for (qint32 d = 0; d < s->DirCount; ++d)
        fuzz::Require(back->DirBytes(d) == s->DirBytes(d), "the same folder paths", s->Dir(d));
    for (qint32 i = 0; i < s->Count; ++i)
        fuzz::Require(back->NameBytes(back->Entries[size_t(i)]) == s->NameBytes(s->Entries[size_t(i)])
                          && back->LowBytes(back->Entries[size_t(i)]) == s->LowBytes(s->Entries[size_t(i)]),
                      "the same names", s->Name(i));
    return 0;
}
