/*
 * Chooses and places the icons that float above players' heads. CG_DrawAllPlayerHeadIcons walks
 * the next snapshot's entities, CG_DrawPlayerHeadIcons decides what each player shows, and
 * CG_DrawPlayerHeadIcon works out size and position and queues a sprite or a waypoint. A player
 * can have the script's icon and, raised above it, one status icon. Nothing is drawn without a
 * next snapshot.
 */
#include "cgame/cg_head_icons.h"

#include "bgame/bg_entity_state.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "cgame/cg_pose.h"
#include "EffectsCore/fx_sprite.h"
#include "cgame_mp/cg_waypoints.h"
#include "client/cl_gamestate.h"
#include "clientscript/scr_stringlist.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"

namespace {

enum : int {
    CS_HEAD_ICON_MATERIALS = 2609,
    TEAM_SPECTATOR_INDEX = 9,
    IMAGE_TRACK_SCREEN_ICONS = 7,
};

// Also keeps the conversion of a size to int, done for the icon offset, within range.
constexpr float kMaxIconSize = 1.0e6f;

// Null for a number outside the client table as well as for a slot whose info is not valid, so
// callers need one test only.
const cg_client_info_t *ValidClientInfo(const CgameGlobals *cgameGlob, int clientNum)
{
    if (clientNum < 0 || clientNum >= CG_MAX_CLIENTS)
        return nullptr;
    const cg_client_info_t *ci = &cgameGlob->clientinfo[clientNum];
    return ci->infoValid ? ci : nullptr;
}

// The head icon number is an offset into a block of config strings that hold material names; an
// empty string means no icon and registers nothing.
const Material *ScriptIcon(int iHeadIcon)
{
    char name[256];
    CL_GetConfigString(CS_HEAD_ICON_MATERIALS + iHeadIcon, name, sizeof(name));
    return name[0] ? Material_Register(name, IMAGE_TRACK_SCREEN_ICONS, false, -1) : nullptr;
}

// The result is true on both paths: without a model, or without the head tag on it, the position
// is estimated from the entity's origin. A head tag at height 60 and an offset of 34 give 115.
bool HeadPosition(const centity_t *cent, int localClientNum, float heightOffset, float *pos)
{
    const unsigned int head = SL_FindString("j_head");
    DObj *obj = CG_GetEntityDObj(localClientNum, cent->nextState.number);
    if (obj && head && CG_DObjGetWorldTagPos(&cent->pose, obj, head, pos)) {
        pos[2] += heightOffset + 21.0f;
        return true;
    }
    pos[0] = cent->pose.origin[0];
    pos[1] = cent->pose.origin[1];
    pos[2] = cent->pose.origin[2] + heightOffset + 82.0f;
    return true;
}

} // namespace

void CG_DrawPlayerHeadIcon(const centity_t *cent, int localClientNum, const Material *material, float size,
                           float heightOffset, bool constantSize, bool asWaypoint)
{
    // The sizes come from configuration: one that is no size draws nothing.
    if (!(size >= 0.0f && size <= kMaxIconSize))
        return;
    ASSERT_MSG(size >= 0.0f, "((additionalRadiusSize >= 0))");
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap || !material)
        return;
    const player_state_t &ps = cgameGlob->nextSnap->ps;
    // Hides the icon over the player whose eyes the camera uses; in third person it is drawn.
    if ((ps.otherFlags & 6) && cent->nextState.number == ps.clientNum && !cgameGlob->renderingThirdPerson)
        return;
    size += 5.0f;
    int flags = 0;
    if (constantSize) {
        // Turns the size into a fraction of the screen: a configured 10 becomes 15 with the margin
        // above, then 0.0645.
        size *= 0.0043f;
        flags = FX_SPRITE_RAISE_BY_RADIUS | FX_SPRITE_SCREEN_SIZE;
    }
    float pos[3];
    HeadPosition(cent, localClientNum, heightOffset, pos);
    if (asWaypoint) {
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        // A waypoint takes the same position and size but bypasses the sprite queue, and with it
        // the minimum screen radius.
        CG_AddRenderWaypoint(localClientNum, material, white, pos, size, constantSize, false, false);
        return;
    }
    FX_QueueSprite(material, pos, size, 0xFFFFFFFFu, CG_DvarFloat("cg_headIconMinScreenRadius", 0.02f), flags);
}

void CG_DrawPlayerHeadIcons(const centity_t *cent, int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap)
        return;
    // Both client numbers come from the snapshot: one of 18 or more has no icon.
    const cg_client_info_t *them = ValidClientInfo(cgameGlob, cent->nextState.clientNum);
    const cg_client_info_t *me = ValidClientInfo(cgameGlob, cgameGlob->nextSnap->ps.clientNum);
    if (!them || !me)
        return;
    float offset = 0.0f;
    // The team is in the low byte only. Team 0 makes the icon visible to everyone, and spectators
    // see the icons of all teams.
    const int iconTeam = cent->nextState.lerp.faction.teamAndOwnerIndex & 0xFF;
    if (cent->nextState.iHeadIcon && (iconTeam == 0 || me->team == TEAM_SPECTATOR_INDEX || iconTeam == me->team)) {
        if (const Material *icon = ScriptIcon(cent->nextState.iHeadIcon)) {
            const float size = CG_DvarFloatOr(cg_scriptIconSize, 0.0f);
            CG_DrawPlayerHeadIcon(cent, localClientNum, icon, size, 0.0f,
                                  CG_DvarBool("cg_constantSizeHeadIcons", false), false);
            // Raises the status icon clear of the script's icon: a size of 18.7 gives 18 + 16 =
            // 34. A size the draw refused leaves the offset at 0, as does a player without a
            // script icon.
            if (size >= 0.0f && size <= kMaxIconSize)
                offset = static_cast<float>(static_cast<int>(size)) + 16.0f;
        }
    }
    const int eFlags = cent->nextState.lerp.eFlags;
    // The status icons are tried in order of precedence, and each of the first two returns, so
    // they never overlap at the shared offset.
    if (cent->nextState.number == cgameGlob->clientNum && cgameGlob->inKillCam &&
        cgameGlob->nextSnap->ps.killCamTargetEntity == cgameGlob->clientNum) {
        CG_DrawPlayerHeadIcon(cent, localClientNum, CG_MediaScreenMaterial("headiconyouinkillcam"),
                              CG_DvarFloatOr(cg_youInKillCamSize, 0.0f), offset, true,
                              cg_drawYouInKillCamAsWaypoint && Dvar_GetBool(cg_drawYouInKillCamAsWaypoint));
        return;
    }
    if (eFlags & EF_CONNECTION_INTERRUPTED) {
        CG_DrawPlayerHeadIcon(cent, localClientNum, CG_MediaScreenMaterial("headicondisconnected"),
                              CG_DvarFloatOr(cg_connectionIconSize, 0.0f), offset, true, false);
        return;
    }
    // Two players on team 0 do not count as team mates, so neither sees the other's talking icon.
    // The connection icon above has no such team test.
    const bool sameTeam = them->team == me->team && them->team != 0;
    if ((sameTeam || me->team == TEAM_SPECTATOR_INDEX) && (eFlags & EF_TALKING))
        CG_DrawPlayerHeadIcon(cent, localClientNum, CG_MediaScreenMaterial("headicontalkballoon"),
                              CG_DvarFloatOr(cg_voiceIconSize, 0.0f), offset, true, false);
}

void CG_DrawAllPlayerHeadIcons(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap)
        return;
    const snapshot_t *next = cgameGlob->nextSnap;
    // Bounded by the array's size as well as by the snapshot's own count; the entity numbers are
    // checked too before they are used as an index.
    for (int i = 0; i < next->numEntities && i < SNAPSHOT_MAX_ENTITIES; ++i) {
        const int number = next->entities[i].number;
        if (number < 0 || number >= CG_MAX_SNAPSHOT_ENTITIES)
            continue;
        const centity_t *cent = CG_GetEntity(localClientNum, number);
        if (cent->nextState.eType == ET_PLAYER)
            CG_DrawPlayerHeadIcons(cent, localClientNum);
    }
}
