#pragma once
// Aim assist: the local player's state it works from, the frame's screen projection and the
// screen targets built from the aim target list, and the targets it is following.
#include <cstdint>

enum : int {
    AIM_SCREEN_TARGET_MAX = 64,
};

// Whether the entity is one of the auto-aim, slowdown, auto-melee or lock-on targets.
bool AimAssist_IsCurrentTarget(int localClientNum, int entnum);
// Forgets the entity wherever aim assist follows it.
void AimAssist_ClearEntityReferences(int localClientNum, int entnum);
