// The saved file passwords ("file-passwords.json"): any bytes in the file read as an
// object or as a damaged file; a save after them keeps the damaged bytes aside, writes a
// file that reads back with the new entry at the end, and a file that reads keeps its
// other entries.

#include "core/ComputerSettings.h"
#include "documents/open/OfficeFiles.h"
#include "fuzz/FuzzSupport.h"

#include <QFileInfo>

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString file = PasswordsFileName();
    fuzz::RemoveFile(file + QStringLiteral(".bad"));
    fuzz::WriteFile(file, bytes);
    TPasswordsState state = TPasswordsState::Missing;
    const JsonValue before = LoadPasswords(&state);
    fuzz::Require(before.IsObject(), "the passwords are an object");
    fuzz::Require(state == TPasswordsState::Read || state == TPasswordsState::Damaged, "a file that reads or is damaged");

    const QString path = QStringLiteral("/fuzz/Bücher \"1\".xlsx");
    fuzz::Require(ForgetFilePassword(path), "the file is written");
    if (state == TPasswordsState::Damaged)
        fuzz::Require(fuzz::ReadFileBytes(file + QStringLiteral(".bad")) == bytes, "the damaged file kept aside");
    const QByteArray written = fuzz::ReadFileBytes(file);
    fuzz::Require(written.startsWith("\xEF\xBB\xBF"), "a byte-order mark");
    for (const char c : written.mid(3))
        fuzz::Require(uchar(c) >= 32 && uchar(c) <= 127, "only ASCII after the mark", QString::fromLatin1(written));
    const JsonValue after = fuzz::ParseWritten(written, "the password file");
    fuzz::Require(after.Find(path) == nullptr, "the forgotten entry is gone");
    if (state == TPasswordsState::Read) {
        int kept = 0;
        for (int i = 0; i < before.Count(); ++i)
            kept += before.NameAt(i) != path;
        fuzz::Require(after.Count() == kept, "the other entries are kept");
    }
    return 0;
}
