#pragma once
// Client script animation methods: an entity's own animation tree from a script anim tree,
// blending animations in and out, and questions about times, frame counts and tree structure.
#include "cgame/cg_local.h"
#include "clientscript/scr_entity.h"

struct XAnimTree_s;

// The tree a client entity uses: its own, else its animated model's; null for none.
XAnimTree_s *CScr_GetEntityAnimTree(int localClientNum, int entnum);
// Gives an entity its own tree (freeing one it had); null frees it.
void CScr_SetEntityOwnAnimTree(int localClientNum, int entnum, XAnimTree_s *tree);
// Every entity's own tree goes (the client scripts' shutdown).
void CScr_FreeEntityAnimTrees();

void CScr_UseAnimTree(scr_entref_t entref);
void CScr_HasAnimTree(scr_entref_t entref);
void CScr_ClearAnim(scr_entref_t entref);
void CScr_ClearAnimLimited(scr_entref_t entref);
void CScr_SetAnim(scr_entref_t entref);
void CScr_SetAnimLimited(scr_entref_t entref);
void CScr_SetAnimRestart(scr_entref_t entref);
void CScr_SetAnimLimitedRestart(scr_entref_t entref);
void CScr_SetFlaggedAnim(scr_entref_t entref);
void CScr_SetFlaggedAnimLimited(scr_entref_t entref);
void CScr_SetFlaggedAnimRestart(scr_entref_t entref);
void CScr_SetFlaggedAnimLimitedRestart(scr_entref_t entref);
void CScr_AnimScripted(scr_entref_t entref);
void CScr_AnimFlaggedScripted(scr_entref_t entref);
void CScr_SetAnimKnob(scr_entref_t entref);
void CScr_SetAnimKnobLimited(scr_entref_t entref);
void CScr_SetAnimKnobRestart(scr_entref_t entref);
void CScr_SetAnimKnobLimitedRestart(scr_entref_t entref);
void CScr_SetFlaggedAnimKnob(scr_entref_t entref);
void CScr_SetFlaggedAnimKnobLimited(scr_entref_t entref);
void CScr_SetFlaggedAnimKnobRestart(scr_entref_t entref);
void CScr_SetFlaggedAnimKnobLimitedRestart(scr_entref_t entref);
void CScr_SetAnimKnobAll(scr_entref_t entref);
void CScr_SetAnimKnobAllLimited(scr_entref_t entref);
void CScr_SetAnimKnobAllRestart(scr_entref_t entref);
void CScr_SetAnimKnobAllLimitedRestart(scr_entref_t entref);
void CScr_SetFlaggedAnimKnobAll(scr_entref_t entref);
void CScr_SetFlaggedAnimKnobAllRestart(scr_entref_t entref);
void CScr_GetAnimTime(scr_entref_t entref);
void CScr_SetAnimTime(scr_entref_t entref);
void CScr_GetAnimCurrFrameCount(scr_entref_t entref);
void CScr_SetEntityAnimRate(scr_entref_t entref);
void CScr_GetEntityAnimRate(scr_entref_t entref);
void CScr_AnimGetChildAt(scr_entref_t entref);
void CScr_AnimGetNumChildren(scr_entref_t entref);
