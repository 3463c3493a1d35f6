/*
 * Checks how file names are sorted into families, how queries match names and folders, how sizes
 * are written, and how a snapshot stores what was found. Folding drops case and accents, and
 * matching relies on query and name both having been folded. A snapshot is filled with AddDir,
 * then with AddEntry using the folder index that AddDir returned, and Trim finishes it. Names are
 * stored as bytes, so one that is not UTF-8 survives the way to text and back.
 */
#include "documents/index/DocIndex.h"

#include "core/Basics.h"
#include "support/TestEnv.h"

#include <thread>

using namespace pelidor;

namespace {

TEST(DocIndex, FamiliesOfNames)
{
    // Only the last extension counts, in capitals or not. Family 11 takes the rest: no extension,
    // only a leading dot, a trailing dot or an unknown extension.
    const struct {
        const char* Name;
        int Family;
    } cases[] = {
        {"Budget.xlsx", 0}, {"old.CSV", 0},      {"Letter.docx", 1},   {"scan.PDF", 2},       {"deck.pptx", 3},
        {"readme.md", 4},   {"photo.HEIC", 5},   {"mail.eml", 6},      {"Archive.TAR.GZ", 7}, {"x.Z", 7},
        {"clip.ts", 8},     {"song.opus", 9},    {"disk.qcow2", 10},   {"Makefile", 11},      {".gitignore", 11},
        {"data.tsv", 11},   {"trailing.", 11},   {"a.b.unknown", 11},  {"image.img", 10},     {"x.midi", 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocTypeOf(QString::fromUtf8(c.Name)), c.Family) << c.Name;
    EXPECT_EQ(DocTypeKeys(7), QStringLiteral("archives"));
    EXPECT_EQ(DocTypeNames(10), QStringLiteral("Disc images"));
    EXPECT_EQ(DocTypeExts(11), QString());
    // The blank belongs to the search: it ends the extension, so a longer one such as .tsx would
    // not pass for it.
    EXPECT_TRUE(DocTypeExts(8).contains(QStringLiteral(".ts ")));
}

TEST(DocIndex, TypeShownAndWantedExtensions)
{
    EXPECT_TRUE(IsTypeShown(u"a.pdf", {}));
    // A true flag hides its family: a.pdf is family 2 and disappears, a.docx is family 1 and
    // stays. An empty list hides nothing.
    const std::vector<bool> three{false, false, true};
    EXPECT_FALSE(IsTypeShown(u"a.pdf", three));
    EXPECT_TRUE(IsTypeShown(u"a.mp4", three));
    EXPECT_TRUE(IsTypeShown(u"a.docx", three));

    EXPECT_TRUE(HasWantedExt(u"a.PDF", {QStringLiteral(".pdf")}));
    // The name is lowered but the wanted list is not, so its entries must be lower case already.
    EXPECT_FALSE(HasWantedExt(u"a.PDF", {QStringLiteral(".PDF")}));
    EXPECT_FALSE(HasWantedExt(u"a.pdfx", {QStringLiteral(".pdf")}));
    EXPECT_TRUE(HasWantedExt(u"Makefile", {}));
    EXPECT_FALSE(HasWantedExt(u"Makefile", {QStringLiteral(".pdf")}));
}

TEST(DocIndex, QueryWordsAndAllWords)
{
    EXPECT_EQ(QueryWords(QStringLiteral("  Über\tCafé  Bar ")), (QStringList{"uber", "cafe", "bar"}));
    EXPECT_TRUE(QueryWords(QStringLiteral("   ")).isEmpty());
    EXPECT_TRUE(HasAllWords(u"uber cafe", {}));
    EXPECT_TRUE(HasAllWords(u"uber cafe", {"cafe", "ub"}));
    // Words are compared as they stand, so they must be folded first: "Uber" is not found in "uber
    // cafe". Part of a word, such as "ub", is enough.
    EXPECT_FALSE(HasAllWords(u"uber cafe", {"cafe", "Uber"}));
    EXPECT_FALSE(QueryHasPath(ParseDocQuery(QStringLiteral("invoice 2023"))));
    EXPECT_TRUE(QueryHasPath(ParseDocQuery(QStringLiteral("clients/acme"))));
    EXPECT_TRUE(QueryHasPath(ParseDocQuery(QStringLiteral("!old\\draft"))));
}

TEST(DocIndex, MatchLevels)
{
    // Level 2 means the name alone satisfies the query, 1 that the folder was needed, 0 no match.
    // For "invoice 2023", 2023.pdf in /docs/invoice gets 1 with WithFolder and 0 without. A term
    // with a slash looks at the folder even when WithFolder is off, also when it excludes. Of
    // several alternatives the best decides. A query that only excludes gives 1, since no wanted
    // word was found in the name.
    const struct {
        const char* Query;
        const char* Name;    // folded
        const char* Folder;  // folded
        bool WithFolder;
        int Level;
    } cases[] = {
        {"invoice 2023", "invoice 2023.pdf", "/docs", true, 2},
        {"invoice 2023", "2023.pdf", "/docs/invoice", true, 1},
        {"invoice 2023", "2023.pdf", "/docs/invoice", false, 0},
        {"Invoice", "invoice.pdf", "", true, 2},
        {"Rechnung Müller", "rechnung muller.pdf", "", false, 2},
        {"invoice | offer", "offer.pdf", "/docs/invoice", true, 2},
        {"invoice | offer", "x.pdf", "/docs/invoice", true, 1},
        {"invoice | offer", "x.pdf", "/docs", true, 0},
        {"report !draft", "report draft.pdf", "/a", true, 0},
        {"report !draft", "report.pdf", "/a/draft", true, 0},
        {"report !draft", "report.pdf", "/a/draft", false, 2},
        {"docs/invoice", "invoice.pdf", "/home/ann/docs", false, 1},
        {"docs\\invoice", "invoice.pdf", "/home/ann/docs", false, 1},
        {"ann/docs", "x.pdf", "/home/ann/docs", false, 1},
        {"!old", "new.pdf", "/a", true, 1},
        {"!old", "old.pdf", "/a", true, 0},
        {"!ann/docs", "x.pdf", "/home/ann/docs", false, 0},
        {"alpha beta", "alpha.pdf", "/beta", false, 0},
    };
    for (const auto& c : cases) {
        const TSearchQuery query = ParseDocQuery(QString::fromUtf8(c.Query));
        EXPECT_EQ(DocMatchLevel(QString::fromUtf8(c.Name), QString::fromUtf8(c.Folder), query, c.WithFolder), c.Level)
            << c.Query << " / " << c.Name << " in " << c.Folder;
    }
}

TEST(DocIndex, SizeTexts)
{
    // The unit is chosen before rounding: 1048575 is one byte short of 1 MB, so it stays in KB and
    // rounds up to 1024. A negative size gives an empty text.
    const struct {
        qint64 Bytes;
        const char* English;
        const char* German;
    } cases[] = {
        {-1, "", ""},
        {0, "0 B", "0 B"},
        {1023, "1023 B", "1023 B"},
        {1024, "1 KB", "1 KB"},
        {1048575, "1024 KB", "1024 KB"},
        {1048576, "1.0 MB", "1,0 MB"},
        {1073741823, "1024.0 MB", "1024,0 MB"},
        {1073741824, "1.0 GB", "1,0 GB"},
        {5LL * 1073741824 / 2, "2.5 GB", "2,5 GB"},
    };
    for (const auto& c : cases) {
        {
            // The inner block ends this scope before the German one begins, so the two do not
            // overlap.
            test::LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
            EXPECT_EQ(DocSizeText(c.Bytes), QString::fromUtf8(c.English)) << c.Bytes;
        }
        test::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(DocSizeText(c.Bytes), QString::fromUtf8(c.German)) << c.Bytes;
    }
}

TEST(DocSnapshot, FoldsUtf8NamesAsFoldTextDoes)
{
    for (const QString& name : {QStringLiteral("Plain ASCII.PDF"), QStringLiteral("Übersicht Größe Æble Œuvre ẞ.docx"),
                                QStringLiteral("Łódź ŞİRKET Ångström ﬁle.txt"), QStringLiteral("emoji 😀 Ωmega Ж.pdf"),
                                QStringLiteral("日本語 文書"), QString()}) {
        const QByteArray utf8 = name.toUtf8();
        // FoldName works on bytes and FoldText on a QString. They must agree, or a query folded
        // one way would miss a name folded the other way.
        EXPECT_EQ(FoldName(std::string_view(utf8.constData(), size_t(utf8.size()))), FoldText(name).toUtf8()) << name.toStdString();
    }
    // Bytes that are not UTF-8 stay as they are; the rest is folded.
    std::string out = "x";
    // E9 and the first C3 do not complete a character and pass unchanged, while C3 9C is a whole Ü
    // and becomes u. The literal is split because the b and e of "ber" would otherwise be read as
    // hex digits.
    AppendFoldedName("CAF\xE9 \xC3 \xC3\x9C" "ber", out);
    EXPECT_EQ(out, "xcaf\xE9 \xC3 uber");
}

TEST(DocSnapshot, FileNamesThatAreNotUtf8KeepTheirBytesInTheirText)
{
    // ED B2 80 spells U+DC80, which is also the escape for a single byte 80. It must be taken as
    // three stray bytes, or it would come back as one.
    const std::string cases[] = {"plain.pdf", "caf\xE9.pdf", "\xC3", "\xED\xB2\x80 looks like an escape",
                                 "\xF0\x9F\x98\x80 ok \xFF\xFE", "\xC3\xA9t\xE9", ""};
    for (const std::string& bytes : cases) {
        const QString text = DecodeFileName(bytes);
        const QByteArray back = EncodeFileName(text);
        EXPECT_EQ(std::string(back.constData(), size_t(back.size())), bytes) << bytes;
    }
    // A stray byte becomes DC00 plus its value, here DC00 + E9 = DCE9. That is half a surrogate
    // pair, which valid text does not hold alone, so encoding can recognise it.
    EXPECT_EQ(DecodeFileName("caf\xE9.pdf"), QStringLiteral("caf") + QChar(0xDCE9) + QStringLiteral(".pdf"));
    EXPECT_EQ(DecodeFileName("\xC3\xA9"), QStringLiteral("é"));
    // Text from elsewhere encodes as UTF-8, a pair of surrogates as one character.
    EXPECT_EQ(EncodeFileName(QStringLiteral("Ärger 😀")), QStringLiteral("Ärger 😀").toUtf8());
}

TEST(DocSnapshot, KeepsNamesAndFoldedNamesTogether)
{
    auto snap = std::make_unique<TDocSnapshot>();
    snap->Roots.append(TFoundRoot{});
    const qint32 dir = snap->AddDir(QStringLiteral("/Data/Ärger"), 0);
    const QByteArray name = QStringLiteral("Übersicht STRAßE.PDF").toUtf8();
    snap->AddEntry(std::string_view(name.constData(), size_t(name.size())), dir, 46000.5, 42);
    snap->AddEntry("plain.TXT", dir, 46001, 7);
    snap->AddEntry("folded already.txt", dir, 46001, 7);
    snap->AddEntry("caf\xE9 \xC9T\xC3\x89.pdf", dir, 46001, 7);
    snap->Trim();
    EXPECT_EQ(snap->Name(0), QStringLiteral("Übersicht STRAßE.PDF"));
    EXPECT_EQ(snap->LowName(0), QStringLiteral("ubersicht strasse.pdf"));
    EXPECT_EQ(snap->LowName(1), QStringLiteral("plain.txt"));
    EXPECT_EQ(snap->Path(1), QStringLiteral("/Data/Ärger/plain.TXT"));
    EXPECT_EQ(snap->Entries[0].Size, 42);
    // A name that folding leaves alone is kept once.
    EXPECT_EQ(snap->Entries[2].NameLen, 0);
    EXPECT_EQ(snap->NameBytes(snap->Entries[2]), "folded already.txt");
    // Lengths are in bytes, and ß grows to ss, which makes 21 for the first folded name. NamePool
    // adds nothing for entry 2: its NameLen of 0 makes NameBytes use the folded text.
    EXPECT_EQ(snap->LowPool.size(), size_t(21 + 9 + 18 + 12));
    EXPECT_EQ(snap->NamePool.size(), size_t(22 + 9 + 13));
    // Not UTF-8: kept as it is, folded where it is UTF-8.
    EXPECT_EQ(snap->NameBytes(snap->Entries[3]), "caf\xE9 \xC9T\xC3\x89.pdf");
    EXPECT_EQ(snap->LowBytes(snap->Entries[3]), "caf\xE9 \xC9te.pdf");
    EXPECT_EQ(EncodeFileName(snap->Path(3)), QByteArray("/Data/\xC3\x84rger/caf\xE9 \xC9T\xC3\x89.pdf"));

    // Any thread may drop the last reference.
    IDocSnapshot shared = MakeSnapshotRef(std::move(snap));
    IDocSnapshot other = shared;
    // The lambda owns the moved reference, so it is released on the other thread. The join makes
    // sure of that before the count is read.
    std::thread([ref = std::move(other)]() mutable { ref.reset(); }).join();
    EXPECT_EQ(shared.use_count(), 1);
    EXPECT_EQ(shared->Count, 4);
}

// The address checker's allocator moves every block it resizes.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResizesInPlace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The question sits in a nested #if because a compiler without __has_feature could not parse it in
// the same condition as defined().
constexpr bool kResizesInPlace = false;
#else
constexpr bool kResizesInPlace = true;
#endif
#else
constexpr bool kResizesInPlace = true;
#endif

TEST(DocSnapshot, FinishingCutsTheArraysWhereTheyAreWithoutACopy)
{
    TDocSnapshot snap;
    snap.Roots.append(TFoundRoot{});
    const qint32 dir = snap.AddDir(QStringLiteral("/data"), 0);
    // The capital R makes folding change each name, so NamePool fills up as well as LowPool.
    for (int i = 0; i < 70000; ++i)
        ASSERT_TRUE(snap.AddEntry(QStringLiteral("Report %1.pdf").arg(i).toStdString(), dir, 46000, i));
    // Without spare room Trim would have nothing to cut, and equal addresses would prove nothing.
    ASSERT_GT(snap.Entries.capacity(), snap.Entries.size());
    const void* entries = snap.Entries.data();
    const void* low = snap.LowPool.data();
    const void* names = snap.NamePool.data();
    snap.Trim();
    if (kResizesInPlace) {
        EXPECT_EQ(snap.Entries.data(), entries);
        EXPECT_EQ(snap.LowPool.data(), low);
        EXPECT_EQ(snap.NamePool.data(), names);
    }
    EXPECT_EQ(snap.Entries.capacity(), snap.Entries.size());
    EXPECT_EQ(snap.LowPool.capacity(), snap.LowPool.size());
    EXPECT_EQ(snap.Name(69999), QStringLiteral("Report 69999.pdf"));
    EXPECT_EQ(snap.LowName(69999), QStringLiteral("report 69999.pdf"));
    EXPECT_EQ(snap.Entries[69999].Size, 69999);
}

TEST(DocSnapshot, FoldersKeepTheirPathsWhateverOrderTheyComeIn)
{
    TDocSnapshot snap;
    // Awkward cases on purpose: /srv/ab shares only letters with /srv/a, /srv/a/b c/d/e/f comes
    // without its parent, some slashes are doubled or trailing, one path is relative, and /srv
    // comes twice.
    const QStringList paths{QStringLiteral("/"), QStringLiteral("/srv"), QStringLiteral("/srv/a"),
                            QStringLiteral("/srv/a/b c"), QStringLiteral("/srv/ab"), QStringLiteral("/srv/a/b c/d"),
                            QStringLiteral("/other//x"), QStringLiteral("/other/"), QStringLiteral("/other/y"),
                            QStringLiteral("relative/p"), QStringLiteral("/srv/a/b c/d/e/f"), QStringLiteral("/srv")};
    for (const QString& path : paths)
        snap.AddDir(path, 0);
    snap.AddDirBytes("/srv/a/b c/\xE9t\xE9", 0);
    snap.Trim();
    // Indices follow the order of adding, and the second /srv keeps its own slot, so the folder
    // added as raw bytes is number 12.
    EXPECT_EQ(snap.DirList().mid(0, paths.size()), paths);
    EXPECT_EQ(snap.DirBytes(qint32(paths.size())), "/srv/a/b c/\xE9t\xE9");
    EXPECT_EQ(snap.FindDir("/srv/a/b c/d"), 5);
    // This is the start of "/srv/a/b c" but was not added as a folder itself.
    EXPECT_EQ(snap.FindDir("/srv/a/b"), -1);
    // A deep tree keeps each folder's own name once.
    EXPECT_LT(snap.MemoryBytes(), 400);
}

}  // namespace
