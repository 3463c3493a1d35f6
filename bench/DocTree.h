#pragma once
// The folder the document benches read. By default the synthetic tree of
// scripts/make-doc-tree: 200,000 files in about 10,000 folders (PELIDOR_DOC_TREE_FILES
// changes the size), made once under /tmp and kept between runs. PELIDOR_DOC_TREE names
// another folder: an empty or missing one gets the synthetic tree, any other (such as
// /usr) is read as it is and never changed.

#include "core/Basics.h"
#include "documents/index/IndexBuilder.h"

#include "BenchMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace pelidor::bench {

struct TDocTree {
    QString Folder;
    bool Synthetic = true;  // made by make-doc-tree (else a real folder, every type wanted)
};

// files: the synthetic tree of that many files, whatever the environment says.
inline TDocTree DocTree(int files = 0)
{
    const QByteArray asked = qgetenv("PELIDOR_DOC_TREE_FILES");
    const QString count = files > 0 ? QString::number(files)
                          : asked.isEmpty() ? QStringLiteral("200000")
                                            : QString::fromLatin1(asked);
    const QByteArray given = files > 0 ? QByteArray() : qgetenv("PELIDOR_DOC_TREE");
    const QString folder = given.isEmpty() ? QStringLiteral("/tmp/pelidor-doc-tree-") + count : QString::fromLocal8Bit(given);
    if (QFile::exists(folder + QStringLiteral("/.complete")))
        return {folder, true};
    const QDir dir(folder);
    const bool empty = !dir.exists() || dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (!given.isEmpty() && !empty)
        return {folder, false};
    if (given.isEmpty() && !empty)
        QDir(folder).removeRecursively();  // a half-made tree of our own
    std::printf("Making the tree in %s ...\n", qPrintable(folder));
    std::fflush(stdout);
    QProcess::execute(QStringLiteral("python3"), {QStringLiteral(PELIDOR_SOURCE_DIR "/scripts/make-doc-tree"), folder, count});
    return {folder, true};
}

inline QString DocTreeFolder()
{
    return DocTree().Folder;
}

// The index of the folder as one document folder with that id and name.
inline IDocSnapshot IndexDocTree(const QString& folder, const QString& id, const QString& name)
{
    TIndexBuilder builder(NewAlive(), {}, nullptr);
    TFoundRoot root;
    root.Id = id;
    root.Name = name;
    root.Path = folder;
    builder.Snap().Roots = {root};
    builder.IndexRoot(0, folder);
    return MakeSnapshotRef(builder.TakeSnapshot());
}

}  // namespace pelidor::bench
