#pragma once
// The view of a player on a turret: at the turret's "tag_player" bone, moved by the turret
// weapon's view offset, jittered while the turret fires from a locked view, and swaying with the
// turret's aim motion.
#include "cgame/cg_camera_vehicle.h"

struct cg_turret_view_t {
    CgViewSway sway;
    int32_t lastTime;
};

void CG_OffsetTurretView(int localClientNum);
// Each local client's turret view record.
extern cg_turret_view_t cg_turretViews[MAX_LOCAL_CLIENTS];
