#pragma once
// What the asset editor's live updates ask of the game physics: physics constraints changed in
// place. No constraint set is loaded here, so nothing changes.

void Phys_LiveUpdateConstraints(const char *assetName, const char *text);
