#pragma once
// The parts of the Documents page, each an object of its own that the page holds and wires,
// with the header it lives in (under src/documents/page) and what it does.

namespace pelidor {

class TDocsAskBar;           // collections/DocsAskBar.h: the ask bar over the lists
class TDocsBrowsing;         // tree/DocsBrowsing.h: browsing folders and the folder tree
class TDocsChecklists;       // items/DocsChecklists.h: checklists in collections
class TDocsCollAdd;          // collections/DocsCollAdd.h: adding to collections, their menus
class TDocsCollList;         // collections/DocsCollList.h: the collections list and its folding
class TDocsCollShow;         // collections/DocsCollShow.h: a shown collection, the Deleted list
class TDocsCollSort;         // collections/DocsCollSort.h: the sort menu and its undo
class TDocsDocMenu;          // opening/DocsDocMenu.h: the Document menu, Open with, sheets
class TDocsDragDrop;         // pointer/DocsDragDrop.h: dragging and dropping on the lists
class TDocsFollowing;        // DocsFollowing.h: windows that follow the page
class TDocsMoving;           // collections/DocsMoving.h: moving items between lists
class TDocsNotes;            // notes/DocsNotes.h: descriptions of documents
class TDocsOpening;          // opening/DocsOpening.h: opening a row, the password bar
class TDocsPicking;          // pointer/DocsPicking.h: picking several items
class TDocsPlugCard;         // opening/DocsPlugCard.h: the Disk needed card
class TDocsPointer;          // pointer/DocsPointer.h: the pointer and keys on the lists
class TDocsPreviewPane;      // panes/DocsPreview.h: the preview pane
class TDocsReading;          // reading/DocsReading.h: reading and watching the folders
class TDocsSearch;           // reading/DocsSearch.h: search and its sort buttons
class TDocsSettingsSection;  // settings/DocsSettingsSection.h: Settings > Documents
class TDocsSharing;          // sharing/DocsSharing.h: shared collections
class TDocsShortcuts;        // items/DocsShortcuts.h: shortcuts to the Computers page
class TDocsTileColors;       // collections/DocsTileColors.h: the colours of collection tiles
class TDocsTilePictures;     // thumbs/DocsTilePictures.h: pictures on the tiles
class TDocsTypeChips;        // pointer/DocsTypeChips.h: the file-type chips
class TDocsWebLinks;         // items/DocsWebLinks.h: web links in collections

}  // namespace pelidor
