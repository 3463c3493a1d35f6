// The local back end's requests: any path and body give an answer in JSON or one of the
// program's errors. A notes save that works stores exactly the object sent under the id
// of the path and nothing else, writes nowhere but the notes file, and leaves a notes
// file that the next list answer reads.
// Input: a flags byte (bit 0: the RMM back end, bit 1: SaveNotesLocally itself), then
// the path and (after a NUL byte) the body.

#include "core/Basics.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Env.h"
#include "sources/LocalBackend.h"

#include <QDirIterator>

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

namespace {

// Every file under the temporary home lies in the program's own folders.
void RequireOwnFoldersOnly()
{
    const QString config = Env::AppConfigFolder() + QLatin1Char('/');
    const QString local = Env::AppDataFolder() + QLatin1Char('/');
    QDirIterator it(fuzz::TempRoot(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        fuzz::Require(file.startsWith(config) || file.startsWith(local), "the back end writes only its own folders",
                      file);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool syncro = data[0] & 1;
    const bool direct = data[0] & 2;
    const QList<QByteArray> parts = fuzz::SplitInput(data + 1, size - 1, 2);
    const QString path = QString::fromUtf8(parts[0]);
    const QString body = QString::fromUtf8(parts[1]);
    fuzz::RemoveFile(NotesFilePath(false));
    fuzz::RemoveFile(NotesFilePath(true));

    QString answer;
    const bool answered = fuzz::OwnErrorsOnly(
        [&] { answer = direct ? SaveNotesLocally(path, body, syncro) : AnswerLocally(path, body, syncro); });
    if (answered)
        fuzz::ParseWritten(answer.toUtf8(), "every answer is JSON");
    RequireOwnFoldersOnly();

    if (!QFileInfo::exists(NotesFilePath(syncro)))
        return 0;
    // Something was saved: the notes of the path's computer, the object of the body.
    JsonValue notes;
    {
        std::lock_guard guard(NotesLock());
        const bool read = fuzz::OwnErrorsOnly([&] { notes = LoadNotesFile(syncro, true); });
        fuzz::Require(read, "a notes file the back end wrote reads back");
    }
    fuzz::Require(notes.Count() == 1, "a save stores one computer's notes", notes.ToCompactText());
    const JsonValue sent = JsonValue::Parse(body);
    fuzz::Require(notes.At(0) == sent, "the notes stored are the object sent", notes.ToCompactText());
    fuzz::Require(path.contains(QLatin1Char('/') + notes.NameAt(0) + QLatin1Char('/')),
                  "the notes are stored under the id of the path", notes.NameAt(0));
    if (!syncro)
        fuzz::OwnErrorsOnly([&] { BuildComputerList(false); });
    return 0;
}
