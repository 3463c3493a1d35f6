// The desktop's program database: a desktop entry and an associations file
// (mimeapps.list, mimeinfo.cache) of any bytes. An Exec line either splits into words
// whose program word is not empty and holds no "=", or is refused with a reason; its
// argument list for a document starts with that program word and holds the document,
// whole, in exactly one argument. Words without a field code, each written again in
// single quotes, split back into the same words (the desktops' reading of single quotes,
// as a shell's). Every listed id is trimmed, not empty and holds no ";".

#include "documents/open/DesktopEntries.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Text.h"

#include <algorithm>

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

namespace {

// The words as one Exec value: each in single quotes (a single quote of its own written
// '\'' as a shell would), backslashes doubled for the value's own escapes.
QString SingleQuoted(const QStringList& words)
{
    QStringList quoted;
    for (QString word : words)
        quoted << u'\'' + word.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    return quoted.join(u' ').replace(u'\\', QStringLiteral("\\\\"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = fuzz::SplitInput(data, size, 2);
    const TDesktopEntry entry = ParseDesktopEntry(parts[0], QStringLiteral("de_DE.UTF-8@euro"));
    QStringList words;
    QString error;
    if (SplitExecLine(entry.Exec, words, error)) {
        fuzz::Require(error.isEmpty() && !words.isEmpty() && !words[0].isEmpty() && !words[0].contains(u'='),
                      "a program word", entry.Exec);
        if (!words.join(QString()).contains(u'%')) {
            QStringList again;
            fuzz::Require(SplitExecLine(SingleQuoted(words), again, error) && again == words,
                          "the words again from single quotes", entry.Exec);
        }
        const QString document = QStringLiteral("/fuzz/a \"b\" $c; d.pdf");
        QStringList arguments;
        if (ExecArguments(entry, QStringLiteral("/fuzz/x.desktop"), document, arguments, error)) {
            fuzz::Require(!arguments.isEmpty() && arguments[0] == words[0], "the program word first", entry.Exec);
            // Unless the line, the name or the icon spell the document out themselves.
            const QString mark = QStringLiteral("/fuzz/a");
            if (!words.join(u' ').contains(mark) && !entry.LocalName.contains(mark) && !entry.Icon.contains(mark))
                fuzz::Require(std::count_if(arguments.cbegin(), arguments.cend(),
                                            [&](const QString& a) { return a.contains(document); })
                                  == 1,
                              "the document passed whole, once", entry.Exec);
        } else {
            fuzz::Require(arguments.isEmpty() && !error.isEmpty(), "a refusal with a reason", entry.Exec);
        }
    } else {
        fuzz::Require(words.isEmpty() && !error.isEmpty(), "a refusal with a reason", entry.Exec);
    }
    for (const char* group : {"Default Applications", "Added Associations", "Removed Associations", "MIME Cache"}) {
        const QHash<QString, QStringList> lists = ParseAssociations(parts[1], QString::fromLatin1(group));
        for (auto it = lists.cbegin(); it != lists.cend(); ++it)
            for (const QString& id : it.value())
                fuzz::Require(!id.isEmpty() && id == TrimText(id) && !id.contains(u';'), "a clean id", id);
    }
    return 0;
}
