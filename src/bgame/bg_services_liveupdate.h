#pragma once
// What the asset editor's live updates ask of the shared game beyond the weapon loader's updates:
// a weapon camouflage changed in place. No camouflage asset is loaded here, so each update fails.

bool BG_LiveUpdateWeaponCamo(const char *assetName, const char *text);
