#pragma once
// Client triggers: the touch test of a box against a cylinder, oriented-box or brush trigger, the
// per-frame pass that sends "touch" for moving entities, and the istouching method.
#include "cgame/cg_local.h"
#include "clientscript/scr_entity.h"

// Beside CENT_FLAG_CLIENT_TRIGGER and CG_CENT_FLAG_CYLINDER_TRIGGER: a trigger that is an oriented
// box (neither shape bit: a brush trigger).
enum : uint32_t {
    CSCR_CENT_FLAG_ORIENTED_BOX_TRIGGER = 0x100000,
};

// True when the box (world mins and maxs) touches the trigger entity.
bool CG_TriggerTouchesBox(int localClientNum, const vec3_t mins, const vec3_t maxs, const centity_t *trigger);
// Tests a moving entity against the triggers near it and sends "touch" both ways for each it
// touches; nothing before the client game has a snapshot.
void CG_DoTouchTriggers(centity_t *cent, int localClientNum);

// Method handler.
void CScr_IsTouching(scr_entref_t entref);
