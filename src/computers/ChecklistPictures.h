#pragma once
// Moved: include "checklists/server/ChecklistPictures.h".
#include "checklists/server/ChecklistPictures.h"
