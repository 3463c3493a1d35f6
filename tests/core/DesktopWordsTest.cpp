// The program's texts name this computer's desktop in its own words: every string literal of
// the sources (menus, labels, tips, messages and log lines alike) is read and checked for the
// words of another system's desktop (its file manager, its start menu, its error codes and
// interfaces). Texts about the managed computers, which are Windows computers, and the names
// of the program's own looks stay, through a short allow-list.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace {

struct TLiteral {
    int Line = 0;
    QString Text;  // adjacent literals joined, escapes as written
};

bool WordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The string literals of a C++ source, adjacent ones (with only blanks and comments between)
// joined into one text. Comments, character literals and digit separators are skipped.
QList<TLiteral> LiteralsOf(const std::string& src)
{
    QList<TLiteral> out;
    size_t i = 0;
    int line = 1;
    bool joinable = false;  // only blanks and comments since the last literal ended
    const size_t n = src.size();
    auto countLines = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < n; ++k)
            line += src[k] == '\n';
    };
    auto add = [&](int at, const std::string& text) {
        if (joinable && !out.isEmpty())
            out.last().Text += QString::fromStdString(text);
        else
            out.append({at, QString::fromStdString(text)});
        joinable = true;
    };
    while (i < n) {
        const char c = src[i];
        if (src.compare(i, 2, "//") == 0) {
            const size_t end = src.find('\n', i);
            i = end == std::string::npos ? n : end;
            continue;
        }
        if (src.compare(i, 2, "/*") == 0) {
            const size_t end = std::min(src.find("*/", i + 2), n);
            countLines(i, end);
            i = end + 2;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            line += c == '\n';
            ++i;
            continue;
        }
        // A literal may carry a prefix (u8, u, U, L) and be raw (R).
        size_t start = i;
        size_t k = i;
        while (k < n && k - i < 3 && (src[k] == 'u' || src[k] == '8' || src[k] == 'U' || src[k] == 'L'))
            ++k;
        const bool raw = k < n && src[k] == 'R' && k + 1 < n && src[k + 1] == '"';
        if (raw)
            ++k;
        const bool prefixOk = start == 0 || !WordChar(src[start - 1]);
        if (k < n && src[k] == '"' && prefixOk && (k == i || raw || src[i] != '8')) {
            const int at = line;
            if (raw) {
                const size_t open = src.find('(', k);
                const std::string close = ")" + src.substr(k + 1, open - k - 1) + "\"";
                const size_t end = std::min(src.find(close, open), n);
                add(at, src.substr(open + 1, end - open - 1));
                countLines(k, end);
                i = end + close.size();
            } else {
                size_t j = k + 1;
                while (j < n && src[j] != '"' && src[j] != '\n')
                    j += src[j] == '\\' ? 2 : 1;
                add(at, src.substr(k + 1, j - k - 1));
                i = j + 1;
            }
            continue;
        }
        joinable = false;
        if (c == '\'') {
            // A digit separator (1'000, 0xFF'FF) belongs to a number; anything else opens a character.
            size_t w = i;
            while (w > 0 && (WordChar(src[w - 1]) || src[w - 1] == '\''))
                --w;
            if (w < i && std::isdigit(static_cast<unsigned char>(src[w]))) {
                ++i;
                continue;
            }
            size_t j = i + 1;
            while (j < n && src[j] != '\'' && src[j] != '\n')
                j += src[j] == '\\' ? 2 : 1;
            i = j + 1;
            continue;
        }
        // Skip a whole word, so that a word ending in u, U or L does not start a literal.
        if (WordChar(c)) {
            while (i < n && WordChar(src[i]))
                ++i;
            continue;
        }
        ++i;
    }
    return out;
}

// A text a person reads has a blank; a literal without one is a key, a name or a pattern, and
// one with an escaped backslash is a registry path or a path of another system.
bool IsText(const QString& literal)
{
    return literal.contains(QLatin1Char(' ')) && !literal.contains(QLatin1String("\\\\"));
}

// Words of another system's desktop.
const QStringList kForbidden = {
    QStringLiteral("\\bExplorer\\b"),
    QStringLiteral("\\bWindows\\b"),
    QStringLiteral("\\bStart [Mm]enu\\b"),
    QStringLiteral("\\.exe\\b|\\bexe\\b"),
    QStringLiteral("\\b[Ww]inget\\b"),
    QStringLiteral("\\b[Uu]nblock"),
    QStringLiteral("\\(code [0-9A-Fa-f]{8}\\)"),
    QStringLiteral("CoCreateInstance|LOCAL_SERVER|\\bHRESULT\\b|\\bCLSID\\b|\\bIPreviewHandler\\b|"
                   "\\bIInitializeWith|\\bDoPreview\\b"),
    QStringLiteral("Properties > Details|\\bComments\\b"),
    QStringLiteral("Protected View|\\bDPAPI\\b|Personali[sz]ation"),
};

// Phrases that keep their words: the managed computers, the program's own looks, the groups of
// its catalogue, and the sentence that says what happens here instead of winget.
const QStringList kAllowed = {
    QStringLiteral("Windows (\\d|Server|computers?|version)"),  // the managed computers; "Windows 11 look"
    QStringLiteral("\\b([Oo]ld|older|This) Windows\\b"),        // old Windows on a managed computer
    QStringLiteral("Windows tools"),                            // a group of the apps catalogue
    QStringLiteral("Windows gives itself this when DHCP fails"),  // link-local addresses on the customers' networks
    QStringLiteral("Windows of this app"),                        // the program's own windows
    QStringLiteral("winget is not available on this system"),
};

// Files whose literals are data rather than texts, or texts shown only where a package
// installer exists, which it never does on this system.
struct TFileWords {
    const char* File;
    const char* Words;
};
const TFileWords kFileAllowed[] = {
    {"apps/AppCatalogRows.cpp", ".*"},  // the catalogue's program names, program files and package ids
    {"apps/AppLaunch.cpp", "winget"},   // the package installer's command line
    {"apps/page/AppsAddRules.cpp", "winget"},
    {"apps/page/AppsAdding.cpp", "winget"},
};

QList<QRegularExpression> Compiled(const QStringList& patterns)
{
    QList<QRegularExpression> out;
    for (const QString& pattern : patterns)
        out << QRegularExpression(pattern);
    return out;
}

// The forbidden words left in a text once the allowed phrases are taken out.
QStringList ForbiddenIn(const QString& file, const QString& literal)
{
    static const QList<QRegularExpression> forbidden = Compiled(kForbidden), allowed = Compiled(kAllowed);
    QString text = literal;
    for (const QRegularExpression& phrase : allowed)
        text.replace(phrase, QStringLiteral("_"));
    for (const TFileWords& entry : kFileAllowed)
        if (file == QLatin1String(entry.File))
            text.replace(QRegularExpression(QString::fromLatin1(entry.Words)), QStringLiteral("_"));
    QStringList found;
    for (const QRegularExpression& word : forbidden) {
        const QRegularExpressionMatch m = word.match(text);
        if (m.hasMatch())
            found << m.captured(0);
    }
    return found;
}

QString SourceDir()
{
    return QStringLiteral(PELIDOR_SOURCE_DIR);
}

}  // namespace

TEST(DesktopWords, LiteralsAreReadAsTheCompilerJoinsThem)
{
    const std::string src = "// Open in Explorer\n"
                            "/* \"Start Menu\" */ const char c = '\"'; int big = 1'000'000;\n"
                            "auto a = QStringLiteral(\"Open the folder \"\n"
                            "                        \"in Ex\" /* a note */ \"plorer\");\n"
                            "auto b = u\"Done\"; auto r = R\"x(a \"raw\" one)x\"; auto l = U'x'; f(\"last\");\n";
    const QList<TLiteral> found = LiteralsOf(src);
    ASSERT_EQ(found.size(), 4);
    EXPECT_EQ(found[0].Text, QStringLiteral("Open the folder in Explorer"));
    EXPECT_EQ(found[0].Line, 3);
    EXPECT_EQ(found[1].Text, QStringLiteral("Done"));
    EXPECT_EQ(found[2].Text, QStringLiteral("a \"raw\" one"));
    EXPECT_EQ(found[3].Text, QStringLiteral("last"));
    EXPECT_EQ(found[3].Line, 5);
}

TEST(DesktopWords, TheAllowListKeepsOnlyTheManagedComputersAndTheLooks)
{
    struct TCase {
        const char* File;
        const char* Text;
        bool Flagged;
    };
    const TCase cases[] = {
        {"x.cpp", "Open folder (in Explorer)", true},
        {"x.cpp", "Start Pelidorion by itself when you sign in to Windows?", true},
        {"x.cpp", "Pelidorion is installed. Start it from the Start menu.", true},
        {"x.cpp", "Download Pelidor.exe from the website", true},
        {"x.cpp", "Preview: could not start it (code 80004005)", true},
        {"x.cpp", "Click one to install it with winget.", true},
        {"x.cpp", "Windows computers without a BitLocker key, old Windows and Windows 11 Pro", false},
        {"x.cpp", "The Windows 11 look is switched on after a restart.", false},
        {"x.cpp", "Memory for Windows Server: at least this many GB", false},
        {"x.cpp", "Keep this window in front of all other windows", false},
        {"apps/page/AppsAdding.cpp", "Starting winget to install ", false},
        {"apps/page/AppsAdding.cpp", "Open in Explorer", true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(!ForbiddenIn(QString::fromLatin1(c.File), QString::fromLatin1(c.Text)).isEmpty(), c.Flagged)
            << c.File << ": " << c.Text;
}

TEST(DesktopWords, EveryTextOfTheProgramNamesThisDesktop)
{
    QStringList hits;
    int texts = 0;
    const QString root = SourceDir();
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString relative = path.mid(root.size() + 1);
        for (const TLiteral& literal : LiteralsOf(file.readAll().toStdString())) {
            if (!IsText(literal.Text))
                continue;
            ++texts;
            const QStringList found = ForbiddenIn(relative, literal.Text);
            if (!found.isEmpty())
                hits << QStringLiteral("%1:%2: [%3] %4")
                            .arg(relative)
                            .arg(literal.Line)
                            .arg(found.join(QStringLiteral(", ")), literal.Text);
        }
    }
    EXPECT_GT(texts, 3000) << "the sources were not found at " << root.toStdString();
    EXPECT_TRUE(hits.isEmpty()) << hits.join(QLatin1Char('\n')).toStdString();
}
