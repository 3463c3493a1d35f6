/*
 * Finds the shared libraries a program file lacks and turns them into package names.
 * MissingPackagesOf runs ldd, ParseMissingLibraries filters its output, and PackageOfLibrary maps
 * the names that remain.
 */
#include "app/install/LibraryCheck.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace pelidor {

QStringList ParseMissingLibraries(const QByteArray& listing)
{
    QStringList missing;
    for (const QByteArray& raw : listing.split('\n')) {
        const QString line = QString::fromLocal8Bit(raw).trimmed();
        const qsizetype arrow = line.indexOf(QLatin1String("=>"));
        // "libzip.so.4 => not found" passes; a line with no arrow, nothing before it, or a
        // resolved path after it is skipped.
        if (arrow <= 0 || line.mid(arrow + 2).trimmed() != QLatin1String("not found"))
            continue;
        const QString name = line.left(arrow).trimmed();
        // A library name is one word of printable characters.
        static const QRegularExpression word(QStringLiteral("^[\\x21-\\x7e]+$"));
        if (word.match(name).hasMatch() && !missing.contains(name))
            missing << name;
    }
    return missing;
}

QString PackageOfLibrary(const QString& library)
{
    // The program's libraries as scripts/install-deps.sh brings them (Debian 12).
    static const struct {
        // Matched from the start, and the first hit wins. The ".so" in the prefix keeps "libz.so"
        // from matching "libzip.so.4".
        const char* Prefix;
        const char* Package;
    } packages[] = {
        {"libQt6Widgets.so", "libqt6widgets6"}, {"libQt6Gui.so", "libqt6gui6"},
        {"libQt6Core.so", "libqt6core6"},       {"libQt6Network.so", "libqt6network6"},
        {"libQt6Pdf.so", "libqt6pdf6"},         {"libQt6DBus.so", "libqt6dbus6"},
        {"libsodium.so", "libsodium23"},        {"libcurl.so", "libcurl4"},
        {"libzip.so", "libzip4"},               {"libz.so", "zlib1g"},
        {"libxcb.so", "libxcb1"},               {"libGL.so", "libgl1"},
        {"libOpenGL.so", "libopengl0"},         {"libEGL.so", "libegl1"},
        {"libstdc++.so", "libstdc++6"},         {"libgcc_s.so", "libgcc-s1"},
    };
    for (const auto& entry : packages)
        if (library.startsWith(QLatin1String(entry.Prefix)))
            return QLatin1String(entry.Package);
    return library;
}

QStringList MissingPackagesOf(const QString& file)
{
    const QString ldd = QStandardPaths::findExecutable(QStringLiteral("ldd"));
    if (ldd.isEmpty())
        return {};
    QProcess process;
    process.start(ldd, {file});
    // Also false when ldd could not be started. After the kill, a short second wait lets the
    // process end before the QProcess object is destroyed.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    QStringList packages;
    for (const QString& library : ParseMissingLibraries(process.readAllStandardOutput())) {
        const QString package = PackageOfLibrary(library);
        // Different library names can lead to one package, so duplicates are dropped again here.
        if (!packages.contains(package))
            packages << package;
    }
    return packages;
}

}  // namespace pelidor
