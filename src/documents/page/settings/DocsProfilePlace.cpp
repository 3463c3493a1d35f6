// The right column of Settings > Documents without widgets: the typed file types, the text
// and buttons of the profile's place, and the worker's half of moving the profile.

#include "core/ComputerSettings.h"
#include "documents/page/settings/DocsSettingsRules.h"
#include "platform/Errors.h"
#include "platform/Text.h"

#include <QDir>

namespace pelidor {

namespace {

// Decides without any widgets what the settings section shows about the place of the profile, and
// moves the profile file there. ProfilePlaceViewOf gives each button a tag, PlaceTargetOf turns
// the clicked tag into a folder and a value for this computer's settings, MoveProfileTo does the
// file work on a worker, and PlaceMoveText words its result. The functions take all they need as
// arguments and keep no state between calls.
const QString kLocalValue = QStringLiteral("*local");

bool IsCloudKind(TRootKind kind)
{
    return kind == rkDropbox || kind == rkDropboxBusiness || kind == rkOneDrive || kind == rkOneDriveWork;
}

}  // namespace

// Brings typed file types into the form the profile stores, parsed and joined by single blanks, so
// the caller can compare it directly with the stored text.
QString CustomExtsText(const QString& typed)
{
    return ParseExtList(typed).join(QLatin1Char(' '));
}

// A profile on the server gets a text and no buttons. Any other gets one button for each cloud
// folder found, then the one for this computer. Without a store the place reads "..." and the
// buttons are still offered.
TProfilePlaceView ProfilePlaceViewOf(bool hasStore, bool onServer, const QString& where,
                                     const QList<TFoundKind>& kinds)
{
    TProfilePlaceView view;
    const QString place = hasStore ? where : QStringLiteral("...");
    if (hasStore && onServer) {
        view.Text = QStringLiteral("These Documents settings (folders, file types, favorites, collections) are kept on ") +
                    place +
                    QStringLiteral(", so every computer you sign in on uses the same ones. A copy stays on this "
                                   "computer for when the server cannot be reached.");
        return view;
    }
    view.RowShown = true;
    view.Text = QStringLiteral("These Documents settings (folders, file types, favorites) are kept in ") + place +
                QStringLiteral(". Keep them in Dropbox or OneDrive and your other computers use the same ones.");
    for (const TFoundKind& found : kinds)
        if (IsCloudKind(found.Kind))
            view.Buttons << TPlaceButton{QStringLiteral("Keep in ") + RootKindName(found.Kind),
                                         QStringLiteral("Moves the settings file to ") +
                                             QDir::toNativeSeparators(JoinSub(found.Path, kCloudProfileFolder)),
                                         int(found.Kind)};
    // The tag -1 stands apart from the cloud tags, which are the numbers of their kinds;
    // PlaceTargetOf takes any negative tag as this computer.
    view.Buttons << TPlaceButton{QStringLiteral("This computer only"),
                                 QStringLiteral("Keeps the settings file in this computer's AppData folder"), -1};
    return view;
}

// The kinds are searched again by tag, since they may have changed after the buttons were made. If
// the place is gone, the result has an empty Folder and the caller must stop there.
TPlaceTarget PlaceTargetOf(int tag, const QList<TFoundKind>& kinds, const QString& settingsFolder)
{
    TPlaceTarget target;
    target.Name = QStringLiteral("this computer");
    if (tag < 0) {
        target.Folder = settingsFolder;
        target.IniValue = kLocalValue;
        return target;
    }
    for (const TFoundKind& found : kinds)
        if (int(found.Kind) == tag && IsCloudKind(found.Kind) && !found.Path.isEmpty()) {
            // Must name the same folder as the hint on the button, so both join the same subfolder
            // to the found path.
            target.Folder = JoinSub(found.Path, kCloudProfileFolder);
            target.IniValue = target.Folder;
            target.Name = RootKindName(found.Kind);
            return target;
        }
    return target;
}

bool KeptThere(const QString& where, const QString& folder)
{
    // Paths are compared exactly here: two folders that differ in case are two folders.
    return !folder.isEmpty() && QDir::cleanPath(where) == QDir::cleanPath(JoinSub(folder, kProfileFileName));
}

TPlaceMove MoveProfileTo(const TPlaceTarget& target, const QString& text)
{
    TPlaceMove move;
    try {
        auto store = std::make_shared<TMockBackendStore>(target.Folder);
        QString there;
        // Settings already in the new place win: they are loaded and the given text is not written
        // over them. A file that is empty or holds only blanks counts as none, and the text is
        // saved there.
        if (store->Load(there) && !TrimText(there).isEmpty()) {
            auto found = std::make_shared<TDocProfile>();
            try {
                found->FromText(there);
            } catch (const std::exception&) {
                // Taking it would leave an empty profile to be saved over the file.
                move.Unreadable = true;
                return move;
            }
            move.Found = true;
            move.Profile = std::move(found);
        } else {
            store->Save(text);
        }
        // Read after the save, so the time also covers the file just written.
        move.At = store->ChangedAt();
        // The next start looks for the profile where this says; a value that did not stick
        // would leave this computer on the old place then.
        WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("ProfileFolder"), target.IniValue);
        if (ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("ProfileFolder")) != target.IniValue)
            throw Exception(QStringLiteral("this computer's settings file could not be written"));
        // Set as the last step, so a result with a Store means that every step before it worked.
        // PlaceMoved relies on this.
        move.Store = std::move(store);
    } catch (const std::exception& e) {
        // Drops what was gathered before the failure, so that a profile found earlier does not
        // look like a finished move.
        move = {};
        move.Error = QString::fromUtf8(e.what());
        if (move.Error.isEmpty())
            move.Error = QStringLiteral("the folder could not be used");
    }
    return move;
}

QString PlaceMoveText(const TPlaceMove& move, const QString& placeName, bool& problem)
{
    // Set for every outcome. Unreadable is tested first because MoveProfileTo leaves Error empty
    // in that case.
    problem = move.Unreadable || !move.Error.isEmpty();
    if (move.Unreadable)
        return QStringLiteral("Documents: the settings file in %1 could not be read; your settings stay where they were.")
            .arg(placeName);
    if (!move.Error.isEmpty())
        return QStringLiteral("Documents: could not keep the settings in ") + placeName + QStringLiteral(": ") +
               move.Error;
    if (move.Found)
        return QStringLiteral("Documents: found settings in ") + placeName +
               QStringLiteral(" from another computer; using those.");
    return QStringLiteral("Documents: your settings are now kept in ") + placeName + QLatin1Char('.');
}

}  // namespace pelidor
