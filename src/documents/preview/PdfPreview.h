#pragma once
// The PDF preview: this system's one preview program, run by the preview worker like any
// other. It lives in a module of its own beside the program (pdf/PdfPreviewHandler.h), since
// Qt's PDF module brings Qt's network library and more with it; the factory opens that
// module on the first PDF it is asked for, on the worker, and keeps it open.
//
// The module needs none of the program's symbols: it reaches the host and the cancel token
// only through their virtual functions and the code in NativePreviewWorker.h.

#include "documents/preview/NativePreviewWorker.h"

#include <memory>

namespace pelidor {

// Its CLSID text and its name in reasons and log lines.
QString PdfPreviewClsid();
QString PdfPreviewName();

// The module's one entry point, by name: a new handler, or null when the module was built
// for another version of the handler interface.
inline constexpr char PdfModuleEntry[] = "PelidorMakePdfPreview";
inline constexpr int PreviewInterfaceVersion = 1;
using TMakePdfPreview = IPreviewHandler* (*)(int interfaceVersion);

// The module's file name, as the build names it.
QString PdfModuleFileName();

// This system's programs: the PDF preview under its CLSID; any other CLSID has none. The
// module is opened from the program's own folder.
std::shared_ptr<IPreviewHandlerFactory> SystemHandlerFactory();
// The same with the module opened from the given folder (tests and benches name the build's);
// a relative folder is refused.
std::shared_ptr<IPreviewHandlerFactory> SystemHandlerFactory(const QString& moduleFolder);

}  // namespace pelidor
