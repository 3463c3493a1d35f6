#pragma once
// The grip of a splitter: its handles take the panel colour with a thin line along the
// middle and five small dots in the centre, and turn to the accent colour while the
// pointer is over them. Pages call AddGrip once for each splitter they make; the grip
// lives and dies with its splitter.

class QSplitter;

namespace pelidor {

// Decorates every handle the splitter has now; nothing for none.
void AddGrip(QSplitter* splitter);

}  // namespace pelidor
