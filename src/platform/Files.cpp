#include "platform/Files.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace pelidor {

bool RenameReplacing(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool SyncAndRename(const QString& from, const QString& to)
{
    const int fd = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!synced) {
        errno = error;
        return false;
    }
    if (!RenameReplacing(from, to))
        return false;
    const QByteArray folder = QFile::encodeName(QFileInfo(to).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);  // the rename is done; a folder that cannot be synced only loses durability
        ::close(dir);
    }
    return true;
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

bool AppendToFile(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    ::close(fd);
    return written == bytes.size();
}

}  // namespace pelidor
