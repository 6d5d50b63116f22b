#pragma once
// The client script functions of the dynamic entities and the fields of their script class.

// getdynentarray([targetname]): the dynamic entities of that targetname, or all of them.
void CScr_GetDynEntArray();
void CScr_GetDynEnt();
void CScr_SpawnDynEnt();
void CScr_LaunchDynEnt();
void CScr_CreateDynEntAndLaunch();
void CScr_SetDynEntEnabled();
// Gumps: the swappable zones of the four slots, and the fade that hides the level's swap.
void CScr_LoadGump();
void CScr_FlushGump();
void CScr_SetHideGumpAlpha();

// The fields of the dynamic-entity class, registered when the client scripts load.
void CScr_AddDynEntFields();
// A field of a dynamic entity by its row: the read pushes the value (nothing for an entity the
// map does not hold), the write stores the current argument.
void CScr_GetDynEntField(int dynEntId, unsigned int row);
void CScr_SetDynEntField(int dynEntId, unsigned int row);
