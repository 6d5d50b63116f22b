#pragma once
// What the shared game asks of the menus: the name of the maps table.
#include "ui/ui_gameinfo.h"
