#pragma once
// How the infrared and the sonar views highlight a drawn player: the render flags of the body and
// the strength the highlight shader reads from the entity's "weaponParam0".
#include <cstdint>

struct centity_t;
struct cg_client_info_t;
struct CgameGlobals;
struct DObj;

enum : uint32_t {
    CG_RENDER_FLAG_DRAW_NORMAL_TOO = 0x200,
    CG_RENDER_FLAG_SONAR_ATTACHMENT = 0x1000000,
};

enum : int {
    // The perks that keep a player out of the thermal and the sonar view.
    CG_PERK_IMMUNE_THERMAL = 34,
    CG_PERK_IMMUNE_SONAR = 33,
};

// The infrared material flags while the infrared view shows the body, else 0. With fade the glow
// dies away over "cg_InfraredFadeoutTime" (a corpse cooling); without it the body glows fully.
uint32_t CG_PlayerInfraredRenderFlags(int localClientNum, centity_t *cent, cg_client_info_t *ci, DObj *obj, bool fade,
                                      int renderOptionsIndex);
// CG_RENDER_FLAG_SONAR_ATTACHMENT while the sonar view shows the body, else 0. The highlight
// fades while the body moves: its strength is one less the average speed of the last samples.
uint32_t CG_PlayerSonarRenderFlags(int localClientNum, cg_client_info_t *ci, centity_t *cent, bool isCorpse);

// A zombies client script granted the sonar.
bool CG_IsZombiesSonarGranted(const CgameGlobals *cgameGlob);
// How far the sonar view reaches: the held weapon's sonar, or "cg_sonarAttachmentMaxDist" while the
// zombies sonar is granted; 0 for a range the sonar cannot use.
float CG_GetSonarRange(int localClientNum, const CgameGlobals *cgameGlob);

// 128 with "cg_infraredUseDefaultMaterial", else 384.
unsigned int CG_GetInfraredMaterialFlags();
