#include "workbench/ComputerTree.h"

namespace pelidor {
}  // namespace pelidor
