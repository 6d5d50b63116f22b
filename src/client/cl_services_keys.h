#pragma once
// The key names of the client's bindings before the client's key code exists: a dedicated
// server's client has no key table, so no name resolves.

// The key number 0..255 of a key name in any case; -1 when no key has that name.
int Key_StringToKeynum(int localClientNum, const char *name);
// Whether the local client holds that key down: a dedicated server's client holds none.
bool Key_IsDown(int localClientNum, int keynum);
