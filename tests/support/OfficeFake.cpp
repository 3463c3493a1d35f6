/*
 * Answers Office automation calls from the plain data a test puts into FakeOffice. Running or
 * Create hands out an "app" object; from there Child steps on to collections, books, sheets,
 * ranges and windows, while Get, Set and Invoke act on the object reached. An object holds its
 * kind, its indexes into Books and a cell name, and looks the state up at each call, so later
 * changes by the test are seen. Data and journal share one non-recursive mutex, which Note and
 * OpenBook take themselves, so neither may be called with it held.
 */
#include "support/OfficeFake.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace pelidor::test {

namespace {

// One object of the fake: the program, a collection, a workbook, a sheet, a range or a window.
class FakeObject final : public IOfficeObject {
public:
    FakeObject(std::shared_ptr<FakeOffice> office, QString kind, QString app, int book = -1, int sheet = -1,
               QString cell = {})
        : FOffice(std::move(office)), FKind(std::move(kind)), FApp(std::move(app)), FBook(book), FSheet(sheet),
          FCell(std::move(cell))
    {
    }

    QVariant Get(const QString& name) override
    {
        FakeOffice& o = *FOffice;
        std::unique_lock guard(o.Lock);
        if (FKind == u"app") {
            if (name == u"Ready") {
                // The counter belongs to the office, so separate app objects share it. With 2 set,
                // the first two questions get false and the third gets true.
                if (o.NotReadyAnswers > 0) {
                    --o.NotReadyAnswers;
                    return false;
                }
                return true;
            }
            if (name == u"Hwnd")
                return o.ExcelHwnd;
        }
        if (FKind == u"Workbooks" && name == u"Count")
            return qint64(o.Books.size());
        if (FKind == u"Documents" && name == u"Count")
            return qint64(0);
        // From here on the indexes are used unchecked: FBook must be an entry of Books, and for a
        // sheet FSheet an entry of that book's Sheets.
        if (FKind == u"book") {
            if (name == u"FullName")
                return o.Books[FBook].FullName;
            if (name == u"Name")
                return o.Books[FBook].Name;
        }
        if (FKind == u"Sheets" && name == u"Count")
            return qint64(o.Books[FBook].Sheets.size());
        if (FKind == u"sheet") {
            if (name == u"Name")
                return o.Books[FBook].Sheets[FSheet].Name;
            if (name == u"Visible")
                return o.Books[FBook].Sheets[FSheet].Visible;
        }
        if (FKind == u"window") {
            if (name == u"WindowState")
                return o.Books[FBook].WindowState;
            if (name == u"Hwnd")
                return o.Books[FBook].Hwnd;
        }
        if (FKind == u"range") {
            // Takes a cell with or without dollar signs: "$B$12" gives row 12 and, from 'B' - 'A'
            // + 1, column 2. A defined name such as "Total" does not match and answers row 1,
            // column 1.
            static const QRegularExpression kCell(QStringLiteral("^\\$?([A-Z]+)\\$?([0-9]+)$"));
            const QRegularExpressionMatch m = kCell.match(FCell);
            if (name == u"Row")
                return m.hasMatch() ? m.captured(2).toInt() : 1;
            if (name == u"Column")
                return m.hasMatch() ? int(m.captured(1).at(0).unicode() - u'A' + 1) : 1;
        }
        guard.unlock();
        throw EOfficeError(QStringLiteral("Unknown property ") + name + QStringLiteral(" of ") + FKind + u'.');
    }

    void Set(const QString& name, const QVariant& value) override
    {
        FakeOffice& o = *FOffice;
        if (FKind == u"window" && name == u"WindowState") {
            // The lock ends with this block, because Note below takes the same mutex and would
            // otherwise wait for itself.
            std::lock_guard guard(o.Lock);
            o.Books[FBook].WindowState = value.toLongLong();
        }
        // Unlike Get, an unknown property raises nothing: it is journalled and otherwise ignored,
        // for example as "set app Visible=true".
        o.Note(QStringLiteral("set %1 %2=%3").arg(FKind, name, value.toString()));
    }

    TOfficeObject Child(const QString& name, const QVariantList& arguments) override
    {
        FakeOffice& o = *FOffice;
        if (FKind == u"app" && (name == u"Workbooks" || name == u"Documents"))
            return Make(name);
        if (FKind == u"app" && name == u"ActiveWindow")
            return Make(QStringLiteral("active"));
        if ((FKind == u"Workbooks" || FKind == u"Documents") && name == u"Open") {
            // Called without the lock, which OpenBook takes itself. What it raises passes straight
            // to the caller, and no book object is made.
            const int book = o.OpenBook(arguments);
            return Make(QStringLiteral("book"), book);
        }
        // Office collections count from 1 and Books from 0, so Item 1 is Books[0]. Sheets are
        // converted the same way below.
        if (FKind == u"Workbooks" && name == u"Item")
            return Make(QStringLiteral("book"), arguments.value(0).toInt() - 1);
        if (FKind == u"book" && name == u"Sheets")
            return Make(QStringLiteral("Sheets"), FBook);
        if (FKind == u"book" && name == u"Windows")
            return Make(QStringLiteral("Windows"), FBook);
        // A book has one window here, whatever index is asked for.
        if (FKind == u"Windows" && name == u"Item")
            return Make(QStringLiteral("window"), FBook);
        if (FKind == u"Sheets" && name == u"Item")
            return Make(QStringLiteral("sheet"), FBook, arguments.value(0).toInt() - 1);
        if (FKind == u"sheet" && name == u"Range") {
            const QString cell = arguments.value(0).toString();
            std::lock_guard guard(o.Lock);
            // The text must equal an entry of Cells exactly: a sheet that lists "B2" refuses
            // "$B$2".
            if (!o.Books[FBook].Sheets[FSheet].Cells.contains(cell))
                throw EOfficeError(QStringLiteral("Method 'Range' of object '_Worksheet' failed"));
            return Make(QStringLiteral("range"), FBook, FSheet, cell);
        }
        throw EOfficeError(QStringLiteral("Unknown object ") + name + QStringLiteral(" of ") + FKind + u'.');
    }

    void Invoke(const QString& name, const QVariantList& arguments) override
    {
        FakeOffice& o = *FOffice;
        // Builds the journal line: Select on range B2 of the sheet Data becomes "select range Data
        // B2". The method name is lowered, so its case in the call makes no difference to a test.
        QString what = name.toLower() + u' ' + FKind;
        if (FKind == u"sheet" || FKind == u"range") {
            std::lock_guard guard(o.Lock);
            what += u' ' + o.Books[FBook].Sheets[FSheet].Name;
            // Activating a sheet is the one call that changes state; other calls, on a range too,
            // leave just their journal line.
            if (FKind == u"sheet" && name == u"Activate")
                o.Books[FBook].ActiveSheet = FSheet;
        }
        if (FKind == u"range")
            what += u' ' + FCell;
        o.Note(what);
    }

private:
    // Makes the next object on the path. An index below 0 means "keep mine", so a step that passes
    // no indexes stays in the same book and sheet.
    TOfficeObject Make(const QString& kind, int book = -1, int sheet = -1, const QString& cell = {})
    {
        return std::make_shared<FakeObject>(FOffice, kind, FApp, book < 0 ? FBook : book, sheet < 0 ? FSheet : sheet,
                                            cell);
    }

    // Keeps the office alive for as long as a caller holds one of its objects.
    std::shared_ptr<FakeOffice> FOffice;
    QString FKind;
    QString FApp;
    // An index and not a pointer, since opening another book appends to Books and may move its
    // elements.
    int FBook;
    int FSheet;
    QString FCell;
};

}  // namespace

// Null means that the program is not running, and the question is journalled either way. An id
// other than "Excel.Application" is judged by WordRunning. The office must be owned by a
// shared_ptr, or shared_from_this throws.
TOfficeObject FakeOffice::Running(const QString& programId)
{
    const bool excel = programId == u"Excel.Application";
    {
        std::lock_guard guard(Lock);
        Journal.append(QStringLiteral("running? ") + programId);
        if (!(excel ? ExcelRunning : WordRunning))
            return nullptr;
    }
    return std::make_shared<FakeObject>(shared_from_this(), QStringLiteral("app"), programId);
}

// Starting a program leaves ExcelRunning and WordRunning as they are, so a later Running still
// answers by what the test set. A failed start is in the journal too.
TOfficeObject FakeOffice::Create(const QString& programId)
{
    {
        std::lock_guard guard(Lock);
        Journal.append(QStringLiteral("create ") + programId);
        if (CreateFails)
            throw EOfficeError(kNoOfficeAutomation);
    }
    return std::make_shared<FakeObject>(shared_from_this(), QStringLiteral("app"), programId);
}

int FakeOffice::OpenBook(const QVariantList& arguments)
{
    const QString path = arguments.value(0).toString();
    // The password is the fifth argument; with fewer arguments value(4) gives an empty text.
    const QString password = arguments.value(4).toString();
    std::lock_guard guard(Lock);
    QStringList shown;
    // A null argument is shown as "-", so its place still counts: ("/t/a.xlsx", 0, null) is noted
    // as "open /t/a.xlsx [/t/a.xlsx|0|-]".
    for (const QVariant& argument : arguments)
        shown.append(argument.isNull() ? QStringLiteral("-") : argument.toString());
    Journal.append(QStringLiteral("open %1 [%2]").arg(path, shown.join(u'|')));
    // Refusals come before the other checks: with 2 set, two calls raise, whatever their path or
    // password, and the third goes on. Books is unchanged by a call that raises.
    if (Refusals > 0) {
        --Refusals;
        throw EOfficeError(RefusalMessage);
    }
    if (Passwords.contains(path) && Passwords.value(path) != password)
        throw EOfficeError(QStringLiteral("The password you supplied is not correct."));
    // The file must exist on disk, but its content is not read: the sheets come from Files, and a
    // path without an entry there opens as a book with no sheets.
    if (!QFileInfo::exists(path))
        throw EOfficeError(QStringLiteral("Sorry, we couldn't find ") + path + u'.');
    FakeBook book;
    book.FullName = path;
    book.Name = QFileInfo(path).fileName();
    book.Sheets = Files.value(path);
    Books.append(book);
    // Taken under the same lock as the append, so the index is that of this book even when several
    // threads open files.
    return int(Books.size() - 1);
}

}  // namespace pelidor::test
