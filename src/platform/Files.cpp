#include "platform/Files.h"

#include <QFile>
#include <cstdio>

namespace pelidor {

bool RenameReplacing(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool CopyAside(const QString& path)
{
    const QString bad = path + QStringLiteral(".bad");
    const QString part = bad + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(path, part))
        return false;
    if (!RenameReplacing(part, bad)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

}  // namespace pelidor
