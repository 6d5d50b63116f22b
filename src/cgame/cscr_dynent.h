#pragma once
// The client script functions of the dynamic entities.

// getdynentarray([targetname]): the dynamic entities of that targetname, or all of them.
void CScr_GetDynEntArray();
