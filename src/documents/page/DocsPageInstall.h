#pragma once
// How the Documents page joins the program: its registration with the main window, and the
// seams through which tests give it a profile store or a folder tree of their own.

#include "core/ProfileStores.h"

#include <QString>
#include <functional>

class QWidget;

namespace pelidor {

// What a test may put in the page's place; each empty one does the plain thing.
struct TDocsSeams {
    // The store of the profile in a folder (plain: MakeProfileStore("documents", folder, ...)).
    std::function<IProfileStorePtr(const QString& folder)> MakeStore;
    // The folder tree beside Places (plain, or when it answers null: the folder tree).
    std::function<QWidget*(QWidget* parent)> MakeTree;
};
TDocsSeams& DocsSeams();

// Registers the Documents page with the main window. Once, before the first window.
void InstallDocuments();

}  // namespace pelidor
