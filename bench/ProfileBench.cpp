// The documents profile at a large size: 1,000 collections with 20,000 items and 10,000
// notes, written to its text and read back; the list of all notes; the share body of a
// tree that holds every collection and its merge back into the profile.

#include "core/Profile.h"
#include "core/ProfileText.h"
#include "core/SharedCollections.h"
#include "platform/DateTime.h"

#include "BenchMain.h"

using namespace pelidor;

namespace {

// The kind letter keeps ids of different kinds apart when their numbers match, and the number is
// padded to seven digits: Id('C', 42) gives {C0000042-0000-4000-8000-000000000000}.
QString Id(char kind, int n)
{
    return QStringLiteral("{%1%2-0000-4000-8000-000000000000}").arg(QLatin1Char(kind)).arg(n, 7, 10, QLatin1Char('0'));
}

// collections: 1,000 (10 tops, each with 99 below it, two levels deep); 20 items each;
// notes: one own note on every second document item.
TDocProfile BigProfile(int collections = 1000, int itemsPer = 20, int notes = 10000)
{
    TDocProfile p;
    // One fixed moment serves the whole profile instead of the clock, so each run measures the
    // same data.
    const double when = DaysFromDateTime(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53, 120)));
    for (int r = 0; r < 5; ++r) {
        TDocRoot root;
        root.Id = Id('R', r);
        root.Name = QStringLiteral("Root %1").arg(r);
        root.Kind = rkDocuments;
        root.SubPath = QStringLiteral("Customers %1").arg(r);
        root.FullPath = QStringLiteral("/home/tech/Documents/Customers %1").arg(r);
        p.Roots.append(root);
    }
    for (int k = 0; k < 50; ++k) {
        TChecklist c;
        c.Id = Id('K', k);
        c.Title = QStringLiteral("Checklist %1").arg(k);
        c.Created = c.Changed = when;
        for (int s = 0; s < 10; ++s) {
            TCheckStep step;
            // Numbers run on across checklists, so no two steps share an id: step 3 of checklist 7
            // is number 73.
            step.Id = Id('S', k * 10 + s);
            step.Text = QStringLiteral("Step %1 of checklist %2").arg(s).arg(k);
            c.Steps.append(step);
        }
        p.Checklists.append(c);
    }
    int noteCount = 0;
    for (int i = 0; i < collections; ++i) {
        TDocCollection c;
        c.Id = Id('C', i);
        c.Name = QStringLiteral("Collection %1 \u00E4\u00F6\u00FC").arg(i);
        const int top = i % 10;
        // Collections 10 to 99 hang below a top, later ones below one of those 90. Collection 457
        // goes under 10 + 457 % 90 = 17, and 17 goes under 7. A parent's index is always lower
        // than its child's, so the tree has no cycles.
        if (i >= 10)
            c.ParentId = (i < 100) ? Id('C', top) : Id('C', 10 + (i % 90));
        c.Color = i % 3 ? -1 : 0x336699;
        for (int j = 0; j < itemsPer; ++j) {
            TDocRef ref;
            if (j == 0) {
                ref.ChecklistId = Id('K', i % 50);
            } else {
                ref.RootId = Id('R', (i + j) % 5);
                ref.RelPath = QStringLiteral("Customer %1/Offers/Offer %2.docx").arg(i).arg(j);
            }
            ref.At = when;
            c.Items.append(ref);
            // Item 0 is a checklist and gets no note. Of the documents, j = 1 and the even j from
            // 2 to 18 get one, ten per collection; without the j == 1 case the defaults would give
            // 9,000 notes, short of the 10,000 asked for.
            if (j > 0 && (j % 2 == 0 || j == 1) && noteCount < notes) {
                TDocNote n;
                n.Ref = ref;
                n.Text = QStringLiteral("Signed copy is in the binder, shelf %1.").arg(j);
                n.By = QStringLiteral("Anna");
                n.Size = 40000 + j;
                n.FileTime = when;
                p.Notes.append(n);
                ++noteCount;
            }
        }
        p.Collections.append(c);
    }
    // Needs at least one collection.
    p.Collections[0].Shared = true;
    return p;
}

// Built on first use and then shared by the benchmarks that only read it, so it must stay const.
const TDocProfile& Big()
{
    static const TDocProfile profile = BigProfile();
    return profile;
}

const QString& BigText()
{
    static const QString text = Big().ToText();
    return text;
}

}  // namespace

static void ProfileToText(benchmark::State& state)
{
    BigText();  // built before the timing
    for (auto _ : state) {
        QString text = Big().ToText();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = double(BigText().size());
}
BENCHMARK(ProfileToText)->Unit(benchmark::kMillisecond);

static void ProfileFromText(benchmark::State& state)
{
    // When this benchmark runs alone, the first pass would otherwise also time building the
    // profile and writing its text.
    BigText();
    for (auto _ : state) {
        // A new profile per pass means each parse starts from an empty one; its destruction is
        // part of the measured time.
        TDocProfile p;
        p.FromText(BigText());
        benchmark::DoNotOptimize(p);
    }
    state.counters["bytes"] = double(BigText().size());
}
BENCHMARK(ProfileFromText)->Unit(benchmark::kMillisecond);

// Own notes plus as many received notes, every second one on a document with an own note.
static void AllNotes(benchmark::State& state)
{
    const int n = int(state.range(0));
    TDocProfile p;
    for (int i = 0; i < n; ++i) {
        TDocNote own;
        own.Ref.RootId = Id('R', i % 5);
        own.Ref.RelPath = QStringLiteral("Customer %1/doc %2.docx").arg(i / 20).arg(i);
        own.Text = QStringLiteral("own");
        p.Notes.append(own);
        // Copied before the owner is set, so both notes share reference and text. For even i they
        // stay on the same document; for odd i the suffix moves the received one to another path.
        TDocNote theirs = own;
        theirs.Owner = QStringLiteral("Ben");
        if (i % 2)
            theirs.Ref.RelPath += QStringLiteral(".other");
        p.ForeignNotes.append(theirs);
    }
    for (auto _ : state) {
        QList<TDocNote> all = p.AllNotes();
        benchmark::DoNotOptimize(all);
    }
    state.SetComplexityN(n);
}
// Range adds the powers of two between its ends, so n is 2500, 4096, 8192, 16384 and 20000. The
// linear fit is against n, while the profile holds 2n notes.
BENCHMARK(AllNotes)->RangeMultiplier(2)->Range(2500, 20000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// One shared tree holding all 1,000 collections and 20,000 items.
static TDocProfile OneBigTree()
{
    TDocProfile p = BigProfile();
    // Starts at 1 because collection 0 becomes the only top and must not be its own parent.
    // Collection 457 now reaches it through 17 and 7.
    for (int i = 1; i < 10; ++i)
        p.Collections[i].ParentId = p.Collections[0].Id;
    return p;
}

static void ShareBodyOfBigTree(benchmark::State& state)
{
    const TDocProfile p = OneBigTree();
    QString body;
    for (auto _ : state) {
        body = p.CollectionShareBody(p.Collections[0].Id, {});
        benchmark::DoNotOptimize(body);
    }
    state.counters["bytes"] = double(body.size());
}
BENCHMARK(ShareBodyOfBigTree)->Unit(benchmark::kMillisecond);

static void ApplyShareBodyOfBigTree(benchmark::State& state)
{
    const TDocProfile base = OneBigTree();
    const QString body = base.CollectionShareBody(base.Collections[0].Id, {});
    for (auto _ : state) {
        state.PauseTiming();
        // The merge changes the profile, so each pass starts from a fresh copy of the base, made
        // while the clock is stopped. The body comes from that same base, so this times merging a
        // tree into a profile that already holds it.
        TDocProfile p = base;
        state.ResumeTiming();
        p.ApplyShareBody(p.Collections[0].Id, body);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(ApplyShareBodyOfBigTree)->Unit(benchmark::kMillisecond);

PELIDOR_BENCHMARK_MAIN()
