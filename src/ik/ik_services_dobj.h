#pragma once
// What the skeleton calculation asks of inverse kinematics. No entity poses with IK before IK is
// built: every object is marked as no IK entity, no bones are added and none are moved.
#include <cstdint>

struct DObj;

// True when the object's entity uses IK this frame; sets or clears the object's IK-active and
// not-an-IK-entity flags. An object already marked as no IK entity answers false at once.
bool IKImport_IsIKEntity(DObj *obj);
// Adds the bones the entity's IK needs to the part bit set.
void IKImport_GetPartBits(const DObj *obj, uint32_t *partBits);
// Runs IK on the object's local bone matrices for the bones being computed.
void IK_UpdateBones(int entnum, DObj *obj, int pass, const uint32_t *partBits);
