#pragma once
// The MIME types of the tests of programs and file types: reports (".plreport") derive
// from a base type (".plbase"). They live in one folder for the whole run, since Qt reads
// the MIME database once and keeps it: every test that looks types up puts this folder in
// XDG_DATA_DIRS, so that the types are the same whichever test runs first.

#include "support/TestEnv.h"

#include <QString>
#include <QTemporaryDir>

namespace pelidor::test {

inline const char kMimePackage[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-pelidor-report">
    <comment>Report</comment>
    <alias type="application/x-pelidor-old-report"/>
    <sub-class-of type="application/x-pelidor-base"/>
    <glob pattern="*.plreport"/>
  </mime-type>
  <mime-type type="application/x-pelidor-base">
    <comment>Base</comment>
    <glob pattern="*.plbase"/>
  </mime-type>
</mime-info>
)";

inline QString TestMimeFolder()
{
    static QTemporaryDir folder;
    static const bool written = [] {
        WriteFileBytes(folder.path() + QStringLiteral("/mime/packages/pelidor-test.xml"), kMimePackage);
        // The same types in the files other readers of the MIME database take (gio).
        WriteFileBytes(folder.path() + QStringLiteral("/mime/globs2"),
                       "50:application/x-pelidor-report:*.plreport\n50:application/x-pelidor-base:*.plbase\n");
        WriteFileBytes(folder.path() + QStringLiteral("/mime/aliases"),
                       "application/x-pelidor-old-report application/x-pelidor-report\n");
        WriteFileBytes(folder.path() + QStringLiteral("/mime/subclasses"),
                       "application/x-pelidor-report application/x-pelidor-base\n");
        return true;
    }();
    (void)written;
    return folder.path();
}

}  // namespace pelidor::test
