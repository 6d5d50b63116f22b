#pragma once
// What the zone linking asks of the shared weapon code: no weapon definitions are cached here.

void BG_RefreshWeaponDefs();
