#include "cgame/cscr_rope.h"

#include "clientscript/scr_vm_errors.h"
#include "DynEntity/dynent_constraints.h"
#include "clientscript/scr_vm_native.h"
#include "physics/phys_rope.h"
#include "universal/q_shared.h"

void CScr_RopePulse()
{
    const scriptInstance_t inst = SCRIPTINSTANCE_CLIENT;
    vec3_t origin;
    Scr_GetVector(inst, 0, origin);
    const float innerRadius = Scr_GetFloat(inst, 1);
    const float outerRadius = Scr_GetFloat(inst, 2);
    const int innerDamage = Scr_GetInt(inst, 3);
    const int outerDamage = Scr_GetInt(inst, 4);
    Rope_RadiusImpulse(origin, innerRadius, outerRadius, static_cast<float>(innerDamage),
                       static_cast<float>(outerDamage));
}

void CScr_RopeGetPosition()
{
    const scriptInstance_t inst = SCRIPTINSTANCE_CLIENT;
    const int rope = Scr_GetInt(inst, 0);
    const float fraction = Scr_GetFloat(inst, 1);
    // The rope number comes from the script: checked before it names a rope. An error outside a
    // running thread does not unwind, so nothing after it may run.
    if (!Rope_IsValid(rope)) {
        Scr_ParamErrorf(inst, 0, "There is no rope %d", rope);
        return;
    }
    if (!(fraction >= 0.0f && fraction <= 1.0f)) {
        Scr_Error(inst, "The fraction must be between 0 and 1", false);
        return;
    }
    if (!Rope_GetNumParticles(rope))
        return;
    vec3_t point;
    Rope_GetPosition(rope, fraction, point);
    Scr_AddVector(inst, point);
}

void CScr_GetRope()
{
    Scr_AddInt(SCRIPTINSTANCE_CLIENT, G_RopeIndexForName(Scr_GetConstString(SCRIPTINSTANCE_CLIENT, 0)));
}
