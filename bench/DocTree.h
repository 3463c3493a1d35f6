#pragma once
// The synthetic document tree of scripts/make-doc-tree that the document benches read:
// 200,000 files in about 10,000 folders (PELIDOR_DOC_TREE_FILES changes the size,
// PELIDOR_DOC_TREE the folder), made once and kept between runs.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace pelidor::bench {

inline QString DocTreeFolder()
{
    const QByteArray files = qgetenv("PELIDOR_DOC_TREE_FILES");
    const QString count = files.isEmpty() ? QStringLiteral("200000") : QString::fromLatin1(files);
    const QByteArray given = qgetenv("PELIDOR_DOC_TREE");
    const QString folder = given.isEmpty() ? QStringLiteral("/tmp/pelidor-doc-tree-") + count : QString::fromLocal8Bit(given);
    if (!QFile::exists(folder + QStringLiteral("/.complete"))) {
        QDir(folder).removeRecursively();
        std::printf("Making the tree in %s ...\n", qPrintable(folder));
        std::fflush(stdout);
        QProcess::execute(QStringLiteral("python3"), {QStringLiteral(PELIDOR_SOURCE_DIR "/scripts/make-doc-tree"), folder, count});
    }
    return folder;
}

// The median of the runs' times (0 for none).
inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace pelidor::bench
