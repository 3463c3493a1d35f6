// The preview's file checks: the password rules on the bytes of Office files and PDFs, the
// text judgement and decoding, and the size texts.

#include "documents/preview/FileChecks.h"
#include "support/OfficeFake.h"
#include "support/TestEnv.h"

#include <QLocale>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace pelidor;
using pelidor::test::EnvTest;

namespace {

const QByteArray& kCompound = test::kCompoundHead;

// Office's binary formats store their numbers low byte first, so the order is fixed here whatever
// the machine: 0x0100 becomes the bytes 00 01.
QByteArray Word16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A workbook record is its type, the length of its data, then the data. The length must match the
// bytes that follow, because a reader steps from one record to the next by it.
QByteArray Record(quint16 type, int length)
{
    return Word16(type) + Word16(quint16(length)) + QByteArray(length, 'r');
}

// A compound file whose workbook stream starts at the given offset: the BOF, then
// `before` other records, then FILEPASS.
QByteArray Workbook(int bofAt, int recordsBefore)
{
    // The offset counts from the start of the file, head included, so it must not be smaller than
    // the head.
    QByteArray bytes = kCompound + QByteArray(bofAt - kCompound.size(), '\0');
    // The eight literal bytes are the record's four-byte header and the first four bytes of its
    // data; twelve zeros complete the 16 that the header announces.
    bytes += QByteArray("\x09\x08\x10\x00\x00\x06\x05\x00", 8) + QByteArray(12, '\0');  // BOF, 16 bytes of data
    // With the BOF counted as the first record, 38 fillers make FILEPASS the 40th and 39 make it
    // the 41st, the two sides of the search limit tested below.
    for (int i = 0; i < recordsBefore; ++i)
        bytes += Record(0x0042, 2);
    bytes += Record(0x002F, 4);
    return bytes + QByteArray(512, '\0');
}

// A compound file with a Word FIB at each offset, its encryption bit as given.
QByteArray WordFile(std::initializer_list<std::pair<int, bool>> blocks)
{
    // The file is always 4096 bytes, so an offset must leave room for the 12 bytes written from
    // it.
    QByteArray bytes = kCompound + QByteArray(4096 - kCompound.size(), '\0');
    for (const auto& [at, encrypted] : blocks) {
        bytes[at] = char(0xEC);
        bytes[at + 1] = char(0xA5);
        // The flags are the 16-bit word at offset 10 of the FIB. Stored low byte first, the
        // encryption bit 0x0100 ends up in the byte at offset 11.
        bytes.replace(at + 10, 2, Word16(encrypted ? 0x0100 : 0x0000));
    }
    return bytes;
}

// A PDF of the given size with "/Encrypt" at the offset (none when negative).
QByteArray Pdf(int size, int encryptAt)
{
    // The header line is 9 bytes long, so the file has exactly the size asked for. The cases at
    // 4096 and 4097 bytes depend on that.
    QByteArray bytes = "%PDF-1.7\n" + QByteArray(size - 9, ' ');
    // Eight bytes replace eight, which keeps the size; the offset can be at most the size less 8.
    if (encryptAt >= 0)
        bytes.replace(encryptAt, 8, "/Encrypt");
    return bytes;
}

}  // namespace

class FileChecksTest : public EnvTest {
protected:
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = Env.Path(name);
        test::WriteFileBytes(path, bytes);
        return path;
    }
};

TEST_F(FileChecksTest, PasswordRulesReadTheHeadsOfOfficeFilesAndPdfs)
{
    const QByteArray zip = QByteArray("PK\x03\x04", 4) + QByteArray(600, 'z');
    // The extension chooses the rule: a compound head alone means protected for .docx and .xlsx,
    // which are otherwise zip packages, but not for .ppt. In .doc and .dot files the first FIB
    // decides, even if a later one has the bit set. In a PDF, "/Encrypt" counts near either end
    // but not in the middle: at 4089 of 4097 bytes it ends one byte past the first 4096.
    const struct {
        const char* Name;
        QByteArray Bytes;
        bool Protected;
    } cases[] = {
        {"package.docx", zip, false},
        {"encrypted.docx", kCompound + QByteArray(600, '\0'), true},
        {"Encrypted.XLSX", kCompound + QByteArray(600, '\0'), true},
        {"plain.xls", Workbook(512, 3), true},
        {"late-bof.xls", Workbook(1536, 0), true},
        {"bof-beyond-64k.xls", Workbook(65536, 0), false},
        {"filepass-40th.xls", Workbook(512, 38), true},
        {"filepass-41st.xls", Workbook(512, 39), false},
        {"not-compound.xls", QByteArray(8, 'x') + Workbook(512, 0).mid(8), false},
        {"first-fib-clear.doc", WordFile({{512, false}, {1024, true}}), false},
        {"first-fib-set.dot", WordFile({{1024, true}}), true},
        {"compound.ppt", kCompound + QByteArray(600, '\0'), false},
        {"head-4096.pdf", Pdf(4096, 4088), true},
        {"tail-4097.pdf", Pdf(4097, 4089), true},
        {"middle.pdf", Pdf(12000, 6000), false},
        {"in-head.pdf", Pdf(12000, 100), true},
        {"in-tail.pdf", Pdf(12000, 11000), true},
        {"lower-case.pdf", Pdf(5000, -1).replace("%PDF-1.7", "/encrypt"), false},
    };
    for (const auto& c : cases) {
        // The answer is the message to show, not a bool; an empty one means no protection was
        // found, which is also the answer for a missing file.
        const QString answer = IsPasswordProtected(Write(QLatin1String(c.Name), c.Bytes));
        EXPECT_EQ(!answer.isEmpty(), c.Protected) << c.Name;
        if (c.Protected) {
            EXPECT_EQ(answer, QStringLiteral("This file is protected with a password, so there is no preview. Open it "
                                             "(double-click) to type the password."));
        }
    }
    EXPECT_TRUE(IsPasswordProtected(Env.Path(QStringLiteral("missing.docx"))).isEmpty());
}

TEST(FileChecksBytes, TextLooksLikeTextByItsControlBytes)
{
    // One control byte in 100 still passes and two do not, so the limit lies between these shares.
    const auto window = [](int bells) {
        QByteArray bytes(100, 'a');
        for (int i = 0; i < bells; ++i)
            bytes[10 + i] = 7;
        return bytes;
    };
    // Bytes with embedded zeros are given with their length, since a plain literal would end at
    // the first zero. Zeros rule out text unless a UTF-16 mark comes first, and only within the
    // first 8192 bytes: the last case has its zero at index 8192, just outside.
    const struct {
        const char* What;
        QByteArray Bytes;
        bool Text;
    } cases[] = {
        {"empty", QByteArray(), true},
        {"one bell in 100", window(1), true},
        {"two bells in 100", window(2), false},
        {"tabs, breaks, form feed and escape", QByteArray("a\tb\r\nc\x0c\x1b", 8), true},
        {"UTF-16 without a mark", QByteArray("h\0i\0!\0", 6), false},
        {"UTF-16 little-endian mark", QByteArray("\xFF\xFEh\0i\0", 6), true},
        {"UTF-16 big-endian mark", QByteArray("\xFE\xFF\0h\0i", 6), true},
        {"a zero after the first 8 KB", QByteArray(8192, 'a') + QByteArray(1, '\0'), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LooksLikeText(c.Bytes), c.Text) << c.What;
}

TEST(FileChecksBytes, Utf8IsJudgedByItsSequencesAndAcceptsOneCutOffAtTheEnd)
{
    // A head read up to a byte limit can split a character, so an incomplete sequence is accepted
    // at the very end, as in E2 82 without its third byte. The same gap before further text is an
    // error: C3 followed by a space.
    const struct {
        QByteArray Bytes;
        bool Valid;
    } cases[] = {
        {"plain", true},
        {"caf\xC3\xA9", true},
        {"\xE2\x82\xAC and \xF0\x9F\x98\x80", true},
        {"cut \xE2\x82", true},
        {"stray \x80", false},
        {"five-byte lead \xF8\x88\x80\x80\x80", false},
        {"\xC3 missing continuation", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidUtf8(c.Bytes), c.Valid) << c.Bytes.toHex().constData();
}

TEST(FileChecksBytes, TextIsDecodedByItsMarkElseUtf8ElseWindows1252)
{
    // Some literals are split in two because a hex escape takes in every hex digit after it:
    // "\xBF" would swallow "caf", and "\x80" the 5. The mark itself is not part of the text, a
    // cut-off last character is dropped, and 81 and 8D, which Windows-1252 leaves unassigned, keep
    // their values as code points.
    const struct {
        QByteArray Bytes;
        QString Text;
    } cases[] = {
        {"\xEF\xBB\xBF" "caf\xC3\xA9", QStringLiteral("café")},
        {QByteArray("\xFF\xFEh\0i\0", 6), QStringLiteral("hi")},
        {QByteArray("\xFE\xFF\0h\0i", 6), QStringLiteral("hi")},
        {"caf\xC3\xA9", QStringLiteral("café")},
        {"cut \xE2\x82", QStringLiteral("cut ")},
        {"\x93quoted\x94 \x80" "5 caf\xE9", QStringLiteral("“quoted” €5 café")},
        {"\x81\x8D", QString(QChar(0x81)) + QChar(0x8D)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeText(c.Bytes), c.Text) << c.Bytes.toHex().constData();
}

TEST(FileChecksBytes, SizesAreShownInTheUnitThatFits)
{
    const test::LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    // The unit is chosen from the bytes before rounding, so one byte below 1 MB reads "1024 KB"
    // and not "1.0 MB". GB is the largest unit: 5 × 2^40 bytes give 5120.0 GB.
    const struct {
        qint64 Bytes;
        const char* Text;
    } cases[] = {
        {0, "0 bytes"},          {1023, "1023 bytes"},    {1024, "1 KB"},
        {1048575, "1024 KB"},    {1048576, "1.0 MB"},     {1073741823, "1024.0 MB"},
        {1073741824, "1.0 GB"},  {5LL << 40, "5120.0 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileSizeText(c.Bytes), QLatin1String(c.Text)) << c.Bytes;
    // The decimal mark follows the locale, which is why the cases above fix theirs too.
    const test::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FileSizeText(1048576), QStringLiteral("1,0 MB"));
}

TEST(FileChecksBytes, TypesTheSystemDoesNotKnowAreNamedByTheirExtension)
{
    EXPECT_EQ(FileTypeText(QStringLiteral("/x/notes.zqxw")), QStringLiteral("ZQXW file"));
    EXPECT_EQ(FileTypeText(QStringLiteral("/x/README")), QStringLiteral("File"));
    // The name of a known type comes from the system and differs between machines, so only its
    // length is checked.
    EXPECT_LE(FileTypeText(QStringLiteral("/x/a.pdf")).size(), 80);
}

TEST_F(FileChecksTest, TheHeadIsReadUpToItsLimitAndSaysWhetherItIsTheWholeFile)
{
    const QString path = Write(QStringLiteral("ten.bin"), "0123456789");
    // Both flags start opposite to what the first call must report, so a call that left them
    // untouched would fail.
    bool whole = true;
    bool opened = false;
    EXPECT_EQ(ReadFileHead(path, 4, whole, opened), QByteArray("0123"));
    EXPECT_TRUE(opened);
    EXPECT_FALSE(whole);
    // A limit equal to the file's size still counts as the whole file.
    EXPECT_EQ(ReadFileHead(path, 10, whole, opened), QByteArray("0123456789"));
    EXPECT_TRUE(whole);
    // Both flags are true from the call before, so a failed open has to clear them itself.
    EXPECT_TRUE(ReadFileHead(Env.Path(QStringLiteral("gone.bin")), 10, whole, opened).isEmpty());
    EXPECT_FALSE(opened);
    EXPECT_FALSE(whole);
}

TEST_F(FileChecksTest, TheSystemKnowsNoCloudPlaceholdersLocksOrInternetMarks)
{
    const QString path = Write(QStringLiteral("a.docx"), "x");
    EXPECT_FALSE(IsCloudOnly(path));
    EXPECT_FALSE(IsLockedByOther(path));
    EXPECT_FALSE(IsLockedByOther(Env.Path(QStringLiteral("gone.docx"))));
    EXPECT_FALSE(HasMarkOfTheWeb(path));
    // The result is an error text: removing a mark that is not there counts as success.
    EXPECT_TRUE(FileChecks()->RemoveMarkOfTheWeb(path).isEmpty());
}
