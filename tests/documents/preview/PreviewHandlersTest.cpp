#include "documents/preview/PdfPreview.h"
#include "documents/preview/PreviewHandlers.h"

#include "NativePreviewSupport.h"

#include <gtest/gtest.h>

using namespace pelidor;
using namespace pelidor::test;

namespace {

constexpr auto CR = TAssocRoot::ClassesRoot;
constexpr auto CU = TAssocRoot::CurrentUser;
#define SHELLEX "\\ShellEx\\{8895b1c6-b41f-4c1c-a562-0d564250836f}"

// Every place the lookup reads, each with a handler of its own, plus doubles and decoys.
std::shared_ptr<TAssocTable> FullTable()
{
    auto table = AssocTable({
        {CR, ".doc" SHELLEX, "", "{A1}"},
        {CR, ".doc", "", "Word.Document.8"},
        {CR, "Word.Document.8" SHELLEX, "", " {A2} "},
        {CR, "Word.Document.8\\CurVer", "", "Word.Document.12"},
        {CR, "Word.Document.12" SHELLEX, "", "{A3}"},
        {CU, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.doc\\UserChoice", "ProgId",
         "Chosen.Doc"},
        {CR, "Chosen.Doc" SHELLEX, "", "{a1}"},  // a double of the first, in other case
        {CR, "Chosen.Doc\\CurVer", "", "chosen.doc"},  // names itself: not followed
        {CR, ".doc\\OpenWithProgids", "Other.Doc", ""},
        {CR, "Other.Doc" SHELLEX, "", "{A4}"},
        {CR, "SystemFileAssociations\\.doc" SHELLEX, "", "{A5}"},
        {CR, ".doc", "PerceivedType", "document"},
        {CR, "SystemFileAssociations\\document" SHELLEX, "", "{A6}"},
        {CR, ".docx" SHELLEX, "", "{X1}"},
        {CR, ".docx", "", "Word.Document.12"},  // {A3} again: listed once, at its first place
        {CR, ".xlsx" SHELLEX, "", "{S1}"},
        {CR, "CLSID\\{A1}", "", "Word previewer"},
        {CR, "WOW6432Node\\CLSID\\{A2}", "", "Old Word previewer"},
    });
    table->SetShellExtension(".DOC", QString::fromUtf16(PreviewHandlerIid), "{A0}");
    return table;
}

TEST(PreviewHandlers, FollowTheLookupOrderWithSisterExtensionsLast)
{
    const auto table = FullTable();
    struct Case {
        const char* Path;
        QStringList Expected;
    } cases[] = {
        // The shell's answer (asked with the extension as written), the extension's key, its
        // ProgID and CurVer, the user's choice, OpenWithProgids, the system associations,
        // the perceived type; then the .docx handlers.
        {"/d/Report.DOC", {"{A0}", "{A1}", "{A2}", "{A3}", "{A4}", "{A5}", "{A6}", "{X1}"}},
        {"/d/report.rtf", {"{X1}", "{A3}"}},   // nothing of its own: the .docx handlers
        {"/d/report.docx", {"{X1}", "{A3}"}},  // no sister of its own
        {"/d/sheet.xls", {"{S1}"}},
        {"/d/notes", {}},                      // no extension
        {"/d/archive.zip", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewHandlersFor(*table, c.Path), c.Expected) << c.Path;
}

TEST(PreviewHandlers, CurVerAloneIsEnough)
{
    const auto table = AssocTable({
        {CR, ".vsd", "", "Visio.Drawing"},
        {CR, "Visio.Drawing\\CurVer", "", "Visio.Drawing.15"},
        {CR, "Visio.Drawing.15" SHELLEX, "", "{V15}"},
    });
    EXPECT_EQ(PreviewHandlersFor(*table, "/d/plan.vsd"), QStringList{"{V15}"});
}

TEST(PreviewHandlers, NamesComeFromEitherClassKeyElseTheClsid)
{
    const auto table = FullTable();
    EXPECT_EQ(PreviewProgramName(*table, "{A1}"), "Word previewer");
    EXPECT_EQ(PreviewProgramName(*table, "{A2}"), "Old Word previewer");
    EXPECT_EQ(PreviewProgramName(*table, "{A9}"), "The preview program {A9}");
}

TEST(PreviewHandlers, ThisSystemPreviewsPdfFilesOnly)
{
    SetAssocStore(nullptr);
    EXPECT_EQ(PreviewHandlersFor("/d/manual.pdf"), QStringList{PdfPreviewClsid()});
    EXPECT_EQ(PreviewHandlersFor("/d/MANUAL.PDF"), QStringList{PdfPreviewClsid()});
    EXPECT_TRUE(PreviewHandlersFor("/d/letter.docx").isEmpty());
    EXPECT_EQ(PreviewProgramName(PdfPreviewClsid()), PdfPreviewName());
}

}  // namespace
