#pragma once
// The PDF drawing process (PdfPreview.h): the program file started with PdfProcessSwitch. It
// loads the PDF preview's module from the bytes the program file carries (through a memory
// file, so nothing is written to disk and no file beside the program is needed), greets the
// program, then draws what the program asks on its standard input, a socket, and answers
// there (PdfWire.h). It ends when the program closes its end, even in the middle of a draw
// that never returns.

#include <QByteArrayView>

namespace pelidor {

// Whether the program was started as a drawing process: the switch as its one argument.
bool IsPdfProcessStart(int argc, char** argv);

// Runs the drawing process with the module's bytes; its exit code.
int RunPdfProcess(QByteArrayView module);

}  // namespace pelidor
