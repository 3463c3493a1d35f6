/*
 * Checks the settings part of the Documents page in two layers. The first tests call the rules as
 * plain functions: they build folders, disks and snapshots by hand and compare the rows, captions
 * and texts that come back. The others build the section on a real page in a scroll area, with a
 * store in memory and made-up volumes, then click its widgets and look at the profile, the store
 * and the status lines. Make() loads the profile before it builds the section and then forgets the
 * earlier statuses, so tests see only what their own clicks cause. Work runs in the background, so
 * Settle() or a wait comes before results are read.
 */
#include "documents/page/DocsPage.h"
#include "documents/page/DocsPageInstall.h"

#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/DocPlaces.h"
#include "documents/page/DocsPageWidgets.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/settings/DocsSettingsRules.h"
#include "documents/page/settings/DocsSettingsSection.h"
#include "platform/Errors.h"
#include "support/FakeVolumes.h"
#include "support/TestEnv.h"
#include "documents/page/pointer/DocsPointer.h"
#include "documents/page/reading/DocsReading.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <mutex>

using namespace pelidor;
using test::FakeVolumes;
using test::Volume;
using test::WaitUntil;

namespace {

// ---- builders ---------------------------------------------------------------------------------

TDocRoot Root(const QString& id, const QString& name, TRootKind kind = rkFolder, const QString& fullPath = {})
{
    TDocRoot root;
    root.Id = id;
    root.Name = name;
    root.Kind = kind;
    root.FullPath = fullPath;
    return root;
}

TDocRoot Removable(const QString& id, const QString& label, const QString& serial, bool bySerial = false)
{
    // The label also serves as the name, as for a disk added without a name of its own. bySerial
    // marks a disk that is recognised by its serial number, whatever its label says.
    TDocRoot root = Root(id, label, rkRemovable);
    root.VolumeLabel = label;
    root.VolumeSerial = serial;
    root.BySerial = bySerial;
    return root;
}

TDiskInfo Disk(const QString& drive, const QString& label, const QString& serial, bool optical = false)
{
    TDiskInfo disk;
    disk.Drive = drive;
    disk.VolumeLabel = label;
    disk.Serial = serial;
    disk.Optical = optical;
    // A disk built here is either optical or removable; a fixed disk is made by clearing Removable
    // afterwards, as the button test does.
    disk.Removable = !optical;
    // Worked out from the label by the program's own rule, so a test gets a generic disc simply by
    // using a label such as DVD_VIDEO.
    disk.Generic = IsGenericDiscLabel(label);
    return disk;
}

TFoundRoot Found(const QString& id, const QString& path, bool offline = false)
{
    TFoundRoot found;
    found.Id = id;
    found.Path = path;
    found.Offline = offline;
    return found;
}

QStringList Titles(const QList<TDocRow>& rows)
{
    QStringList out;
    for (const TDocRow& row : rows)
        out << row.Title;
    return out;
}

// Keeps the profile text in memory and counts the saves, so tests can tell whether a click has
// written anything. Load and Save take the lock because saving and loading can run off the UI
// thread; tests read the members directly once things have settled.
class MemoryStore final : public IProfileStore {
public:
    QString Where() override { return QStringLiteral("memory"); }
    bool Load(QString& text) override
    {
        std::lock_guard lock(Lock);
        text = Text;
        // Empty text counts as nothing stored, so a test that leaves Text alone starts with a
        // fresh profile.
        return !Text.isEmpty();
    }
    void Save(const QString& text) override
    {
        std::lock_guard lock(Lock);
        Text = text;
        ++Writes;
    }
    double ChangedAt() override { return 0; }
    bool OnServer() const override { return false; }
    std::mutex Lock;
    QString Text;
    int Writes = 0;
};

void Settle()
{
    // More than one round, because finished work can hand its result to the UI thread, and
    // handling that can start new work, such as a save. Each round waits for the workers and then
    // lets the page take their results.
    for (int round = 0; round < 3; ++round) {
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        QCoreApplication::processEvents();
    }
}

}  // namespace

// ---- the rules ----------------------------------------------------------------------------------

TEST(DocsSettingsRules, RowsShowEachFolderWithItsStateHere)
{
    // A default input is not loaded yet, which is a different state from a loaded profile without
    // folders.
    TSettingsRootsInput in;
    EXPECT_EQ(Titles(BuildSettingsRootRows(in)), QStringList{QStringLiteral("Loading...")});
    in.Loaded = true;
    const QList<TDocRow> empty = BuildSettingsRootRows(in);
    ASSERT_EQ(empty.size(), 1);
    EXPECT_EQ(empty[0].Title, QStringLiteral("No folders yet"));
    EXPECT_EQ(empty[0].Detail, QStringLiteral("Use Add folder below, or one of the buttons under it"));
    // A hint row has tag -1, so it can't be mistaken for folder 0. The rows of real folders carry
    // their index in the profile, as checked further down.
    EXPECT_EQ(empty[0].Tag, -1);
    EXPECT_TRUE(empty[0].Dimmed);

    TDocRoot disc = Removable(QStringLiteral("{D}"), QStringLiteral("Holiday"), QStringLiteral("1A2B3C4D"));
    disc.Optical = true;
    in.Roots = {Root(QStringLiteral("{A}"), QStringLiteral("Office")), Root(QStringLiteral("{B}"), QStringLiteral("Old"), rkDocuments),
                Root(QStringLiteral("{C}"), QStringLiteral("New")), disc};
    TDocSnapshot snap;
    // Three of the four folders are known here. {A} is found under an id in another case, {B} has
    // no path, {C} is missing and so still being looked for, and {D} is a disc that is not in the
    // drive.
    snap.Roots = {Found(QStringLiteral("{a}"), QStringLiteral("/srv/office")), Found(QStringLiteral("{B}"), QString()),
                  Found(QStringLiteral("{D}"), QString(), true)};
    in.Snapshot = &snap;
    // Supplies the catalog text for a disc that is away. The id in it shows in the expected row
    // that the function was asked about the right folder.
    in.Catalog = [](const QString& id) { return QStringLiteral("not cataloged yet ") + id; };
    QList<TDocRow> rows = BuildSettingsRootRows(in);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].Title, QStringLiteral("Office   (Folder)"));
    EXPECT_EQ(rows[0].Detail, QStringLiteral("/srv/office"));  // the id matched in any case
    EXPECT_FALSE(rows[0].Dimmed);
    EXPECT_EQ(rows[1].Title, QStringLiteral("Old   (Documents)"));
    EXPECT_EQ(rows[1].Detail, QStringLiteral("Not found on this computer"));
    EXPECT_TRUE(rows[1].Dimmed);
    EXPECT_EQ(rows[2].Detail, QStringLiteral("Looking for it on this computer..."));
    EXPECT_FALSE(rows[2].Dimmed);
    EXPECT_EQ(rows[3].Title, QStringLiteral("Holiday   (USB or external drive)"));
    EXPECT_EQ(rows[3].Detail, QStringLiteral("Disc \"Holiday\"   Not found on this computer   not cataloged yet {D}   "
                                             "(put in disc \"Holiday\")"));
    for (qint32 i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].Tag, i);

    // Changes the text of {C}, the folder that is not in the snapshot yet: the same row that was
    // being looked for is now being read.
    in.Reading = true;
    EXPECT_EQ(BuildSettingsRootRows(in)[2].Detail, QStringLiteral("Reading its files now (progress below the list)..."));
}

TEST(DocsSettingsRules, SuggestionsLeaveOutPlacesThatAreInTheListWhole)
{
    const QList<TFoundKind> found = {{rkDocuments, QStringLiteral("/home/ann/Documents")},
                                     {rkDesktop, QStringLiteral("/home/ann/Desktop")},
                                     {rkDropbox, QStringLiteral("/home/ann/Dropbox")}};
    TDocRoot part = Root(QStringLiteral("{1}"), QStringLiteral("Clients"), rkDropbox);
    part.SubPath = QStringLiteral("Clients");  // a folder inside Dropbox is not Dropbox whole
    const QList<TFoundKind> shown =
        SuggestedPlaces(found, {Root(QStringLiteral("{2}"), QStringLiteral("Desktop"), rkDesktop), part});
    // Desktop is in the list whole and so is not offered again. Dropbox still is, as just its
    // sub-folder Clients is in the list.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].Kind, rkDocuments);
    EXPECT_EQ(shown[1].Kind, rkDropbox);
}

TEST(DocsSettingsRules, DuplicatesBySameIdKindAndSubPathOrFullPath)
{
    TDocRoot dropbox = Root(QStringLiteral("{AAA}"), QStringLiteral("Clients"), rkDropbox, QStringLiteral("/home/ann/Dropbox/Clients"));
    dropbox.SubPath = QStringLiteral("Clients");
    const QList<TDocRoot> roots = {Root(QStringLiteral("{F}"), QStringLiteral("Office"), rkFolder, QStringLiteral("/srv/office")),
                                   dropbox};
    struct Case {
        const char* what;
        TDocRoot root;
        qint32 index;
    };
    // The same Dropbox folder as seen on another computer: id and full path differ, but kind and
    // SubPath agree, and that is enough to count as the same.
    TDocRoot otherComputer = Root(QStringLiteral("{NEW}"), QStringLiteral("Clients"), rkDropbox, QStringLiteral("/home/bob/Dropbox/Clients"));
    otherComputer.SubPath = QStringLiteral("Clients");
    TDocRoot otherSub = otherComputer;
    otherSub.SubPath = QStringLiteral("Private");
    otherSub.FullPath = QStringLiteral("/home/bob/Dropbox/Private");
    const Case cases[] = {
        {"the same id in another case", Root(QStringLiteral("{aaa}"), QStringLiteral("X"), rkFolder, QStringLiteral("/x")), 1},
        {"the same full path", Root(QStringLiteral("{N}"), QStringLiteral("Office"), rkFolder, QStringLiteral("/srv/office")), 0},
        {"a path that differs in case", Root(QStringLiteral("{N}"), QStringLiteral("office"), rkFolder, QStringLiteral("/srv/Office")), -1},
        {"Dropbox under another user name", otherComputer, 1},
        {"another folder of Dropbox", otherSub, -1},
        {"two plain folders share no kind", Root(QStringLiteral("{N}"), QStringLiteral("Y"), rkFolder, QStringLiteral("/y")), -1},
    };
    // The result is the index of the folder already in the list, or -1 if it is new. An id counts
    // in any case, but a full path has to match exactly: /srv/Office is not /srv/office. Two plain
    // folders share a kind without being the same folder, so for them the kind proves nothing.
    for (const Case& c : cases)
        EXPECT_EQ(DuplicateRootIndex(roots, c.root), c.index) << c.what;
}

TEST(DocsSettingsRules, WhichRootADiskIs)
{
    // Label and serial fit the first disk asked about, but this entry is one folder on it. It
    // stands first in the list to show that it is passed over and index 2 is found.
    TDocRoot inside = Removable(QStringLiteral("{S}"), QStringLiteral("PHOTOS"), QStringLiteral("11111111"));
    inside.SubPath = QStringLiteral("2024");  // a folder on the disk, not the disk
    TDocRoot folder = Root(QStringLiteral("{F}"), QStringLiteral("PHOTOS"));
    folder.VolumeLabel = QStringLiteral("PHOTOS");
    const QList<TDocRoot> roots = {
        inside,
        folder,
        Removable(QStringLiteral("{L}"), QStringLiteral("Photos"), QStringLiteral("11111111")),
        Removable(QStringLiteral("{N}"), QStringLiteral("NOSERIAL"), QString()),
        Removable(QStringLiteral("{B}"), QStringLiteral("TRAVEL"), QStringLiteral("22222222"), true),
        Removable(QStringLiteral("{G}"), QStringLiteral("DVD_VIDEO"), QStringLiteral("33333333")),
    };
    struct Case {
        TDiskInfo disk;
        qint32 index;
    };
    // A disk normally needs the right label, in any case, and also the right serial if the folder
    // has one stored. With BySerial the label no longer counts: RENAMED with 22222222 is still
    // folder 4, while TRAVEL with 55555555 is not. For the generic DVD_VIDEO the serial decides
    // which disc it is.
    const Case cases[] = {
        {Disk(QStringLiteral("/media/a"), QStringLiteral("photos"), QStringLiteral("11111111")), 2},  // label and serial
        {Disk(QStringLiteral("/media/a"), QStringLiteral("PHOTOS"), QStringLiteral("99999999")), -1}, // same label, other serial
        {Disk(QStringLiteral("/media/a"), QStringLiteral("NOSERIAL"), QStringLiteral("44444444")), 3}, // root without serial
        {Disk(QStringLiteral("/media/a"), QStringLiteral("RENAMED"), QStringLiteral("22222222")), 4},  // by serial: any label
        {Disk(QStringLiteral("/media/a"), QStringLiteral("TRAVEL"), QStringLiteral("55555555")), -1},
        {Disk(QStringLiteral("/media/cd"), QStringLiteral("DVD_VIDEO"), QStringLiteral("33333333"), true), 5},
        {Disk(QStringLiteral("/media/cd"), QStringLiteral("DVD_VIDEO"), QStringLiteral("66666666"), true), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindDiskRoot(roots, c.disk), c.index) << c.disk.VolumeLabel.toStdString() << " " << c.disk.Serial.toStdString();
}

TEST(DocsSettingsRules, DiskButtonsNameTheDriveTheLabelAndForAGenericLabelTheSerial)
{
    TDiskButton stick = DiskButtonOf(Disk(QStringLiteral("/media/ann/R&D"), QStringLiteral("R&D"), QStringLiteral("ABCD1234")), false);
    // The "&" is doubled because a button would otherwise take it as the mark of a shortcut key
    // and not show it. The hint is not a button caption, so there it stays single.
    EXPECT_EQ(stick.Caption, QStringLiteral("/media/ann/R&&D  R&&D"));
    EXPECT_EQ(stick.Hint, QStringLiteral("USB stick or card in /media/ann/R&D, label \"R&D\", serial number ABCD-1234. It is "
                                         "known by its label under any drive letter."));
    TDiskButton dvd = DiskButtonOf(Disk(QStringLiteral("/media/cd"), QStringLiteral("DVD_VIDEO"), QStringLiteral("1A2B3C4D"), true), true);
    // A generic label does not tell one disc from another, so the caption adds the serial number,
    // split in the middle into two groups of four.
    EXPECT_EQ(dvd.Caption, QStringLiteral("/media/cd  DVD_VIDEO (1A2B-3C4D) - added"));
    EXPECT_TRUE(dvd.Added);
    EXPECT_EQ(dvd.Hint, QStringLiteral("CD/DVD in /media/cd, label \"DVD_VIDEO\" (many disks have it), serial number 1A2B-3C4D. "
                                       "It is known by the serial number; give it your own name after adding it."));
    TDiskInfo fixed = Disk(QStringLiteral("/mnt/data2"), QString(), QStringLiteral("0A1B2C3D4E5F"));
    fixed.Removable = false;
    // Without a label the serial number is what tells the disk apart. This one has twelve digits
    // and is shown unsplit, unlike the ones with eight.
    EXPECT_EQ(DiskButtonOf(fixed, false).Caption, QStringLiteral("/mnt/data2  no label (0A1B2C3D4E5F)"));
    EXPECT_TRUE(DiskButtonOf(fixed, false).Hint.startsWith(QStringLiteral("disk in /mnt/data2, label \"\"")));
    EXPECT_EQ(DisksFoundText(2), QStringLiteral("Documents: 2 disk(s) found; click one under the list to add it."));
    EXPECT_TRUE(DisksFoundText(0).startsWith(QStringLiteral("Documents: no USB disk")));
}

TEST(DocsSettingsRules, ASecondDiskWithTheSameLabelMakesBothKnownBySerial)
{
    // Two entries share the label in different case, one with a serial number and one without.
    // Just the first of them can be switched to being known by serial.
    QList<TDocRoot> roots = {Removable(QStringLiteral("{1}"), QStringLiteral("PHOTOS"), QStringLiteral("11111111")),
                             Removable(QStringLiteral("{0}"), QStringLiteral("photos"), QString())};
    const TDiskInfo second = Disk(QStringLiteral("/media/b"), QStringLiteral("PHOTOS"), QStringLiteral("22222222"));
    // The result says whether the label was shared with a disk already in the list. DiskAddedText
    // is given this below and turns it into the request for a name of one's own.
    EXPECT_TRUE(AppendDiskRoot(roots, RootFromDisk(second), second));
    ASSERT_EQ(roots.size(), 3);
    EXPECT_TRUE(roots[0].BySerial);
    EXPECT_FALSE(roots[1].BySerial);  // no serial to be known by
    EXPECT_TRUE(roots[2].BySerial);
    // The new disk gets the serial number in its name, as two rows called PHOTOS could not be told
    // apart.
    EXPECT_EQ(roots[2].Name, QStringLiteral("PHOTOS (2222-2222)"));
    bool problem = false;
    EXPECT_EQ(DiskAddedText(roots[2], second, true, problem),
              QStringLiteral("Documents: added the disk /media/b and reading its files. Its label is not enough to know "
                             "it, so it is known by its serial number 2222-2222. Type your own name for it next to Rename "
                             "(for example the name on its sticker)."));
    EXPECT_TRUE(problem);

    // A generic label is never shared: such disks are known by serial from the start.
    QList<TDocRoot> discs = {Removable(QStringLiteral("{G}"), QStringLiteral("DVD_VIDEO"), QStringLiteral("33333333"))};
    const TDiskInfo dvd = Disk(QStringLiteral("/media/cd"), QStringLiteral("DVD_VIDEO"), QStringLiteral("44444444"), true);
    EXPECT_FALSE(AppendDiskRoot(discs, RootFromDisk(dvd), dvd));
    EXPECT_EQ(discs[1].Name, QStringLiteral("DVD_VIDEO"));
    EXPECT_TRUE(discs[1].BySerial);

    const TDiskInfo own = Disk(QStringLiteral("/media/c"), QStringLiteral("Smith"), QStringLiteral("55555555"));
    // A label that is its owner's alone gives the short text and sets problem back to false,
    // although it was true from the call before.
    EXPECT_EQ(DiskAddedText(RootFromDisk(own), own, false, problem),
              QStringLiteral("Documents: added the disk \"Smith\". Reading its files..."));
    EXPECT_FALSE(problem);
}

TEST(DocsSettingsRules, TheReadingRow)
{
    test::LocaleScope locale{QLocale(QLocale::English, QLocale::UnitedStates)};
    // Passed by reference and changed by each call, so the bar's position is carried from one
    // report to the next; whoever calls has to keep it.
    int step = 0;
    TReadRowMode mode;
    // Without an expected count the bar moves on by 7 per report.
    QList<int> values;
    // Each report adds 7: the fifteenth shows 98, and the next one would be 105, so it starts over
    // at 5.
    for (int i = 0; i < 16; ++i)
        values << ReadRowOf(mode, i, 0, QString(), step).Value;
    EXPECT_EQ(values, (QList<int>{0, 7, 14, 21, 28, 35, 42, 49, 56, 63, 70, 77, 84, 91, 98, 5}));
    // A file count of -1 means that the reading has ended. The row is hidden, its text emptied and
    // the step put back to 0.
    TReadRow ended = ReadRowOf(mode, -1, 0, QString(), step);
    EXPECT_FALSE(ended.Shown);
    EXPECT_TRUE(ended.Text.isEmpty());
    EXPECT_EQ(ReadRowOf(mode, 0, 0, QString(), step).Value, 0);  // the next reading starts at 0

    // With an expected number of folders the value is a percentage: 60 of 120 gives 50. It stops
    // at 99 even for 300 of 120, so the bar does not look finished while the reading still goes
    // on.
    mode.Expect = 120;
    EXPECT_EQ(ReadRowOf(mode, 5, 119, QString(), step).Value, 99);
    EXPECT_EQ(ReadRowOf(mode, 5, 300, QString(), step).Value, 99);
    EXPECT_EQ(ReadRowOf(mode, 5, 60, QString(), step).Value, 50);

    const TReadRow full = ReadRowOf(mode, 12345, 1200, QStringLiteral("/srv/R&D"), step);
    EXPECT_TRUE(full.Shown);
    EXPECT_EQ(full.Text, QStringLiteral("Reading the folders: 12,345 files in 1,200 folders so far. Now in /srv/R&D"));
    mode.Only = true;
    // One folder is written as "1 folder", without the plural.
    EXPECT_EQ(ReadRowOf(mode, 3, 1, QString(), step).Text,
              QStringLiteral("Reading the new folder or disk: 3 files in 1 folder so far"));
    // Only is still set here, so this also shows that Quiet decides when both are on.
    mode.Quiet = true;
    EXPECT_TRUE(ReadRowOf(mode, 3, 1, QString(), step).Text.startsWith(QStringLiteral("Checking the folders again quietly: ")));
}

// ---- the section on the page ----------------------------------------------------------------------

class DocsSettingsTest : public test::EnvTest {
protected:
    void SetUp() override
    {
        Store = std::make_shared<MemoryStore>();
        // The same store object is handed out each time, so a test can look into what the page has
        // saved and loaded through it.
        DocsSeams().MakeStore = [this](const QString&) { return Store; };
        Volumes = std::make_shared<FakeVolumes>();
        SetVolumeProvider(Volumes);
        // A problem is kept with a "!" in front, so one string comparison covers both the text and
        // its kind. Host.StatusText takes the mark off again before the page sees it.
        Host.Status = [this](const QString& text, bool problem) { Statuses << (problem ? QStringLiteral("!") : QString()) + text; };
        Host.StatusText = [this] { return LastStatus().startsWith(u'!') ? LastStatus().mid(1) : LastStatus(); };
        Host.Dialog = [this](bool open) { Dialogs << open; };
    }
    void TearDown() override
    {
        // The page goes first, then the scroll area with the section's widgets. Settle lets work
        // that is still running come to an end before the seams, the folder picker and the volumes
        // it may use are put back.
        Page.reset();
        Scroll.reset();
        Settle();
        DocsSeams() = {};
        TDocsPage::PickFolderSeam() = SavedPick;
        SetVolumeProvider(nullptr);
    }
    // A loaded page with its Settings section built.
    TDocsPage& Make(bool load = true)
    {
        // With load false the page stays as it is before its profile has arrived, for the test of
        // that state.
        Page = std::make_unique<TDocsPage>(nullptr, Host);
        if (load) {
            Page->LoadProfile();
            EXPECT_TRUE(WaitUntil([&] { return Page->ProfileLoaded(); }));
            Settle();
        }
        Scroll = std::make_unique<QScrollArea>();
        Scroll->resize(900, 700);
        Scroll->show();
        Page->SettingsSection().BuildSettings(Scroll.get());
        // Drops what loading and building reported, so a test can compare the whole list of
        // statuses with what it caused itself.
        Statuses.clear();
        return *Page;
    }
    QString Folder(const QString& name)
    {
        const QString path = Env.Path(name);
        QDir().mkpath(path);
        return path;
    }
    QStringList RowTitles() const { return Titles(Page->SettingsSection().SettingsRootsModel()->Rows()); }
    QList<QPushButton*> Buttons(QWidget* box) const
    {
        // Looks at direct children alone, so buttons nested deeper in the box are not mixed in.
        return box->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    }
    QString LastStatus() const { return Statuses.isEmpty() ? QString() : Statuses.last(); }
    template <typename T>
    T* Named(const char* name) const
    {
        // Finds a widget by its object name, so renaming one in the section breaks the tests that
        // ask for it. A missing one is reported by name, and null is returned.
        T* found = Scroll->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    // The place button with the caption, or null.
    QPushButton* PlaceButton(const QString& caption) const
    {
        for (QPushButton* button : Buttons(Named<QWidget>("SettingsProfileRow")))
            if (button->text() == caption)
                return button;
        return nullptr;
    }
    QStringList CheckedTypes() const
    {
        // The buttons are asked in a fixed order and all that are pressed are listed, so comparing
        // with a list of one also shows that the others are up.
        QStringList checked;
        for (const char* name : {"SettingsTypeAll", "SettingsTypeCommon", "SettingsTypeCustom"})
            if (Named<QPushButton>(name)->isChecked())
                checked << QLatin1String(name);
        return checked;
    }
    void Select(qint32 tag)
    {
        // Goes by the folder's index in the profile, which the row carries as its tag, and takes
        // the same way as a click on that row.
        Page->SettingsSection().SettingsRootClick(Page->SettingsSection().SettingsRootsModel()->RowOfTag(tag));
    }

    std::shared_ptr<MemoryStore> Store;
    std::shared_ptr<FakeVolumes> Volumes;
    TPageHost Host;
    QStringList Statuses;
    QList<bool> Dialogs;
    std::unique_ptr<TDocsPage> Page;
    std::unique_ptr<QScrollArea> Scroll;
    // Saved when the fixture is built, before a test can put in its own picker, and given back in
    // TearDown.
    std::function<QString(QWidget*, const QString&)> SavedPick = TDocsPage::PickFolderSeam();
};

TEST_F(DocsSettingsTest, TheSectionBeforeAndAfterTheProfileIsLoaded)
{
    TDocsPage& page = Make(false);
    EXPECT_EQ(RowTitles(), QStringList{QStringLiteral("Loading...")});
    page.SettingsSection().AddFolderClick();
    page.SettingsSection().AddDiskClick();
    // One line for each of the two clicks. Neither may open a dialog or start looking for disks
    // while there is no profile to add to.
    EXPECT_EQ(Statuses, QStringList(2, QStringLiteral("Documents: still loading, try again in a moment.")));
    EXPECT_TRUE(Dialogs.isEmpty());
    EXPECT_FALSE(page.SettingsSection().DiskLooking());

    // Loaded after the section was built, so this also checks that the section fills itself again
    // when the profile arrives.
    page.LoadProfile();
    ASSERT_TRUE(WaitUntil([&] { return page.ProfileLoaded(); }));
    Settle();
    EXPECT_EQ(RowTitles(), QStringList{QStringLiteral("No folders yet")});
    const QList<QLabel*> none = page.SettingsSection().SettingsDisks()->findChildren<QLabel*>();
    ASSERT_EQ(none.size(), 1);
    EXPECT_EQ(none[0]->text(), QStringLiteral("Click Add removable disk to list them."));
}

TEST_F(DocsSettingsTest, AFolderAddedTwiceIsListedOnceAndKeepsWhatItCarries)
{
    TDocsPage& page = Make();
    const QString office = Folder(QStringLiteral("Office"));
    test::WriteFileBytes(office + QStringLiteral("/offer.pdf"), "x");
    test::WriteFileBytes(office + QStringLiteral("/plan.docx"), "x");
    // Markers are off for the first adding, so this folder gets into the list without a marker
    // file. The second half of the test depends on that.
    page.Profile().MarkFolders = false;
    page.SettingsSection().AddRootFromPath(office);
    // Shown at once, before the background part has looked at the folder; the result is checked
    // after Settle.
    EXPECT_EQ(LastStatus(), QStringLiteral("Documents: adding ") + office + QStringLiteral("..."));
    Settle();
    ASSERT_EQ(page.Profile().Roots.size(), 1);
    const QString id = page.Profile().Roots[0].Id;
    EXPECT_TRUE(Statuses.contains(QStringLiteral("Documents: added Office. Reading its files...")));
    // The status does not outlast the reading: it says what was read.
    ASSERT_TRUE(WaitUntil([&] { return !page.Reading().Indexing(); }));
    Settle();
    EXPECT_EQ(LastStatus(), QStringLiteral("Documents: added Office. 2 files read."));
    EXPECT_EQ(FolderPathOf(id), office);
    EXPECT_EQ(RowTitles(), QStringList{QStringLiteral("Office   (Folder)")});
    EXPECT_TRUE(Store->Text.contains(id));

    // Added again with markers on: nothing is written into the folder, whose root has no
    // marker, so the root is still found there.
    page.Profile().MarkFolders = true;
    // The trailing slash makes the text different but means the same folder, so it has to be
    // recognised as already listed.
    page.SettingsSection().AddRootFromPath(office + QLatin1Char('/'));
    Settle();
    EXPECT_EQ(LastStatus(), QStringLiteral("Documents: Office is in the list already."));
    EXPECT_EQ(page.Profile().Roots.size(), 1);
    EXPECT_TRUE(ReadFolderMarker(office).isEmpty());
    EXPECT_EQ(ResolveRootPath(page.Profile().Roots[0], FolderPathOf(id)), office);
}

TEST_F(DocsSettingsTest, AFolderWithAMarkerKeepsItsIdAndAFolderWithoutGetsOne)
{
    TDocsPage& page = Make();
    const QString kept = Folder(QStringLiteral("Shared"));
    QString error;
    // A folder that comes with a marker, as if it had been added before. The id in it has to be
    // taken over, not replaced by a new one.
    ASSERT_TRUE(WriteFolderMarker(kept, QStringLiteral("{11111111-2222-3333-4444-555555555555}"), QStringLiteral("Shared"), error));
    const QString fresh = Folder(QStringLiteral("Fresh"));
    page.SettingsSection().AddRootFromPath(kept);
    // Waits before the next folder is added, so that the order of the two in the profile is
    // certain.
    Settle();
    page.SettingsSection().AddRootFromPath(fresh);
    Settle();
    ASSERT_EQ(page.Profile().Roots.size(), 2);
    EXPECT_EQ(page.Profile().Roots[0].Id, QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    EXPECT_TRUE(page.Profile().Roots[0].Marked);
    EXPECT_TRUE(page.Profile().Roots[1].Marked);
    EXPECT_EQ(ReadFolderMarker(fresh), page.Profile().Roots[1].Id);

    // A marker that cannot be written: the folder is added all the same, unmarked.
    const QString blocked = Folder(QStringLiteral("Blocked"));
    // A folder with the marker's name stands where the marker file should go, so writing it has to
    // fail.
    QDir().mkpath(blocked + QLatin1Char('/') + kFolderMarkerName);
    page.SettingsSection().AddRootFromPath(blocked);
    Settle();
    ASSERT_EQ(page.Profile().Roots.size(), 3);
    EXPECT_FALSE(page.Profile().Roots[2].Marked);
    EXPECT_TRUE(LastStatus().startsWith(QStringLiteral("!Documents: added Blocked, but the small marker file could not be "
                                                        "written (")));
    EXPECT_TRUE(LastStatus().endsWith(QStringLiteral("). It is still found by its kind and path.")));
}

TEST_F(DocsSettingsTest, TheFolderDialogIsBracketedAndAPickedFolderIsAdded)
{
    TDocsPage& page = Make();
    const QString picked = Folder(QStringLiteral("Picked"));
    QString caption;
    // An empty path stands for a cancelled dialog. The caption is kept to check what the user was
    // asked.
    TDocsPage::PickFolderSeam() = [&](QWidget*, const QString& text) {
        caption = text;
        return QString();
    };
    page.SettingsSection().AddFolderClick();  // cancelled
    Settle();
    EXPECT_EQ(caption, QStringLiteral("Pick a folder to search on the Documents page"));
    EXPECT_TRUE(page.Profile().Roots.isEmpty());
    TDocsPage::PickFolderSeam() = [](QWidget*, const QString&) -> QString { throw Exception(QStringLiteral("no dialog")); };
    EXPECT_THROW(page.SettingsSection().AddFolderClick(), Exception);
    TDocsPage::PickFolderSeam() = [&](QWidget*, const QString&) { return picked; };
    page.SettingsSection().AddFolderClick();
    Settle();
    // Three openings, each followed by its closing: cancelled, ended by an exception, and picked.
    // The host has to hear of the end even when the dialog throws.
    EXPECT_EQ(Dialogs, (QList<bool>{true, false, true, false, true, false}));
    ASSERT_EQ(page.Profile().Roots.size(), 1);
    EXPECT_EQ(page.Profile().Roots[0].FullPath, picked);
}

TEST_F(DocsSettingsTest, AFoundPlaceIsOfferedUntilItIsAdded)
{
    const QString documents = Env.Home() + QStringLiteral("/Documents");
    // Created before Make(), so the place is there when the section looks for ones to suggest.
    QDir().mkpath(documents);
    TDocsPage& page = Make();
    QList<QPushButton*> offers = Buttons(page.SettingsSection().SettingsSuggest());
    QStringList captions;
    for (QPushButton* button : offers)
        captions << button->text();
    ASSERT_TRUE(captions.contains(QStringLiteral("Add Documents"))) << captions.join(u',').toStdString();
    QPushButton* add = offers[captions.indexOf(QStringLiteral("Add Documents"))];
    EXPECT_EQ(add->toolTip(), documents);
    add->click();
    Settle();
    ASSERT_EQ(page.Profile().Roots.size(), 1);
    EXPECT_EQ(page.Profile().Roots[0].Kind, rkDocuments);
    // The buttons are fetched again, because the suggestions are built anew after the adding and
    // the pointers from before can't be relied on.
    for (QPushButton* button : Buttons(page.SettingsSection().SettingsSuggest()))
        EXPECT_NE(button->text(), QStringLiteral("Add Documents"));
}

TEST_F(DocsSettingsTest, ADvdWithAGenericLabelIsKnownBySerialAndAsksForAName)
{
    // Two volumes are present, but just the disc may be offered: the fixed one at "/" is not
    // counted in the status below.
    Volumes->List = {Volume(QStringLiteral("/"), TDriveType::Fixed, QString(), QStringLiteral("AAAA"), true),
                     Volume(QStringLiteral("/media/ann/DVD_VIDEO"), TDriveType::Optical, QStringLiteral("DVD_VIDEO"),
                            QStringLiteral("1A2B3C4D"))};
    TDocsPage& page = Make();
    page.SettingsSection().AddDiskClick();
    EXPECT_TRUE(page.SettingsSection().DiskLooking());
    page.SettingsSection().AddDiskClick();  // one search at a time
    Settle();
    EXPECT_FALSE(page.SettingsSection().DiskLooking());
    // Comparing the whole list shows that the second click neither started another search nor said
    // anything.
    EXPECT_EQ(Statuses, (QStringList{QStringLiteral("Documents: looking for disks and discs in the drives..."),
                                     QStringLiteral("Documents: 1 disk(s) found; click one under the list to add it.")}));
    QList<QPushButton*> buttons = Buttons(page.SettingsSection().SettingsDisks());
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("/media/ann/DVD_VIDEO  DVD_VIDEO (1A2B-3C4D)"));

    buttons[0]->click();
    // Checked without waiting: the root is in the profile as soon as the click returns, while the
    // reading of its files goes on in the background.
    ASSERT_EQ(page.Profile().Roots.size(), 1);
    const TDocRoot& disc = page.Profile().Roots[0];
    EXPECT_EQ(disc.Name, QStringLiteral("DVD_VIDEO"));
    EXPECT_TRUE(disc.BySerial);
    EXPECT_TRUE(disc.Optical);
    EXPECT_EQ(FolderPathOf(disc.Id), QStringLiteral("/media/ann/DVD_VIDEO"));
    EXPECT_EQ(LastStatus(), QStringLiteral("!Documents: added the disc /media/ann/DVD_VIDEO and reading its files. Its "
                                           "label is not enough to know it, so it is known by its serial number "
                                           "1A2B-3C4D. Type your own name for it next to Rename (for example the name "
                                           "on its sticker)."));
    EXPECT_EQ(page.SettingsSection().SettingsName()->text(), QStringLiteral("DVD_VIDEO"));
    // The whole name is selected, so that typing replaces it straight away.
    EXPECT_EQ(page.SettingsSection().SettingsName()->selectedText(), QStringLiteral("DVD_VIDEO"));
    EXPECT_EQ(page.SettingsSection().SettingsRoots()->currentIndex().row(), 0);
    buttons = Buttons(page.SettingsSection().SettingsDisks());
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_TRUE(buttons[0]->text().endsWith(QStringLiteral(" - added")));
    EXPECT_FALSE(buttons[0]->isEnabled());

    // Its own name, typed and taken with Enter.
    page.SettingsSection().SettingsName()->setText(QStringLiteral("  Wedding 2019 "));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(page.SettingsSection().SettingsName(), &enter);
    // An accepted key press is not passed on to the parent widget, so Enter renames the disc and
    // does nothing else in the window.
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(page.Profile().Roots[0].Name, QStringLiteral("Wedding 2019"));
    EXPECT_EQ(LastStatus(), QStringLiteral("Documents: renamed to Wedding 2019."));
    EXPECT_EQ(page.SettingsSection().SettingsRoots()->currentIndex().row(), 0);

    // Removed, its button may add it again.
    page.SettingsSection().RemoveRootClick();
    // Fetched again after the removal. The disc is still in the drive, so its button stays but
    // loses the "added" mark.
    buttons = Buttons(page.SettingsSection().SettingsDisks());
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_TRUE(buttons[0]->isEnabled());
    EXPECT_FALSE(buttons[0]->text().endsWith(QStringLiteral(" - added")));
}

TEST_F(DocsSettingsTest, TwoSticksWithOneLabel)
{
    Volumes->List = {
        Volume(QStringLiteral("/media/ann/PHOTOS"), TDriveType::Removable, QStringLiteral("PHOTOS"), QStringLiteral("11111111")),
        Volume(QStringLiteral("/media/ann/PHOTOS1"), TDriveType::Removable, QStringLiteral("PHOTOS"), QStringLiteral("22222222"))};
    TDocsPage& page = Make();
    page.SettingsSection().AddDiskClick();
    Settle();
    ASSERT_EQ(page.SettingsSection().Disks().size(), 2);
    page.SettingsSection().DiskButtonClick(0);
    EXPECT_EQ(LastStatus(), QStringLiteral("Documents: added the disk \"PHOTOS\". Reading its files..."));
    // As long as no other disk shares the label, the label is enough, so the first stick is not
    // tied to its serial number.
    EXPECT_FALSE(page.Profile().Roots[0].BySerial);
    // The second stick with the same label is not taken for the first.
    QList<QPushButton*> buttons = Buttons(page.SettingsSection().SettingsDisks());
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_FALSE(buttons[0]->isEnabled());
    EXPECT_TRUE(buttons[1]->isEnabled());

    page.SettingsSection().DiskButtonClick(1);
    // A reference to the page's own list, not a copy, so the size check at the end sees whether
    // the repeated click has added anything.
    const QList<TDocRoot>& roots = page.Profile().Roots;
    ASSERT_EQ(roots.size(), 2);
    // Adding the second stick changes the first one too: from now on the shared label identifies
    // neither. The first keeps its plain name, and the second gets the serial number in its name.
    EXPECT_TRUE(roots[0].BySerial);
    EXPECT_TRUE(roots[1].BySerial);
    EXPECT_EQ(roots[0].Name, QStringLiteral("PHOTOS"));
    EXPECT_EQ(roots[1].Name, QStringLiteral("PHOTOS (2222-2222)"));
    EXPECT_TRUE(LastStatus().startsWith(QStringLiteral("!Documents: added the disk /media/ann/PHOTOS1 and reading")));
    page.SettingsSection().DiskButtonClick(1);
    EXPECT_EQ(LastStatus(), QStringLiteral("Documents: that disk is in the list already."));
    EXPECT_EQ(roots.size(), 2);
}

TEST_F(DocsSettingsTest, RemovingTheShownFolderClearsThePlaceShown)
{
    TDocsPage& page = Make();
    // Put into the profile directly, so nothing tells the section. It has to be filled again
    // before its rows match the folders.
    page.Profile().Roots = {Root(QStringLiteral("{A}"), QStringLiteral("Office"), rkFolder, QStringLiteral("/srv/office")),
                            Root(QStringLiteral("{B}"), QStringLiteral("Home"), rkFolder, QStringLiteral("/srv/home"))};
    page.SettingsSection().FillSettingsRoots();
    page.SetShownPlaceIndex(1);
    page.FillPlaces();
    // Reads the title of the selected row each time it is called, as the rows of the places are
    // filled again after a removal.
    auto placeShown = [&] { return page.PlacesModel().Row(page.SelectedPlaceRow()).Title; };
    EXPECT_EQ(placeShown(), QStringLiteral("Home"));
    // No row is selected yet, so both buttons just tell what to do first.
    page.SettingsSection().RemoveRootClick();
    EXPECT_EQ(LastStatus(), QStringLiteral("Documents: click a folder in the list first, then Remove."));
    page.SettingsSection().RenameRootClick();
    EXPECT_EQ(LastStatus(), QStringLiteral("Documents: click a folder or disk in the list first, then type its name."));

    Select(1);
    EXPECT_EQ(page.SettingsSection().SettingsName()->text(), QStringLiteral("Home"));
    const int writes = Store->Writes;
    // Spaces alone count as an empty name, since the ends are trimmed before the name is looked
    // at.
    page.SettingsSection().SettingsName()->setText(QStringLiteral("   "));
    Statuses.clear();
    page.SettingsSection().RenameRootClick();  // an empty name changes nothing and says nothing
    EXPECT_TRUE(Statuses.isEmpty());
    EXPECT_EQ(page.Profile().Roots[1].Name, QStringLiteral("Home"));

    page.SettingsSection().RemoveRootClick();
    Settle();
    // The shown place was the removed folder itself. Index 1 would now point past the end of the
    // list, so the page has to go back to Recent.
    EXPECT_EQ(page.ShownPlaceIndex(), -1);
    EXPECT_EQ(placeShown(), QStringLiteral("Recent"));
    ASSERT_EQ(page.Profile().Roots.size(), 1);
    EXPECT_EQ(page.Profile().Roots[0].Id, QStringLiteral("{A}"));
    EXPECT_GT(Store->Writes, writes);
    EXPECT_EQ(LastStatus(), QStringLiteral("Documents: Home is no longer searched. Nothing was deleted."));
    EXPECT_EQ(RowTitles(), QStringList{QStringLiteral("Office   (Folder)")});
}

TEST_F(DocsSettingsTest, ARenameReachesTheSnapshotThroughACopy)
{
    TDocsPage& page = Make();
    page.Profile().Roots = {Root(QStringLiteral("{A}"), QStringLiteral("Office"), rkFolder, QStringLiteral("/srv/office"))};
    auto snap = std::make_unique<TDocSnapshot>();
    // The id is in another case than in the profile, so the renaming has to find the entry without
    // regard to case.
    snap->Roots = {Found(QStringLiteral("{a}"), QStringLiteral("/srv/office"))};
    snap->Roots[0].Name = QStringLiteral("Office");
    const IDocSnapshot before = MakeSnapshotRef(std::move(snap));
    page.SetOwnSnapshot(before);
    page.SettingsSection().FillSettingsRoots();
    Select(0);
    page.SettingsSection().SettingsName()->setText(QStringLiteral("Office (old)"));
    page.SettingsSection().RenameRootClick();
    // The row has the new name at once; the snapshot follows later.
    EXPECT_EQ(RowTitles(), QStringList{QStringLiteral("Office (old)   (Folder)")});
    // The copy is made off the UI thread and taken when it comes.
    ASSERT_TRUE(test::WaitUntil([&] { return page.Snapshot() != before; }));
    EXPECT_EQ(page.Snapshot()->Roots[0].Name, QStringLiteral("Office (old)"));
    EXPECT_EQ(before->Roots[0].Name, QStringLiteral("Office"));  // what workers hold is not changed under them

    // A list taken meanwhile (a reading's) gets the name too.
    page.SettingsSection().SettingsName()->setText(QStringLiteral("Office (new)"));
    page.SettingsSection().RenameRootClick();
    // Stands for the result of a reading that began before the renaming and so still carries the
    // old name. It is set while the renaming may still be under way, and the name must not be lost
    // with it.
    auto reading = std::make_unique<TDocSnapshot>();
    reading->Roots = {Found(QStringLiteral("{a}"), QStringLiteral("/srv/office"))};
    reading->Roots[0].Name = QStringLiteral("Office (old)");
    const IDocSnapshot read = MakeSnapshotRef(std::move(reading));
    page.SetOwnSnapshot(read);
    ASSERT_TRUE(test::WaitUntil([&] { return page.Snapshot() != read; }));
    EXPECT_EQ(page.Snapshot()->Roots[0].Name, QStringLiteral("Office (new)"));
}

TEST_F(DocsSettingsTest, TheReadingRowFollowsTheReading)
{
    TDocsPage& page = Make();
    // Of the three values the second is the mode for a newly added folder, as the text below
    // shows, and the last is the expected number of folders. With 0 there the bar moves by steps
    // of 7.
    page.SettingsSection().SetReadRowMode(false, true, 0);
    page.SettingsSection().ShowReadProgress(0, 0, QString());
    // Asks whether the bar would show inside its parent, which does not depend on whether the
    // window itself is on the screen.
    EXPECT_TRUE(page.SettingsSection().SettingsReadBar()->isVisibleTo(page.SettingsSection().SettingsReadBar()->parentWidget()));
    page.SettingsSection().ShowReadProgress(40, 3, QStringLiteral("/media/ann/PHOTOS/2024"));
    // The first report gave 0 and this is the second, so the bar stands at 7.
    EXPECT_EQ(static_cast<QProgressBar*>(page.SettingsSection().SettingsReadBar())->value(), 7);
    // Compared by its full text, since a label that fits its text to the width may show less of
    // it.
    auto* label = static_cast<docs::TFitLabel*>(page.SettingsSection().SettingsReadLabel());
    EXPECT_EQ(label->FullText(), QStringLiteral("Reading the new folder or disk: 40 files in 3 folders so far. Now in "
                                                "/media/ann/PHOTOS/2024"));
    page.SettingsSection().ShowReadProgress(-1, 0, QString());
    EXPECT_FALSE(page.SettingsSection().SettingsReadBar()->isVisibleTo(page.SettingsSection().SettingsReadBar()->parentWidget()));
    EXPECT_TRUE(label->FullText().isEmpty());
}

// ---- the right column: options, file types and the profile's place ---------------------------------

namespace {

QStringList SnapshotNames(const IDocSnapshot& snap)
{
    QStringList names;
    // An empty reference gives an empty list, so waits can call this before the first reading has
    // delivered anything.
    for (qint32 i = 0; snap && i < snap->Count; ++i)
        names << snap->Name(i);
    // Plain sorting puts capitals before small letters: "Offer.pdf" comes ahead of "notes.txt" in
    // the lists expected below.
    names.sort();
    return names;
}

QString ProfileText(const QList<TDocRoot>& roots)
{
    TDocProfile profile;
    profile.Roots = roots;
    return profile.ToText();
}

// The store of the program's own server, as far as the section looks at it.
class ServerLikeStore final : public IProfileStore {
public:
    QString Where() override { return QStringLiteral("the server pelidor.example"); }
    bool Load(QString& text) override
    {
        text.clear();
        return false;
    }
    void Save(const QString&) override {}
    double ChangedAt() override { return 0; }
    bool OnServer() const override { return true; }
};

}  // namespace

TEST_F(DocsSettingsTest, TheOptionsShowWhatIsKeptAndTheFillWritesNothingBack)
{
    TDocProfile kept;
    kept.OpenDoubleClick = true;
    kept.ExtMode = emCustom;
    kept.CustomExts = QStringLiteral(".pdf");
    Store->Text = kept.ToText();
    // Written as a value of this computer, not into the profile text: the patrol and the preview
    // are kept here, the other options in the profile.
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("PatrolAll"), QStringLiteral("1"));
    TDocsPage& page = Make();
    auto* mark = Named<QCheckBox>("SettingsMark");
    auto* dbl = Named<QCheckBox>("SettingsDouble");
    auto* preview = Named<QCheckBox>("SettingsPreview");
    auto* patrol = Named<QCheckBox>("SettingsPatrol");
    auto* custom = Named<QLineEdit>("SettingsCustomTypes");
    EXPECT_TRUE(mark->isChecked());
    EXPECT_TRUE(dbl->isChecked());
    EXPECT_TRUE(preview->isChecked());  // nothing stored: on
    EXPECT_TRUE(patrol->isChecked());
    EXPECT_EQ(CheckedTypes(), QStringList{QStringLiteral("SettingsTypeCustom")});
    EXPECT_EQ(custom->text(), QStringLiteral(".pdf"));
    EXPECT_TRUE(custom->isEnabled());
    EXPECT_EQ(mark->toolTip(), QStringLiteral("The file only holds the folder's ID. It is hidden and read-only, and safe "
                                              "to delete."));
    Settle();
    // Setting the boxes while filling must not act like a click by the user, or opening the
    // settings would already save the profile.
    EXPECT_EQ(Store->Writes, 0);

    // Filled again from other values: every box changes, no handler acts.
    page.Profile().MarkFolders = false;
    page.Profile().OpenDoubleClick = false;
    page.Profile().ExtMode = emAll;
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("PatrolAll"), QStringLiteral("0"));
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("Preview"), QStringLiteral("0"));
    page.SettingsSection().FillSettingsRoots();
    Settle();
    EXPECT_FALSE(mark->isChecked());
    EXPECT_FALSE(dbl->isChecked());
    EXPECT_FALSE(preview->isChecked());
    EXPECT_FALSE(patrol->isChecked());
    EXPECT_FALSE(custom->isEnabled());
    EXPECT_EQ(Store->Writes, 0);
    EXPECT_TRUE(Statuses.isEmpty()) << Statuses.join(u'|').toStdString();
    // Still off, as set above. A handler answering the change of the box could have written
    // something back into the profile.
    EXPECT_FALSE(page.Profile().MarkFolders);

    // The user's changes: each goes where it is kept.
    mark->click();
    Settle();
    EXPECT_TRUE(page.Profile().MarkFolders);
    EXPECT_EQ(Store->Writes, 1);
    // The option was cleared in the profile above, so this click turns double-click opening on.
    dbl->click();
    const QString path = Env.Path(QStringLiteral("Plan.docx"));
    EXPECT_FALSE(page.Pointer().IsSecondClick(path));  // remembered as a first click
    dbl->click();                            // off
    dbl->click();                            // on again: the first click is forgotten
    EXPECT_FALSE(page.Pointer().IsSecondClick(path));
    Settle();
    EXPECT_TRUE(page.Profile().OpenDoubleClick);
    EXPECT_TRUE(Store->Text.contains(QStringLiteral("\"openDoubleClick\": true"))) << Store->Text.toStdString();
    patrol->click();
    // Goes to the computer's own value, so it is checked there and not in the store.
    EXPECT_EQ(ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("PatrolAll")), QStringLiteral("1"));
    preview->click();
    EXPECT_EQ(ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("Preview")), QStringLiteral("1"));
    EXPECT_EQ(LastStatus(), QStringLiteral("Preview on: pick a file in the list to see it under the list."));
}

TEST_F(DocsSettingsTest, TheTypeButtonsAndTheOnlyTheseBoxChooseWhatIsRead)
{
    const QString docs = Folder(QStringLiteral("docs"));
    for (const char* name : {"Offer.pdf", "notes.txt", "Budget.xlsx"})
        test::WriteFileBytes(docs + QLatin1Char('/') + QLatin1String(name), "x");
    Store->Text = ProfileText({Root(QStringLiteral("{A}"), QStringLiteral("Docs"), rkFolder, docs)});
    TDocsPage& page = Make();
    // Waits for the first reading, with all types on, so the later lists can be compared with a
    // full one.
    ASSERT_TRUE(WaitUntil([&] { return SnapshotNames(page.Snapshot()).size() == 3; }));
    Settle();
    EXPECT_EQ(CheckedTypes(), QStringList{QStringLiteral("SettingsTypeAll")});

    // The pressed button stays pressed and reads nothing again.
    const int writes = Store->Writes;
    Named<QPushButton>("SettingsTypeAll")->click();
    EXPECT_EQ(CheckedTypes(), QStringList{QStringLiteral("SettingsTypeAll")});
    EXPECT_FALSE(page.Reading().Indexing());
    Settle();
    // Clicking the choice already made must not save either, not just leave the folders unread.
    EXPECT_EQ(Store->Writes, writes);

    // Only these, with nothing typed yet: the usual four, and the folders read with them.
    Named<QPushButton>("SettingsTypeCustom")->click();
    // The reading is expected to have begun by the time the click returns, which is why the waits
    // below can simply look for its end.
    EXPECT_TRUE(page.Reading().Indexing());
    EXPECT_EQ(page.Profile().ExtMode, emCustom);
    EXPECT_EQ(page.Profile().CustomExts, QStringLiteral(".xlsx .xlsm .docx .pdf"));
    auto* custom = Named<QLineEdit>("SettingsCustomTypes");
    EXPECT_EQ(custom->text(), QStringLiteral(".xlsx .xlsm .docx .pdf"));
    EXPECT_TRUE(custom->isEnabled());
    EXPECT_EQ(CheckedTypes(), QStringList{QStringLiteral("SettingsTypeCustom")});
    ASSERT_TRUE(WaitUntil([&] { return !page.Reading().Indexing(); }));
    Settle();
    // The four usual types do not include .txt, so "notes.txt" drops out of the list.
    EXPECT_EQ(SnapshotNames(page.Snapshot()), (QStringList{"Budget.xlsx", "Offer.pdf"}));
    EXPECT_TRUE(Store->Text.contains(QStringLiteral(".xlsx .xlsm .docx .pdf")));

    // A typed list with a star, capitals, a semicolon and no dot, once the box is left.
    custom->setText(QStringLiteral("*.PDF; txt"));
    // Setting the text from code does not send this signal, so it is sent by hand, as if the user
    // had left the box.
    Q_EMIT custom->editingFinished();
    // "*.PDF; txt" is brought into one form: the star and the semicolon go, capitals become small
    // and the missing dot is added.
    EXPECT_EQ(page.Profile().CustomExts, QStringLiteral(".pdf .txt"));
    EXPECT_EQ(custom->text(), QStringLiteral(".pdf .txt"));
    ASSERT_TRUE(WaitUntil([&] { return !page.Reading().Indexing(); }));
    Settle();
    EXPECT_EQ(SnapshotNames(page.Snapshot()), (QStringList{"Offer.pdf", "notes.txt"}));

    // With another choice the list is only kept.
    Named<QPushButton>("SettingsTypeCommon")->click();
    ASSERT_TRUE(WaitUntil([&] { return !page.Reading().Indexing(); }));
    Settle();
    const int before = Store->Writes;
    custom->setText(QStringLiteral("docx"));
    // The list is put in order and saved as before, but the common types are the ones in use, so
    // there is no reason to read the folders again.
    page.SettingsSection().CustomTypesExit();
    EXPECT_FALSE(page.Reading().Indexing());
    EXPECT_EQ(page.Profile().ExtMode, emCommon);
    EXPECT_EQ(page.Profile().CustomExts, QStringLiteral(".docx"));
    Settle();
    // Exactly one write, so leaving the box saves the list once.
    EXPECT_EQ(Store->Writes, before + 1);
}

TEST_F(DocsSettingsTest, TheServerStoreIsOnlyNamed)
{
    DocsSeams().MakeStore = [](const QString&) { return std::make_shared<ServerLikeStore>(); };
    // OneDrive is present, so a hidden row can only be due to the server store and not to a lack
    // of places to offer.
    QDir().mkpath(Env.Home() + QStringLiteral("/OneDrive"));
    Make();
    EXPECT_EQ(Named<QLabel>("SettingsProfilePlace")->text(),
              QStringLiteral("These Documents settings (folders, file types, favorites, collections) are kept on the "
                             "server pelidor.example, so every computer you sign in on uses the same ones. A copy stays "
                             "on this computer for when the server cannot be reached."));
    EXPECT_TRUE(Named<QWidget>("SettingsProfileRow")->isHidden());
}

// The profile kept in this computer's settings folder, with OneDrive found here.
class DocsProfilePlaceTest : public DocsSettingsTest {
protected:
    void SetUp() override
    {
        // The base goes first, because it installs the store in memory that the next line replaces
        // with one that works on files in the given folder.
        DocsSettingsTest::SetUp();
        DocsSeams().MakeStore = [](const QString& folder) { return std::make_shared<TMockBackendStore>(folder); };
        // Just the OneDrive folder itself is made, which is enough for it to be offered. The
        // program's own folder and file in it are missing until a test creates them or keeps the
        // settings there.
        QDir().mkpath(Env.Home() + QStringLiteral("/OneDrive"));
        Mine = ProfileText({Root(QStringLiteral("{M}"), QStringLiteral("Mine"), rkFolder, QStringLiteral("/srv/mine"))});
        // The file is written before a page is made, so Make() loads it. Mine keeps the exact
        // text, for checking later that this file was not touched.
        test::WriteFileBytes(LocalFile(), Mine.toUtf8());
    }
    QString LocalFile() const { return Env.ConfigFolder() + QStringLiteral("/pelidor-profile.json"); }
    QString CloudFolder() const { return Env.Home() + QStringLiteral("/OneDrive/Pelidor"); }
    QString CloudFile() const { return CloudFolder() + QStringLiteral("/pelidor-profile.json"); }
    QString StoredFolder() const
    {
        return ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("ProfileFolder"));
    }
    void KeepInOneDrive(TDocsPage& page)
    {
        QPushButton* button = PlaceButton(QStringLiteral("Keep in OneDrive"));
        ASSERT_TRUE(button);
        button->click();
        // Moving has its own flag, and its steps run in the background. Settle afterwards lets the
        // follow-up saves finish, so the files can be read.
        ASSERT_TRUE(WaitUntil([&] { return !page.SettingsSection().PlaceMoving(); }));
        Settle();
    }
    QString Mine;
};

TEST_F(DocsProfilePlaceTest, KeptInOneDriveWhereThereIsNoneYet)
{
    TDocsPage& page = Make();
    ASSERT_EQ(page.Profile().Roots.size(), 1);
    EXPECT_EQ(Named<QLabel>("SettingsProfilePlace")->text(),
              QStringLiteral("These Documents settings (folders, file types, favorites) are kept in ") + LocalFile() +
                  QStringLiteral(". Keep them in Dropbox or OneDrive and your other computers use the same ones."));
    ASSERT_TRUE(PlaceButton(QStringLiteral("This computer only")));
    // The settings are in this place already, so the click has to say so and move nothing.
    PlaceButton(QStringLiteral("This computer only"))->click();
    EXPECT_EQ(LastStatus(), QStringLiteral("Documents: your settings are kept there already."));

    KeepInOneDrive(page);
    EXPECT_EQ(LastStatus(), QStringLiteral("Documents: your settings are now kept in OneDrive."));
    // All three have to agree: the store in use, the folder remembered on this computer and the
    // text in the section. The remembered folder is what lets the next start find the settings.
    EXPECT_EQ(page.Store()->Where(), CloudFile());
    EXPECT_EQ(StoredFolder(), CloudFolder());
    EXPECT_TRUE(Named<QLabel>("SettingsProfilePlace")->text().contains(CloudFile()));
    TDocProfile there;
    there.FromText(QString::fromUtf8(test::ReadFileBytes(CloudFile())));
    ASSERT_EQ(there.Roots.size(), 1);
    EXPECT_EQ(there.Roots[0].Name, QStringLiteral("Mine"));

    // Changes go to OneDrive; the file at the old place is left as it was.
    Named<QCheckBox>("SettingsMark")->click();
    Settle();
    there.FromText(QString::fromUtf8(test::ReadFileBytes(CloudFile())));
    // Marking is on in a fresh profile, so one click turns it off, and this value can only come
    // from the save after the move.
    EXPECT_FALSE(there.MarkFolders);
    // Compared byte by byte: the old file stays as it was and misses the changes made since.
    EXPECT_EQ(test::ReadFileBytes(LocalFile()), Mine.toUtf8());
    KeepInOneDrive(page);
    EXPECT_EQ(LastStatus(), QStringLiteral("Documents: your settings are kept there already."));
}

TEST_F(DocsProfilePlaceTest, SettingsFoundInOneDriveAreTakenInstead)
{
    TDocsPage& page = Make();
    const QByteArray theirs =
        ProfileText({Root(QStringLiteral("{S}"), QStringLiteral("Shared"), rkFolder, QStringLiteral("/srv/shared"))}).toUtf8();
    // Written after Make(), so the page first loads its own profile and meets this one only when
    // the settings are moved.
    test::WriteFileBytes(CloudFile(), theirs);
    KeepInOneDrive(page);
    EXPECT_EQ(LastStatus(), QStringLiteral("Documents: found settings in OneDrive from another computer; using those."));
    ASSERT_EQ(page.Profile().Roots.size(), 1);
    EXPECT_EQ(page.Profile().Roots[0].Name, QStringLiteral("Shared"));
    EXPECT_EQ(RowTitles(), QStringList{QStringLiteral("Shared   (Folder)")});
    EXPECT_EQ(page.Store()->Where(), CloudFile());
    EXPECT_EQ(StoredFolder(), CloudFolder());
    // Taking over the settings found must not write them back, so that the other computer's file
    // stays byte for byte the same; the local file is left alone as well.
    EXPECT_EQ(test::ReadFileBytes(CloudFile()), theirs);
    EXPECT_EQ(test::ReadFileBytes(LocalFile()), Mine.toUtf8());
}

TEST_F(DocsProfilePlaceTest, AnUnreadableFileInOneDriveChangesNothing)
{
    TDocsPage& page = Make();
    // The text breaks off in the middle of a list, so it can't be parsed. This must not be taken
    // for an empty profile, which would allow writing over it.
    test::WriteFileBytes(CloudFile(), "{ \"folders\": [ broken");
    KeepInOneDrive(page);
    EXPECT_EQ(LastStatus(), QStringLiteral("!Documents: the settings file in OneDrive could not be read; your settings "
                                           "stay where they were."));
    EXPECT_EQ(page.Store()->Where(), LocalFile());
    // The new folder must not be remembered either, or the next start would look for the settings
    // beside the broken file.
    EXPECT_TRUE(StoredFolder().isEmpty());
    ASSERT_EQ(page.Profile().Roots.size(), 1);
    EXPECT_EQ(page.Profile().Roots[0].Name, QStringLiteral("Mine"));

    // The next save goes where the settings were; the file in OneDrive stays as it is.
    Named<QCheckBox>("SettingsMark")->click();
    Settle();
    EXPECT_EQ(test::ReadFileBytes(CloudFile()), QByteArray("{ \"folders\": [ broken"));
    TDocProfile local;
    local.FromText(QString::fromUtf8(test::ReadFileBytes(LocalFile())));
    // The click has turned marking off in the local file, which shows that saving still goes to
    // the old place, with the folder still in the profile.
    EXPECT_FALSE(local.MarkFolders);
    EXPECT_EQ(local.Roots.size(), 1);
}
