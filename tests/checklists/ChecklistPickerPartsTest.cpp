// The picker's part of a list the window prepared, on each road by which the list or its
// records change: the part stays with the list, so the picker opens on it without reading
// every record on the UI thread (Preparing() stays false). Lists bring the part only once a
// picker has been opened in the run.

#include "checklists/ChecklistPicker.h"
#include "checklists/ChecklistTestSupport.h"

#include "app/MainForm.h"
#include "app/MainFormParts.h"
#include "app/MainFormState.h"
#include "app/PopOutWindow.h"
#include "computers/BranchDb.h"
#include "computers/ComputerStore.h"
#include "core/Async.h"
#include "core/Basics.h"
#include "platform/Json.h"
#include "sources/ComputerRecord.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"

#include <QCoreApplication>

namespace pelidor {
class TMainFormTestAccess {
public:
    static quint64 AskList(TMainForm& form) { return ++form.FState->FListAsked; }
    static void HandOver(TMainForm& form, quint64 serial, const std::shared_ptr<TListAnswer>& answer)
    {
        form.HandOverList(serial, answer, true);
    }
    static TListPartWorks Works(TMainForm& form) { return form.ListPartWorks(); }
};
}  // namespace pelidor

using namespace pelidor;
using namespace pelidor::checklist;
using pelidor::test::ComputerNames;
using pelidor::test::EnvTest;
using pelidor::test::WaitUntil;

namespace {

// Acme's Reception has an RMM id and, as "screenconnect_keys", the key it was known by before.
constexpr const char* kComputers =
    R"([{"id":1,"name":"Reception","customer":"Acme","syncro_id":"11","screenconnect_keys":"old-reception"},)"
    R"({"id":2,"name":"Server01","customer":"Acme"},{"id":3,"name":"Kiosk","customer":"Beta"}])";

const QString kMainOnly = QStringLiteral("main window page");


class ChecklistPickerPartsTest : public EnvTest {
protected:
    void SetUp() override
    {
        pelidor::test::ResetWindowState();
        pelidor::testing::ResetPickerOpenings();
        InstallPickerListPart(MainFormParts());
        // A part of a page of the main window alone, as the workbench pages' parts are.
        MainFormParts().ListParts[kMainOnly] = [](TPageWindow& form) -> TListPartWork {
            if (form.IsPopOut())
                return {};
            return [](const JsonValue*, const TListSortKeys&) { return std::make_shared<const TListPart>(); };
        };
        Form = std::make_unique<TMainForm>();
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
    }
    void TearDown() override
    {
        Pickers.clear();
        PopOut.reset();
        Form.reset();
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        pelidor::test::ResetWindowState();
        pelidor::testing::ResetPickerOpenings();
    }
    // The list prepared with the pages' parts, as the window prepares it, and handed to form.
    void ShowList(TMainForm& form, const char* computers = kComputers)
    {
        auto answer = std::make_shared<TListAnswer>();
        JsonValue list = JsonValue::Parse(QByteArray("{\"computers\":") + computers + "}");
        answer->Text = list.ToCompactText();
        answer->List = TComputerStore::PrepareList(std::move(list), ComputerStore().TakeSnapshot());
        for (const auto& [name, work] : TMainFormTestAccess::Works(form))
            answer->Parts.insert(name, work(ComputersOf(*answer->List->Data), *answer->List->SortKeys));
        TMainFormTestAccess::HandOver(form, TMainFormTestAccess::AskList(form), answer);
        ASSERT_NE(ComputerStore().Find(3), nullptr);
    }
    // A picker (a window of its own, so it finds the main window's part) opened on the list.
    TComputerPicker& OpenPicker()
    {
        Pickers.push_back(std::make_unique<TComputerPicker>(nullptr));
        TComputerPicker& picker = *Pickers.back();
        picker.resize(700, 500);
        picker.Open(QStringLiteral("Onboarding"), {});
        return picker;
    }
    // A picker opened and closed earlier in the run, before the list came.
    void OpenAPickerOnce()
    {
        TComputerPicker& first = OpenPicker();
        ASSERT_TRUE(WaitUntil([&first] { return !first.Preparing(); }));
        first.hide();
    }
    QString PartName() const
    {
        TMainFormParts registered;
        InstallPickerListPart(registered);
        return registered.ListParts.firstKey();
    }

    std::unique_ptr<TMainForm> Form;
    std::unique_ptr<TPopOutWindow> PopOut;
    std::vector<std::unique_ptr<TComputerPicker>> Pickers;
};

}  // namespace

// A run that has not opened a picker prepares no part with its lists: the first opening
// prepares the list of the moment on the picker's own thread and fills from it. Every list
// after that brings the part again, and a picker opens on it without preparing.
TEST_F(ChecklistPickerPartsTest, ListsBringThePartOnlyOnceAPickerHasBeenOpened)
{
    ShowList(*Form);
    EXPECT_EQ(Form->ListPartOfAnyBranchTags<TPickListPart>(PartName()), nullptr);
    EXPECT_NE(Form->ShownListPart(kMainOnly), nullptr);  // the other pages' parts come as before

    TComputerPicker& first = OpenPicker();
    EXPECT_TRUE(first.Preparing());
    ASSERT_TRUE(WaitUntil([&first] { return !first.Preparing(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ComputerNames(first.Rows()), (QStringList{"Reception", "Server01", "Kiosk"}));

    // A new list while the picker is open swaps its part in at the store's notice.
    ShowList(*Form, R"([{"id":3,"name":"Till","customer":"Beta"},{"id":5,"name":"Annex","customer":"Acme"}])");
    EXPECT_NE(Form->ListPartOfAnyBranchTags<TPickListPart>(PartName()), nullptr);
    EXPECT_FALSE(first.Preparing());
    EXPECT_EQ(ComputerNames(first.Rows()), (QStringList{"Annex", "Till"}));
    TComputerPicker& second = OpenPicker();
    EXPECT_FALSE(second.Preparing());
    EXPECT_EQ(ComputerNames(second.Rows()), (QStringList{"Annex", "Till"}));
}

// A computer's older key carries its branch tags to the current key while the list is
// prepared: the records come out final and the part stays with the list.
TEST_F(ChecklistPickerPartsTest, AListWhoseOlderKeysMoveSomethingKeepsThePart)
{
    BranchDb().SetTags(QStringLiteral("screenconnect:old-reception"), QStringLiteral("Kunder > Acme"));
    TComputerPicker& before = OpenPicker();  // listening when the list comes
    ASSERT_TRUE(WaitUntil([&before] { return !before.Preparing(); }));
    ShowList(*Form);
    EXPECT_EQ(JStr(ComputerStore().Find(1), u"branch_tags"), QStringLiteral("Kunder > Acme"));
    EXPECT_EQ(BranchDb().TagsOf(QStringLiteral("syncro:11")), QStringLiteral("Kunder > Acme"));
    EXPECT_FALSE(before.Preparing());
    EXPECT_EQ(ComputerNames(before.Rows()), (QStringList{"Reception", "Server01", "Kiosk"}));
    TComputerPicker& after = OpenPicker();
    EXPECT_FALSE(after.Preparing());
    EXPECT_EQ(ComputerNames(after.Rows()), (QStringList{"Reception", "Server01", "Kiosk"}));
}

// Computers that changed alone, and branch tags read again for the whole list, leave the
// part with the list: a picker made afterwards places the changed computers itself, and an
// open one prepares nothing.
TEST_F(ChecklistPickerPartsTest, ChangesInPlaceKeepThePartAndTheChangedComputersTakeTheirPlaces)
{
    OpenAPickerOnce();
    ShowList(*Form);
    TComputerPicker& open = OpenPicker();
    ASSERT_FALSE(open.Preparing());
    const QString name = PartName();

    // A branch made: every computer's branch tags read again. A page that reads none keeps
    // its part; one that may read them gets none.
    BranchDb().SetTags(QStringLiteral("id:2"), QStringLiteral("Kunder > Lager"));
    ComputerStore().BranchesChanged();
    EXPECT_FALSE(open.Preparing());
    EXPECT_NE(Form->ListPartOfAnyBranchTags<TPickListPart>(name), nullptr);
    EXPECT_EQ(Form->ShownListPart(name), nullptr);

    // Reception is renamed and moves to Beta.
    JsonValue* reception = ComputerStore().Find(1);
    reception->Set(QStringLiteral("name"), JsonValue::String(QStringLiteral("Lobby")));
    reception->Set(QStringLiteral("customer"), JsonValue::String(QStringLiteral("Beta")));
    ComputerStore().ComputerChanged(1);
    EXPECT_FALSE(open.Preparing());
    EXPECT_EQ(ComputerNames(open.Rows()), (QStringList{"Server01", "Kiosk", "Lobby"}));
    EXPECT_EQ(Form->ListPartOfAnyBranchTags<TPickListPart>(name), nullptr);
    TListPartChanges changes;
    EXPECT_NE(Form->ShownListPartSince(name, changes), nullptr);
    EXPECT_EQ(changes.Ids, QSet<int>({1}));
    EXPECT_TRUE(changes.BranchTags);

    TComputerPicker& later = OpenPicker();
    EXPECT_FALSE(later.Preparing());
    EXPECT_EQ(ComputerNames(later.Rows()), (QStringList{"Server01", "Kiosk", "Lobby"}));
}

// A closed picker takes nothing while lists come and computers change: when it opens again
// it shows the newest list with its changes, from that list's part, and prepares nothing.
TEST_F(ChecklistPickerPartsTest, AClosedPickerOpensOnTheNewestListAndItsChanges)
{
    OpenAPickerOnce();
    ShowList(*Form);
    TComputerPicker& picker = OpenPicker();
    EXPECT_EQ(ComputerNames(picker.Rows()), (QStringList{"Reception", "Server01", "Kiosk"}));
    picker.hide();
    ShowList(*Form, R"([{"id":3,"name":"Till","customer":"Beta"},{"id":5,"name":"Annex","customer":"Acme"}])");
    ShowList(*Form, R"([{"id":3,"name":"Till","customer":"Beta"},{"id":6,"name":"Yard","customer":"Acme"}])");
    JsonValue* till = ComputerStore().Find(3);
    ASSERT_NE(till, nullptr);
    till->Set(QStringLiteral("customer"), JsonValue::String(QStringLiteral("Acme")));
    ComputerStore().ComputerChanged(3);
    EXPECT_EQ(ComputerNames(picker.Rows()), (QStringList{"Reception", "Server01", "Kiosk"})) << "closed: as it was";
    EXPECT_EQ(picker.SourcesCount(), 0) << "the search texts of a list no longer shown are let go";

    picker.Open(QStringLiteral("Onboarding"), {});
    EXPECT_FALSE(picker.Preparing());
    EXPECT_EQ(ComputerNames(picker.Rows()), (QStringList{"Till", "Yard"})) << "Till moved to Acme";
    EXPECT_EQ(picker.SourcesCount(), 2);
}

// A list read by a pop-out (its Reload) brings the main window's parts, which the main
// window keeps; the pop-out's pages and pickers find them there too.
TEST_F(ChecklistPickerPartsTest, AListReadByAPopOutKeepsThePartsOfTheMainWindow)
{
    OpenAPickerOnce();
    for (const int page : {int(piComputers), int(piDocuments)}) {
        SCOPED_TRACE(page);
        PopOut.reset(TPopOutWindow::CreatePopOut(Form.get(), page, QString()));
        ASSERT_TRUE(PopOut);
        ShowList(*PopOut);
        EXPECT_NE(Form->ShownListPart(kMainOnly), nullptr);
        EXPECT_NE(PopOut->ShownListPart(kMainOnly), nullptr);
        TComputerPicker& picker = OpenPicker();
        EXPECT_FALSE(picker.Preparing());
        EXPECT_EQ(ComputerNames(picker.Rows()), (QStringList{"Reception", "Server01", "Kiosk"}));
        PopOut.reset();
    }
}
