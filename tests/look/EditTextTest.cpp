/*
 * Checks that EditIntInRange returns the number in an edit held to a range, falls back to the
 * default for text without one, and that EscapeAmpersands doubles ampersands.
 */
#include "look/EditText.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace pelidor;

namespace {

TEST(EditTextTest, EditIntInRangeWritesTheClampedNumberBack)
{
    const struct {
        const char* Text;
        // With default 5 and range 1 to 60.
        int Result;
    } cases[] = {{"abc", 5}, {"0", 1}, {" 75 ", 60}, {"12", 12}, {"", 5}, {"-3", 1}};
    QLineEdit edit;
    for (const auto& c : cases) {
        edit.setText(QString::fromUtf8(c.Text));
        EXPECT_EQ(EditIntInRange(&edit, 5, 1, 60), c.Result) << c.Text;
        EXPECT_EQ(edit.text(), QString::number(c.Result)) << c.Text;
    }
    EXPECT_EQ(EscapeAmpersands(QStringLiteral("A & B && C")), QStringLiteral("A && B &&&& C"));
}

}  // namespace
