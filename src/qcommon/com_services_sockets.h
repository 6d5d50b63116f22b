#pragma once
// The game-type settings now live in their own module.
#include "qcommon/com_gametype_settings.h"
