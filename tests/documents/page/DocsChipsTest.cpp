// The file-type chips on the page: what the profile holds, what the clicks change and say,
// which hits stay, and the row flowing onto further lines in a narrow page.

#include "documents/page/DocsPage.h"

#include "look/Palette.h"

#include <QDir>
#include <QMouseEvent>
#include <QPushButton>

#include "DocsPageFixture.h"
#include "documents/page/pointer/DocsTypeChips.h"

using namespace pelidor;

namespace {

// The chips are addressed by family number, 0 to 11, in the order of the stored keys: 0 is excel,
// 1 word, 2 pdf, 7 archives and 11 other.
class DocsChipsTest : public DocsPageFixture {
protected:
    QStringList Statuses;
    void SetUp() override
    {
        DocsPageFixture::SetUp();
        // Set after the base's SetUp, so that nothing done there can replace it. The flag that
        // comes with a status is not recorded.
        Host.Status = [this](const QString& text, bool) { Statuses << text; };
    }
    // The families whose chips are hidden, from the page's flags and from the chips' looks.
    static QList<int> HiddenOf(const TDocsPage& page)
    {
        // A chip's colour and its flag are separate, so they are compared for each family before
        // the flags are reported. A chip that was switched but not repainted fails here, in
        // whichever test calls this.
        QList<int> hidden;
        for (int family = 0; family < 12; ++family) {
            const bool grey = page.TypeChips().TypeChip(family)->styleSheet().contains(ColorToHex(ThemeChipColor()));
            EXPECT_EQ(grey, bool(page.TypeChips().HiddenTypes()[size_t(family)])) << family;
            if (page.TypeChips().HiddenTypes()[size_t(family)])
                hidden << family;
        }
        return hidden;
    }
    static QString StoredHiddenTypes(const FakeStore& store)
    {
        // Reads the stored text into a fresh profile, so the answer is what was written and not
        // what the page holds in memory.
        TDocProfile profile;
        profile.FromText(store.Text);
        return profile.HiddenTypes;
    }
};

// A chip acts on the release alone, so no press is sent. A QPushButton would ignore a release
// without a press, which is why the tests use click() for the button beside the chips.
void ClickOn(QWidget* control)
{
    const QPointF at(control->width() / 2.0, control->height() / 2.0);
    QMouseEvent release(QEvent::MouseButtonRelease, at, control->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(control, &release);
}

TEST_F(DocsChipsTest, StoredKeysInCapitalsHideBothAndAreWrittenBackAsKeys)
{
    // Capitals and the space after the comma must both be accepted when reading. Writing gives the
    // tidy form "excel,pdf", in the order of the families.
    Store->Text = QStringLiteral("{\"hiddenTypes\":\"EXCEL, PDF\"}");
    Store->Has = true;
    TDocsPage& page = Loaded();
    page.TypeChips().LoadHiddenTypes();  // as every fill of the settings does after a load
    EXPECT_EQ(HiddenOf(page), (QList<int>{0, 2}));
    EXPECT_EQ(page.TypeChips().TypeAllButton()->text(), QStringLiteral("All types"));
    // A click on Word's chip and another bring the same groups back, now as lower-case keys.
    ClickOn(page.TypeChips().TypeChip(1));
    // The click adds family 1 to 0 and 2; the next click takes it out again. That makes the page
    // write the list anew, although the same two groups are hidden as at the start.
    EXPECT_EQ(HiddenOf(page), (QList<int>{0, 1, 2}));
    EXPECT_EQ(Statuses.last(), QStringLiteral("Word files are left out of the search now."));
    ClickOn(page.TypeChips().TypeChip(1));
    EXPECT_EQ(Statuses.last(), QStringLiteral("Word files are searched again."));
    EXPECT_EQ(page.Profile().HiddenTypes, QStringLiteral("excel,pdf"));
    Settle();
    EXPECT_EQ(StoredHiddenTypes(*Store), QStringLiteral("excel,pdf"));
}

TEST_F(DocsChipsTest, NoTypesThenAllTypes)
{
    // Before the profile is read the chips work, and nothing is saved.
    TDocsPage& page = Make();
    QPushButton* all = page.TypeChips().TypeAllButton();
    EXPECT_EQ(all->text(), QStringLiteral("No types"));
    EXPECT_EQ(all->toolTip(), QStringLiteral("Switch every file type off, then click the one type you want"));
    // Taken while the caption is "No types", to compare with the width under "All types".
    const int width = all->width();
    all->click();
    EXPECT_EQ(HiddenOf(page).size(), 12);
    EXPECT_EQ(all->text(), QStringLiteral("All types"));
    EXPECT_EQ(all->toolTip(), QStringLiteral("Search every file type again (all buttons on)"));
    EXPECT_EQ(all->width(),
              width);  // the chips do not move when the caption changes
    EXPECT_EQ(Statuses.last(), QStringLiteral("Every file type is switched off: click the type you want."));
    // The usual way to see one type: then a click on its chip.
    ClickOn(page.TypeChips().TypeChip(2));
    // One of the twelve is on again, so eleven remain hidden. As long as any is hidden the button
    // brings all of them back, so the next click leaves none.
    EXPECT_EQ(HiddenOf(page).size(), 11);
    all->click();
    EXPECT_TRUE(HiddenOf(page).isEmpty());
    EXPECT_EQ(Statuses.last(), QStringLiteral("Every file type is searched again."));
    // Gives a late save the chance to happen, so that a count of zero writes means something.
    Settle();
    EXPECT_EQ(Store->Writes, 0);

    // Every group hidden in the profile: the button reads "All types" and one click shows all.
    Store->Text = QStringLiteral(
        "{\"hiddenTypes\":\"excel,word,pdf,powerpoint,"
        "text,images,email,archives,video,"
        "audio,discs,other\"}");
    Store->Has = true;
    TDocsPage& loaded = Loaded();
    loaded.TypeChips().LoadHiddenTypes();
    EXPECT_EQ(HiddenOf(loaded).size(), 12);
    EXPECT_EQ(loaded.TypeChips().TypeAllButton()->text(), QStringLiteral("All types"));
    loaded.TypeChips().TypeAllButton()->click();
    EXPECT_TRUE(HiddenOf(loaded).isEmpty());
    // Nothing hidden is kept as an empty text, not as a list of all families.
    EXPECT_EQ(loaded.Profile().HiddenTypes, QString());
}

TEST_F(DocsChipsTest, HiddenGroupsLeaveTheirHitsOut)
{
    TDocsPage& page = Make();
    QList<TDocHit> hits;
    // The names cover the edges of finding a type: no extension, an unknown one, one in capitals,
    // two in a row and a dot with nothing after it.
    for (const char* name : {"README", "notes.xyz", "Plan.PDF", "Budget.xlsx", "archive.tar.gz", "dot."}) {
        TDocHit hit;
        hit.Name = QString::fromUtf8(name);
        hit.Path = QStringLiteral("/srv/") + hit.Name;
        hits << hit;
    }
    auto names = [](const QList<TDocHit>& list) {
        QStringList out;
        for (const TDocHit& hit : list)
            out << hit.Name;
        return out;
    };
    // With nothing hidden the hits come back unchanged and in the same order.
    EXPECT_EQ(page.TypeChips().FilterHits(hits), hits);
    // Other: files without an extension and files of types in no list.
    page.TypeChips().TypeChipClick(11);
    // README, notes.xyz and "dot." all count as other, so a dot at the end is treated like no
    // extension.
    EXPECT_EQ(names(page.TypeChips().FilterHits(hits)), (QStringList{"Plan.PDF", "Budget.xlsx", "archive.tar.gz"}));
    page.TypeChips().TypeChipClick(11);
    // Family 11 has just been switched on again. Hiding pdf and archives now drops Plan.PDF,
    // whatever its case, and archive.tar.gz, which goes by its last extension.
    page.TypeChips().TypeChipClick(2);
    page.TypeChips().TypeChipClick(7);
    EXPECT_EQ(names(page.TypeChips().FilterHits(hits)), (QStringList{"README", "notes.xyz", "Budget.xlsx", "dot."}));
}

TEST_F(DocsChipsTest, TheFolderSwitchIsKeptInTheProfile)
{
    TDocsPage& page = Loaded();
    QWidget* chip = page.TypeChips().FolderChip();
    // Kept so that switching on and off again can be checked to restore exactly the same look.
    const QString off = chip->styleSheet();
    EXPECT_TRUE(off.contains(ColorToHex(ThemeChipColor())));
    ClickOn(chip);
    EXPECT_TRUE(page.Profile().MatchFolders);
    EXPECT_TRUE(chip->styleSheet().contains(ColorToHex(ThemeAccentColor())));
    EXPECT_EQ(Statuses.last(), QStringLiteral("The search looks at folder names too now."));
    Settle();
    TDocProfile stored;
    stored.FromText(Store->Text);
    EXPECT_TRUE(stored.MatchFolders);
    ClickOn(chip);
    EXPECT_FALSE(page.Profile().MatchFolders);
    EXPECT_EQ(chip->styleSheet(), off);
    EXPECT_EQ(Statuses.last(), QStringLiteral("The search looks at file names only now (folder "
                                              "names are left out)."));
}

TEST_F(DocsChipsTest, ANarrowRowWrapsOntoLines30Apart)
{
    TDocsPage& page = Make();
    // The row is taken by its position among the bars, so its object name is checked before
    // anything is measured.
    QWidget* row = page.Bars().last();
    ASSERT_EQ(row->objectName(), QStringLiteral("FileTypeRow"));
    QList<QWidget*> controls;
    for (int family = 0; family < 12; ++family)
        controls << page.TypeChips().TypeChip(family);
    controls << page.TypeChips().TypeAllButton() << page.TypeChips().FolderChip();
    // The widths go from one line for all fourteen controls down to a row that needs at least
    // five.
    for (int width : {1900, 520, 260}) {
        page.resize(width, 700);
        page.show();
        // The new size reaches the row through events, so the geometry is read only after they
        // were handled.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        int lines = 0;
        QList<QRect> placed;
        for (QWidget* control : controls) {
            const QRect rect = control->geometry();
            // Lines start at 0, 30, 60 and so on; with controls 26 high that leaves a gap of 4
            // between them.
            EXPECT_EQ(rect.top() % 30, 0) << width;
            EXPECT_EQ(rect.height(), 26) << width;
            // QRect's right() is the last column inside the rectangle, so the limit is the row's
            // width less one.
            EXPECT_LE(rect.right(), row->width() - 1) << width;
            for (const QRect& other : placed)
                EXPECT_FALSE(rect.intersects(other)) << width;
            placed << rect;
            lines = std::max(lines, rect.top() / 30 + 1);
        }
        // The last line has no gap below it: three lines make 2 * 30 + 26 = 86.
        EXPECT_EQ(row->height(), (lines - 1) * 30 + 26) << width;
        if (width == 1900)
            EXPECT_EQ(lines, 1);
        else
            EXPECT_GT(lines, width == 260 ? 4 : 1) << width;
    }
}

}  // namespace

TEST_F(DocsChipsTest, EveryChipsCaptionReachesFourAndAHalfToOneAgainstItsFillInEveryLook)
{
    // The settings file is written into this folder below, before any page has been made.
    QDir().mkpath(Env.ConfigFolder());
    for (int look = 0; look < LookCount(); ++look) {
        if (LookKey(look) == QLatin1String("system"))
            continue;  // it wears Graphite or Clean Light
        // Each look starts from a clean state, so the one before cannot carry over. The settings
        // file has to be written before ApplyStartupLook, which takes the look from it.
        pelidor::testing::ResetLook();
        test::WriteFileBytes(Env.ConfigFolder() + QStringLiteral("/settings.ini"),
                             "[View]\nTheme=" + LookKey(look).toUtf8() + "\n");
        ApplyStartupLook();
        // Without this check a look that failed to load would go unnoticed, and the colours of
        // another one would be measured under its name.
        ASSERT_EQ(CurrentLookCaption(), LookCaption(look));
        QList<std::pair<QString, TChipPaint>> chips;
        // Both states are collected, since the chips change colour when switched: thirteen chips
        // on and off make 26 pairs for each look.
        for (const bool on : {true, false}) {
            const QString state = on ? QStringLiteral(" on") : QStringLiteral(" off");
            for (int family = 0; family < 12; ++family)
                chips.append({DocTypeNames(family) + state, TypeChipPaint(family, on)});
            chips.append({QStringLiteral("Folder names too") + state, FolderChipPaint(on)});
        }
        // 4.5 to 1 is the least contrast that WCAG level AA asks for in text of normal size.
        for (const auto& [name, paint] : chips)
            EXPECT_GE(ContrastRatio(paint.Text, paint.Fill), 4.5)
                << LookCaption(look).toStdString() << ": " << name.toStdString() << ' '
                << ColorToHex(paint.Text).toStdString() << " on " << ColorToHex(paint.Fill).toStdString();
    }
    // The look is shared by the whole process, so it is put back for the tests that run
    // afterwards.
    pelidor::testing::ResetLook();
}
