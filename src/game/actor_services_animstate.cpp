/*
 * Keeps a table of 256 XAnim_s pointers, null until set; both functions assert that the index lies
 * from 0 to 255.
 */
#include "game/actor_services_animstate.h"

#include "universal/assertive.h"

namespace {

XAnim_s *s_animStateDefAnims[256];

} // namespace

XAnim_s *Actor_GetAnimStateDefAnims(int aiTypeIndex)
{
    ASSERT(aiTypeIndex >= 0 && aiTypeIndex < 256);
    return s_animStateDefAnims[aiTypeIndex];
}

void Actor_SetAnimStateDefAnims(int aiTypeIndex, XAnim_s *anims)
{
    ASSERT(aiTypeIndex >= 0 && aiTypeIndex < 256);
    s_animStateDefAnims[aiTypeIndex] = anims;
}
