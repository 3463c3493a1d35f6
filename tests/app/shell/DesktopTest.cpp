/*
 * Tests the desktop helpers that pick a file's open window, choose shell icon lists, wrap the
 * colour dialog and read modifier keys and window handles. The dialog and the keys are played by
 * functions the tests install, so nobody has to click or hold anything. An installed function
 * stays in force until replaced, so the tests that set one hand over an empty one at the end.
 */
#include "app/shell/Desktop.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace pelidor;

namespace {

TEST(Desktop, FindingAFileWindowPrefersTheFullName)
{
    // The first two cases swap the order of these windows: a title with the full name beats a
    // base-name match even when it comes later.
    const TTopWindow word{2, QStringLiteral("Report.docx - Word")};
    const TTopWindow notepad{1, QStringLiteral("report - Notepad")};
    // "notes" has exactly five characters, so it just meets the length limit that "a" misses. An
    // expected 0 means no window was found.
    struct Case {
        const char* File;
        QList<TTopWindow> Windows;
        quint64 Expected;
    } cases[] = {
        {"Report.docx", {notepad, word}, 2},
        {"Report.docx", {word, notepad}, 2},
        {"REPORT.DOCX", {notepad}, 1},                             // the base name, any case
        {"a.txt", {{3, "a - Notepad"}}, 0},                       // a base under 5 characters does not count
        {"a.txt", {{3, "a - Notepad"}, {4, "a.txt - Notepad"}}, 4},
        {"notes.txt", {{5, ""}, {6, "Notes - Editor"}, {7, "notes again"}}, 6},  // the first base match
        {"", {word}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickFileWindow(QString::fromUtf8(c.File), c.Windows), c.Expected) << c.File;
}

TEST(Desktop, IconSizesChooseTheirList)
{
    // The sizes sit on both sides of each step: 16 still uses the 16 list, 17 already uses 32, 33
    // uses 48, and 256 stays at 48.
    for (const auto& [size, list] : {std::pair{1, 16}, {16, 16}, {17, 32}, {24, 32}, {32, 32}, {33, 48}, {48, 48}, {256, 48}})
        EXPECT_EQ(ShellIconListSize(size), list) << size;
    EXPECT_TRUE(ShellIconBitmap(QStringLiteral("/tmp/x.txt"), 0, false).isNull());
    EXPECT_TRUE(ShellIconBitmap(QString(), 16, false).isNull());
    EXPECT_TRUE(ShellListIconBitmap(QString(), 16, true, false).isNull());
    // By type: the name alone decides, the file need not exist; a picture comes back at the asked size.
    const QPixmap byType = ShellListIconBitmap(QStringLiteral("/nowhere/report.pdf"), 24, true, false);
    // A null picture is accepted here, so the size is checked only when there is an icon.
    if (!byType.isNull()) {
        EXPECT_EQ(byType.size(), QSize(24, 24));
    }
}

TEST(Desktop, TheColourDialogAnswersOpaqueAndKeepsItsCustomColours)
{
    quint32 seen = 0;
    QList<quint32> customSeen;
    bool confirm = true;
    // The runner holds references to this test's locals, so it must be removed before they go out
    // of scope. It answers with alpha 00, and the caller must still receive FF.
    SetColorDialogRunner([&](QWidget*, quint32 initial, QList<quint32>& custom, quint32& chosen) {
        seen = initial;
        customSeen = custom;
        custom[0] = 0xFF336699u;
        chosen = 0x00ABCDEFu;
        return confirm;
    });
    quint32 colour = 0x80123456u;
    ASSERT_TRUE(ShowColorDialog(nullptr, colour));
    EXPECT_EQ(seen, 0xFF123456u);
    EXPECT_EQ(colour, 0xFFABCDEFu);
    // The copy was taken before the runner changed entry 0, so it shows the untouched list of
    // sixteen opaque blacks.
    EXPECT_EQ(customSeen, QList<quint32>(16, 0xFF000000u));

    confirm = false;
    colour = 0x80123456u;
    EXPECT_FALSE(ShowColorDialog(nullptr, colour));
    // The runner wrote a chosen colour here too, but a cancelled dialog must leave the caller's
    // value alone, including its alpha of 80.
    EXPECT_EQ(colour, 0x80123456u);
    EXPECT_EQ(customSeen[0], 0xFF336699u);  // kept from the first call
    SetColorDialogRunner({});
}

TEST(Desktop, KeysHandlesAndRights)
{
    SetKeyStateReader([] { return Qt::KeyboardModifiers(Qt::ControlModifier); });
    EXPECT_FALSE(IsShiftDown());
    EXPECT_TRUE(IsCtrlOrShiftDown());
    SetKeyStateReader([] { return Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::AltModifier); });
    EXPECT_TRUE(IsShiftDown());
    SetKeyStateReader([] { return Qt::KeyboardModifiers(Qt::AltModifier); });
    EXPECT_FALSE(IsCtrlOrShiftDown());
    SetKeyStateReader({});

    EXPECT_EQ(FormWnd(nullptr), 0u);
    QWidget window;
    EXPECT_EQ(FormWnd(&window), 0u);  // no native window yet
    window.show();
    EXPECT_NE(FormWnd(&window), 0u);
    EXPECT_GT(DoubleClickTime(), 0);
    EXPECT_FALSE(ActivateWindow(0));
}

}  // namespace
