#pragma once
// A compiled menu expression as the base library frees it (declared with the menu records).
#include "ui/ui_menu_def.h"
