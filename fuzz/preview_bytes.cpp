// The preview's byte checks on any bytes: the password rule read from a file gives the same
// answer as the rule on the head and tail cut from the bytes directly, and only a PDF or a
// compound file is ever called protected; the text judgement and decoding never fail,
// Windows-1252 gives one character per byte, and a text judged as text has no zero byte in
// the window looked at unless it begins with a UTF-16 mark.

#include "documents/preview/FileChecks.h"
#include "fuzz/FuzzSupport.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

namespace {

const char* const kExts[] = {".pdf", ".docx", ".xlsm", ".xls", ".xlt", ".doc", ".dot", ".ppt", ".txt"};
const QByteArray kCompound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QString ext = QLatin1String(kExts[data[0] % std::size(kExts)]);
    const QByteArray bytes = fuzz::Bytes(data + 1, size - 1);

    const QString path = fuzz::TempRoot() + QStringLiteral("/file") + ext;
    fuzz::WriteFile(path, bytes);
    const bool fromFile = fuzz::OwnErrorsOnly([&] {
        const bool protectedFile = !IsPasswordProtected(path).isEmpty();
        const QByteArray tail = ext == QLatin1String(".pdf") && bytes.size() > 4096 ? bytes.right(4096) : QByteArray();
        fuzz::Require(protectedFile == ProtectedByBytes(ext, bytes.left(65536), tail),
                      "the file's answer is the answer of its bytes", ext);
        if (protectedFile)
            fuzz::Require(ext == QLatin1String(".pdf") || bytes.startsWith(kCompound), "only a PDF or a compound file");
    });
    fuzz::Require(fromFile, "a file that reads raises nothing");

    const bool text = LooksLikeText(bytes);
    const QByteArray window = bytes.left(8192);
    if (text && !window.startsWith("\xFF\xFE") && !window.startsWith("\xFE\xFF"))
        fuzz::Require(!window.contains('\0'), "no zero byte in a text");
    fuzz::Require(DecodeAnsi(bytes).size() == bytes.size(), "one character per byte");
    const QString decoded = DecodeText(bytes);
    if (!IsValidUtf8(bytes) && !bytes.startsWith("\xEF\xBB\xBF") && !bytes.startsWith("\xFF\xFE") &&
        !bytes.startsWith("\xFE\xFF"))
        fuzz::Require(decoded == DecodeAnsi(bytes), "what is no UTF-8 is read as Windows-1252");
    return 0;
}
