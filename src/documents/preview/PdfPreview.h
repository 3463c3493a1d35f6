#pragma once
// The PDF preview: this system's one preview program, run by the preview worker like any
// other, and the thumbnails' way to a PDF's first page. A PDF may be made to hang or crash
// the library that reads it, so the pages are drawn in a process of the program's own (the
// program file started with PdfProcessSwitch, PdfWorker.h): the handler here sends it
// requests and reads its answers (PdfWire.h) under the call's time limit, and ends the
// process when the limit passes, so that one bad file costs one ended process and the next
// file gets a fresh one. A process that finished its file cleanly waits as the spare for the
// next one, so a pick does not wait for a process to start.
//
// The drawing code is a module of its own (pdf/PdfPreviewHandler.cpp) whose bytes the program
// file carries: Qt's PDF module, and Qt's network library with it, is loaded only in the
// drawing process, never at the program's start, and an installed or updated copy is still
// the one file.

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

// The switch that starts the program file as a drawing process (its one argument).
inline constexpr char PdfProcessSwitch[] = "--pdf-drawing-process";

// Called by the program's entry before anything else: this program file runs the drawing
// process. Other programs that link the preview (tests, benches) do not, so their own file is
// never started as one.
void DrawPdfsWithThisProgramFile();

// This system's programs: the PDF preview under its CLSID, drawn by processes of this very
// program file (/proc/self/exe, which stays this copy's file even after an update replaced
// it; nothing is drawn when the entry did not call the function above); any other CLSID has
// none.
std::shared_ptr<IPreviewHandlerFactory> SystemHandlerFactory();
// The same with the processes started from the given program file (tests and benches name
// the built or installed program); a relative path is refused.
std::shared_ptr<IPreviewHandlerFactory> SystemHandlerFactory(const QString& program);

}  // namespace pelidor
