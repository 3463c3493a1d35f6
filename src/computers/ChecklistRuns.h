#pragma once
// Moved: include "checklists/server/ChecklistRuns.h".
#include "checklists/server/ChecklistRuns.h"
