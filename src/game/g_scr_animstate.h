#pragma once
// The level script's announcement of an AI type's anim-state definition.

// precacheanimstatedef(aiTypeIndex, animtree, aiTypeName)
void GScr_PrecacheAnimStateDef();
