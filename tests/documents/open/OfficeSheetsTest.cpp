/*
 * These tests check how the sheet names of a workbook are found. The first way reads the workbook
 * part straight from the zip package; the second asks Excel, played by a fake that records its
 * calls. A workbook open in a running Excel comes before the package on disk, and a hidden Excel
 * is started for files that the package reader turns down. Small tests for the XML helpers stand
 * between the two groups, since sheet names pass through them.
 */
#include "documents/open/OfficeSheets.h"

#include "core/Basics.h"
#include "support/OfficeFake.h"
#include "support/TestEnv.h"
#include "support/ZipPackage.h"

#include <QDir>
#include <QFileInfo>
#include <zip.h>

using namespace pelidor;
using pelidor::test::FakeOffice;
using pelidor::test::kCompoundHead;
using pelidor::test::FakeSheet;
using pelidor::test::WritePackage;

namespace {

// Puts the sheet elements into a whole workbook part. The prefix goes on the outer elements alone,
// so a caller who wants prefixed sheets writes them that way.
QByteArray Workbook(const QByteArray& sheets, const QByteArray& prefix = "")
{
    const QByteArray p = prefix.isEmpty() ? QByteArray() : prefix + ':';
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<" + p
           + "workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><" + p + "sheets>" + sheets
           + "</" + p + "sheets></" + p + "workbook>";
}

TSheetInfo Visible(const char* name) { return {QString::fromUtf8(name), false}; }
TSheetInfo Hidden(const char* name) { return {QString::fromUtf8(name), true}; }

class OfficeSheetsTest : public test::OfficeTest {
protected:
    QString Touch(const QString& name, const QByteArray& bytes)
    {
        const QString path = Env.Path(name);
        test::WriteFileBytes(path, bytes);
        return path;
    }
    // Without a password the empty default is passed on, which stands for "none given". The
    // optional keeps an empty result apart from one that has not arrived.
    TSheetsResult List(const QString& path, const QString& password = {})
    {
        std::optional<TSheetsResult> result;
        StartListSheets(nullptr, path, password, [&](const TSheetsResult& r) { result = r; });
        EXPECT_TRUE(test::WaitUntil([&] { return result.has_value(); }));
        return result.value_or(TSheetsResult{});
    }
};

// ---- the package ---------------------------------------------------------------------------

TEST_F(OfficeSheetsTest, PackageListsVisibleAndHiddenSheetsButNotVeryHiddenOnes)
{
    const QString path = Env.Path(QStringLiteral("Budget.xlsx"));
    // Five sheets give three entries: the very hidden one and the one without a name are left out.
    // In the fourth name &#38; becomes an ampersand, and the "lt;" behind it is not decoded again,
    // so "&lt;" remains. The last sheet has its attributes in another order.
    WritePackage(path, {{"[Content_Types].xml", "<Types/>"},
                        {"xl/workbook.xml",
                         Workbook("<sheet name=\"Summary\" sheetId=\"1\" r:id=\"rId1\"/>"
                                  "<sheet name=\"Workings\" sheetId=\"2\" state=\"hidden\" r:id=\"rId2\"/>"
                                  "<sheet name=\"Secret\" sheetId=\"3\" state=\"veryHidden\" r:id=\"rId3\"/>"
                                  "<sheet name='Q&amp;A &#x263A; &#38;lt;' sheetId=\"4\" r:id=\"rId4\"/>"
                                  "<sheet sheetId=\"5\" name=\"\" r:id=\"rId5\"/>")}});
    QList<TSheetInfo> sheets;
    ASSERT_TRUE(SheetsFromPackage(path, sheets));
    EXPECT_EQ(sheets, (QList<TSheetInfo>{Visible("Summary"), Hidden("Workings"), Visible("Q&A \u263A &lt;")}));
    // The list comes without Excel.
    EXPECT_EQ(List(path).Sheets, sheets);
    // Asking whether Excel is running is allowed; starting one for a readable package is not.
    EXPECT_TRUE(Office->JournalCopy().filter(QStringLiteral("create")).isEmpty());
}

TEST_F(OfficeSheetsTest, PackageReadsPrefixedSheetsAndAWorkbookPartInAnotherFolder)
{
    const QString path = Env.Path(QStringLiteral("Strict.xlsm"));
    // The part is found in another folder and in other letter case. Two blanks or a tab between
    // attributes do no harm, the state is read in any case, and x:sheets2 is not taken for a sheet
    // although its name begins like one.
    WritePackage(path, {{"content/Sub/WorkBook.XML",
                         Workbook("<x:sheet  name=\"Eins\"\tsheetId=\"1\"/><x:sheets2 name=\"no\"/>"
                                  "<x:sheet name=\"Zwei\" state=\"HIDDEN\"/>",
                                  "x")}});
    QList<TSheetInfo> sheets;
    ASSERT_TRUE(SheetsFromPackage(path, sheets));
    EXPECT_EQ(sheets, (QList<TSheetInfo>{Visible("Eins"), Hidden("Zwei")}));
}

TEST_F(OfficeSheetsTest, PackagesThatGiveNoSheetsFallThrough)
{
    QList<TSheetInfo> sheets;
    const QString binary = Env.Path(QStringLiteral("Binary.xlsb"));
    // The part inside is a readable one, so it is the .xlsb extension that makes the reader turn
    // the file down.
    WritePackage(binary, {{"xl/workbook.xml", Workbook("<sheet name=\"A\"/>")}});
    EXPECT_FALSE(SheetsFromPackage(binary, sheets));
    const QString noPart = Env.Path(QStringLiteral("NoPart.xlsx"));
    WritePackage(noPart, {{"xl/styles.xml", "<styleSheet/>"}});
    EXPECT_FALSE(SheetsFromPackage(noPart, sheets));
    const QString noSheets = Env.Path(QStringLiteral("NoSheets.xlsx"));
    // A workbook whose single sheet is very hidden leaves an empty list, and that counts as
    // failure, not as success with no sheets.
    WritePackage(noSheets, {{"xl/workbook.xml", Workbook("<sheet name=\"V\" state=\"veryhidden\"/>")}});
    EXPECT_FALSE(SheetsFromPackage(noSheets, sheets));
    EXPECT_FALSE(SheetsFromPackage(Touch(QStringLiteral("enc.xlsx"), kCompoundHead + QByteArray(600, 'x')), sheets));
    EXPECT_FALSE(SheetsFromPackage(Env.Path(QStringLiteral("missing.xlsx")), sheets));
    // Bytes that merely begin like a zip archive are refused without an exception.
    EXPECT_FALSE(SheetsFromPackageBytes(QByteArray("PK\x03\x04 broken"), sheets));
}

TEST(XmlText, ReferencesAndEntitiesAreDecodedOnceFromLeftToRight)
{
    // Decoding goes over the text once, so what a reference produces is not read again:
    // "&amp;#65;" gives "&#65;" and not "A". References that name no character stay as written:
    // zero, half a surrogate pair (55357 is 0xD83D), 0x110000, which is one past the last code
    // point, a number too large for 32 bits, and those with wrong digits or no semicolon.
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},
        {"a&amp;b", "a&b"},
        {"&#38;lt;", "&lt;"},
        {"&amp;lt;", "&lt;"},
        {"&amp;#65;", "&#65;"},
        {"&lt;&gt;&quot;&apos;", "<>\"'"},
        {"&#65;&#x42;&#x6a;", "ABj"},
        {"&#x1F4C8;", "\xF0\x9F\x93\x88"},
        {"&#xD83D;", "&#xD83D;"},
        {"&#55357;", "&#55357;"},
        {"&#0;", "&#0;"},
        {"&#x110000;", "&#x110000;"},
        {"&#1a;", "&#1a;"},
        {"&#x;", "&#x;"},
        {"&#99999999999;", "&#99999999999;"},
        {"&unknown; & &amp", "&unknown; & &amp"},
        {"&#65", "&#65"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DecodeXmlText(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(XmlText, AttributesTakeEitherQuoteAndNeedABlankBefore)
{
    // "xname" ends in "name" and comes first, so a plain text search would return "no". Blanks
    // around the equals sign are allowed.
    const QString element = QStringLiteral("<sheet xname=\"no\" name = 'It&apos;s' state=\"\" other=\"&lt;\">");
    EXPECT_EQ(XmlAttribute(element, QStringLiteral("name")), QStringLiteral("It's"));
    EXPECT_EQ(XmlAttribute(element, QStringLiteral("state")), QString());
    EXPECT_EQ(XmlAttribute(element, QStringLiteral("other")), QStringLiteral("<"));
    // An empty attribute and a missing one both compare equal to an empty string here.
    EXPECT_EQ(XmlAttribute(element, QStringLiteral("missing")), QString());
}

// ---- through Excel -------------------------------------------------------------------------

TEST_F(OfficeSheetsTest, AWorkbookOpenInExcelListsItsUnsavedSheets)
{
    const QString path = Env.Path(QStringLiteral("Open.xlsx"));
    // The package on disk knows one sheet, and the open workbook has three. The expected list
    // contains "Added", so it must come from Excel.
    WritePackage(path, {{"xl/workbook.xml", Workbook("<sheet name=\"Saved\"/>")}});
    Office->ExcelRunning = true;
    // The numbers are Excel's visibility: 0 is listed as hidden, and 2 is left out like veryHidden
    // in a package.
    Office->Books.append({path, QStringLiteral("Open.xlsx"),
                          {{QStringLiteral("Saved")}, {QStringLiteral("Added"), 0}, {QStringLiteral("Deep"), 2}}});
    EXPECT_EQ(List(path).Sheets, (QList<TSheetInfo>{Visible("Saved"), Hidden("Added")}));
}

TEST_F(OfficeSheetsTest, ACloudWorkbookIsFoundByItsFileName)
{
    Office->ExcelRunning = true;
    // Excel knows this workbook by a web address, which cannot equal the local path. What is left
    // to compare is the file name, and "plan.XLSX" matches "Plan.xlsx" in spite of its case.
    Office->Books.append({QStringLiteral("https://contoso.example/sites/x/Shared%20Docs/Plan.xlsx"),
                          QStringLiteral("plan.XLSX"), {{QStringLiteral("Cloud")}}});
    const TOfficeObject excel = RunningExcel();
    ASSERT_TRUE(excel);
    EXPECT_TRUE(FindOpenWorkbook(*excel, QStringLiteral("/home/kim/OneDrive/Plan.xlsx")));
    EXPECT_FALSE(FindOpenWorkbook(*excel, QStringLiteral("/home/kim/OneDrive/Other.xlsx")));
    // The test does not create this local file; the open workbook is enough for the list.
    EXPECT_EQ(List(QStringLiteral("/home/kim/OneDrive/Plan.xlsx")).Sheets, QList<TSheetInfo>{Visible("Cloud")});
}

TEST_F(OfficeSheetsTest, ABinaryWorkbookIsListedThroughAHiddenExcelWithMacrosOff)
{
    const QString path = Touch(QStringLiteral("Binary.xlsb"), "binary");
    Office->Files[path] = {{QStringLiteral("One")}, {QStringLiteral("Two"), 0}};
    const TSheetsResult result = List(path);
    EXPECT_EQ(result.Error, QString());
    EXPECT_EQ(result.Sheets, (QList<TSheetInfo>{Visible("One"), Hidden("Two")}));
    // The order counts: alerts, events and macros are switched off before the file is opened. The
    // file opens read-only and without updating links, and a fixed text fills the password's place
    // although the caller gave none. The workbook is closed before Excel quits.
    EXPECT_EQ(Office->JournalCopy(),
              (QStringList{QStringLiteral("running? Excel.Application"), QStringLiteral("create Excel.Application"),
                           QStringLiteral("set app Visible=false"), QStringLiteral("set app DisplayAlerts=false"),
                           QStringLiteral("set app EnableEvents=false"), QStringLiteral("set app AutomationSecurity=3"),
                           QStringLiteral("open %1 [%1|0|true|-|{quill-probe-sentinelx}|-|true|-|-|false|false|-|false]")
                               .arg(path),
                           QStringLiteral("close book"), QStringLiteral("quit app")}));
}

TEST_F(OfficeSheetsTest, AnEncryptedPackageNeedsAPasswordAndAWrongOneIsExcelsError)
{
    const QString path = Touch(QStringLiteral("Enc.xlsx"), kCompoundHead + "encrypted");
    Office->Passwords[path] = QStringLiteral("right");
    Office->Files[path] = {{QStringLiteral("Lohn")}};

    // Without a password the result asks for one and leaves the error empty, so the caller can
    // prompt instead of reporting a failure.
    TSheetsResult result = List(path);
    EXPECT_TRUE(result.NeedPassword);
    EXPECT_EQ(result.Error, QString());
    EXPECT_TRUE(result.Sheets.isEmpty());
    // The Excel started for this is also ended when the opening fails.
    EXPECT_EQ(Office->JournalCopy().last(), QStringLiteral("quit app"));

    // A password was given this time, so Excel's refusal is reported as an error and not as a
    // request for a password.
    result = List(path, QStringLiteral("wrong"));
    EXPECT_FALSE(result.NeedPassword);
    EXPECT_EQ(result.Error, QStringLiteral("Excel could not read it (The password you supplied is not correct.)"));

    result = List(path, QStringLiteral("right"));
    EXPECT_EQ(result.Sheets, QList<TSheetInfo>{Visible("Lohn")});
}

TEST_F(OfficeSheetsTest, AnOldWorkbookNeedsAPasswordOnlyWhenExcelSaysSo)
{
    // An old workbook has the compound head with or without a password, so the need for one has to
    // be read from Excel's answer.
    const QString path = Touch(QStringLiteral("Old.xls"), kCompoundHead + "old");
    Office->Refusals = 1;
    Office->RefusalMessage = QStringLiteral("The file is damaged.");
    TSheetsResult result = List(path);
    EXPECT_FALSE(result.NeedPassword);
    EXPECT_EQ(result.Error, QStringLiteral("Excel could not read it (The file is damaged.)"));

    // The planned refusal was used up by the first listing. Now the fake refuses because of the
    // password, and the same file asks for one.
    Office->Passwords[path] = QStringLiteral("right");
    result = List(path);
    EXPECT_TRUE(result.NeedPassword);
    EXPECT_EQ(result.Error, QString());
}

TEST_F(OfficeSheetsTest, AGoneFileAndAMissingExcelAreReported)
{
    // The missing file has a text of its own and is not passed off as an Excel error.
    EXPECT_EQ(List(Env.Path(QStringLiteral("Gone.xlsb"))).Error, kFileNotThereNow);
    SetOfficeAutomation(nullptr);
    // A binary workbook cannot be listed from its package, so without automation the reason itself
    // becomes the error.
    EXPECT_EQ(List(Touch(QStringLiteral("Binary.xlsb"), "binary")).Error, kNoOfficeAutomation);
    EXPECT_TRUE(Log().contains(QStringLiteral("Documents: reading the sheet names failed: EOfficeError: ")
                               + kNoOfficeAutomation));
}

}  // namespace
