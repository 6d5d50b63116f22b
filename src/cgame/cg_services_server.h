#pragma once
// What the server's start-up and bots ask of the client game: the aim-assist dvars.
#include "aim_assist/aim_assist.h"
