#pragma once
// What quitting asks of the script system before its instances exist.

void Scr_Shutdown(int inst);
