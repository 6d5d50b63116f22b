#pragma once
// The animation state definitions actors take their anim trees from: the default one (index 0)
// and one per AI type, as the shared game's animation data leaves them. None is loaded here.
struct XAnim_s;

XAnim_s *Actor_GetAnimStateDefAnims(int aiTypeIndex);
void Actor_SetAnimStateDefAnims(int aiTypeIndex, XAnim_s *anims);
