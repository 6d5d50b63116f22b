// The server's side of the game seam: the game's arrays, its start and end, the services the
// game calls and the skeleton memory of the server model instances.
#include "server/sv_game.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "client_mp/party_members.h"
#include "clientscript/scr_variable.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_scr_scoreinfo.h"
#include "game/g_svcmds.h"
#include "bgame/bg_user_cmd.h"
#include "game/g_spawnvars.h"
#include "live/live_steam.h"
#include "live/live_session.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_levelzones.h"
#include "qcommon/com_print.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_cmds.h"
#include "qcommon/files.h"
#include "qcommon/net_oob.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_main.h"
#include "server/sv_client_gamestate.h"
#include "server/sv_reliable.h"
#include "server/sv_client_msg.h"
#include "server/sv_send.h"
#include "server/sv_fx_visblocker.h"
#include "server/sv_migration.h"
#include "server/sv_snapshot.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "win32/win_critsect.h"
#include "win32/win_events.h"
#include "win32/win_threads.h"
#include "xanim/dobj_skel.h"
#include "xanim/dobj_utils.h"
#include "xanim/xanim.h"
#include "xanim/xmodel.h"

enum : int {
    GAME_END_TIME_TOLERANCE_MSEC = 500,
    // Server flags of the cylinder entities and of the entities whose model instance widens them.
    SVF_DOBJ_BOUNDS = 0x4,
    SVF_CYLINDER = 0x20,
    SVF_RING = 0x40,
    SVF_HIDDEN = 0x1,
};

// Half sizes of the box that SV_SetMapCenter lays around the map's centre; the margin pulls each
// side inward.
static constexpr float MAP_HALF_EXTENT_XY = 32768.0f;
static constexpr float MAP_HALF_EXTENT_Z = 65536.0f;
static constexpr float MAP_BOUNDS_MARGIN = 100.0f;
static constexpr float RING_INNER_MARGIN = 64.0f;

// Lets SV_ShutdownGameProgs skip the teardown when no game has been started or it has already been
// shut down.
static bool s_gameRunning;
static uint64_t s_matchRecordId;
static int s_gameFileHandle;

// Handed out from the front in 16-byte steps and never freed block by block. A new generation
// rewinds it as a whole.
alignas(16) static uint8_t g_sv_skel_memory[SV_SKEL_MEMORY_SIZE];
static uint8_t *g_sv_skel_memory_start = g_sv_skel_memory;
static int g_sv_skel_used;
// Stamped on each skeleton when it is created. A skeleton whose stamp differs from this value is
// stale, since its memory may have been handed out again.
static int g_sv_skel_generation = 1;
static int g_sv_skel_warnedGeneration;

void SV_Game_RegisterStaticBuffers()
{
    track_static_alloc(g_sv_skel_memory, sizeof(g_sv_skel_memory), "g_sv_skel_memory", TRACK_ANIMATION);
}

game_entity_t *SV_GentityNum(int num)
{
    // The array must have been announced through SV_SetGameData first. The number itself is not
    // checked, so the caller keeps it within the array.
    ASSERT(sv.gentities);
    return reinterpret_cast<game_entity_t *>(reinterpret_cast<uint8_t *>(sv.gentities) + sv.gentitySize * num);
}

static server_client_t *SV_Client(int clientNum)
{
    // The unsigned comparison covers both ends at once, as -1 turns into a huge number.
    ASSERT(static_cast<unsigned>(clientNum) < static_cast<unsigned>(SV_MaxClients()));
    return &svs.clients[clientNum];
}

// The game VM

void SV_InitGameProgs(int persist)
{
    // Set before the start, so a shutdown that comes partway through still tears the game down.
    s_gameRunning = true;
    SV_InitGameVM(0, persist == 0, persist);
}

void SV_InitGameVM(int restart, int savegame, int persist)
{
    ASSERT(Sys_IsMainThread());
    const PixNamedEventScope profile("SV_InitGameVM");
    G_ResetEntityParsePoint();
    // Skeletons from an earlier game become stale here, before the new one can ask for any.
    SV_ResetSkelCache();
    // These pointers lead into the previous game's entity records, so they are dropped before the
    // game sets itself up again.
    for (int i = 0; i < svs.clientCount; ++i)
        svs.clients[i].gentity = nullptr;
    // A game start takes a while: what the operator types meanwhile is kept for the event loop.
    Sys_PumpEvents();
    G_InitGame(svs.time, Sys_Milliseconds(), restart, savegame, persist);
    // The atomic store lets another thread read the level time without seeing a half-written
    // value.
    std::atomic_ref<int32_t>(sv.levelTime).store(svs.time);
    SV_SetConfigstring(CS_SERVERID, va("%i", sv_serverId));
    Sys_PumpEvents();
    Migration_ClearBuffer();
    if (logfile && Dvar_GetInt(logfile))
        Dvar_DumpToChannel(CON_CHANNEL_LOGFILEONLY, nullptr);
}

void SV_ShutdownGameVM(int freeScripts)
{
    ASSERT(Sys_IsMainThread());
    const PixNamedEventScope profile("SV_ShutdownGameVM");
    // The score table is reset after the game has ended, so it is still there while ShutdownGame
    // runs.
    ShutdownGame(freeScripts);
    ScoreInfo_Reset();
}

void SV_RestartGameVM(int savegame)
{
    Com_SyncThreads();
    // Calls ShutdownGame directly instead of SV_ShutdownGameVM, which would reset the score table
    // even when a save is being restored.
    ShutdownGame(0);
    // The game-type scripts register their score types again; a save brings its own table back.
    if (!savegame)
        ScoreInfo_Reset();
    SV_InitGameVM(1, !savegame, 0);
}

void SV_ShutdownGameProgs()
{
    Com_SyncThreads();
    // Set before the early return, so the server counts as dead even if no game was running.
    // SV_GameCommand takes no commands from then on.
    sv.state = SS_DEAD;
    if (!s_gameRunning)
        return;
    SV_ShutdownGameVM(1);
    s_gameRunning = false;
}

bool SV_IsGameRunning()
{
    return s_gameRunning;
}

void SV_SetGameData(game_entity_t *gentities, int numEntities, int gentitySize, game_client_t *gclients,
                    int gclientSize, void *gactors, int gactorSize)
{
    // Only the addresses and record sizes are kept. The game goes on owning the arrays, which must
    // stay in place as long as the server reads them.
    sv.gentities = gentities;
    sv.num_entities = numEntities;
    sv.gentitySize = gentitySize;
    sv.gclients = gclients;
    sv.gclientSize = gclientSize;
    sv.gactors = gactors;
    sv.gactorSize = gactorSize;
}

bool SV_GameActorInUse(int actorNum)
{
    if (!sv.gactors)
        return false;
    uint32_t flags;
    // The record's type is not known here, only its size, so the first word is copied out
    // bytewise, which needs no particular alignment.
    std::memcpy(&flags, static_cast<const char *>(sv.gactors) + actorNum * sv.gactorSize, sizeof(flags));
    return (flags & 1) != 0;
}

int SV_GameCommand()
{
    if (sv.state != SS_GAME)
        return 0;
    return G_ConsoleCommand() ? 1 : 0;
}

// Services for the game

void SV_SendGameCommandToClient(int clientNum, int type, const char *text)
{
    const int maxClients = SV_MaxClients();
    ASSERT(maxClients >= 1 && maxClients <= MAX_CLIENTS);
    // Client -1 addresses no single client and is passed on as a null client. Any other number out
    // of range is dropped without a message.
    if (clientNum == -1) {
        SV_SendServerCommand(nullptr, static_cast<svscmdType_t>(type), "%s", text);
        return;
    }
    if (clientNum < 0 || clientNum >= maxClients)
        return;
    // The text goes through a "%s" format, so percent signs in it are sent as they are.
    SV_SendServerCommand(&svs.clients[clientNum], static_cast<svscmdType_t>(type), "%s", text);
}

void SV_GameDropClient(int clientNum, const char *reason)
{
    // Here -1 has no special meaning: it is ignored like any other number out of range.
    if (clientNum < 0 || clientNum >= SV_MaxClients())
        return;
    SV_DropClientWithReason(&svs.clients[clientNum], reason, true);
}

void SV_GetUsercmd(int clientNum, user_cmd_t *cmd)
{
    *cmd = SV_Client(clientNum)->lastUsercmd;
}

int SV_GetClientPing(int clientNum)
{
    // A game run without the server's client slots (no map spawned) has no pings.
    if (!svs.clients)
        return 0;
    return SV_Client(clientNum)->ping;
}

int SV_GetGuid(int clientNum)
{
    return SV_Client(clientNum)->guid;
}

uint64_t SV_GetClientXuid(int clientNum)
{
    return SV_Client(clientNum)->xuid;
}

bool SV_IsLocalClient(int clientNum)
{
    return NET_IsLocalAddress(SV_Client(clientNum)->netchan.remoteAddress);
}

void SV_FreeClientScriptId(server_client_t *cl)
{
    Com_DPrintf(CON_CHANNEL_SERVER, "SV_FreeClientScriptId: %d, %d -> 0\n", static_cast<int>(cl - svs.clients),
                cl->scriptId);
    // The client must still hold a script id. It is zeroed after the reference is given back, so a
    // second call would trip this assertion instead of releasing the reference twice.
    ASSERT(cl->scriptId);
    Scr_RemoveRefToObject(SCRIPTINSTANCE_SERVER, cl->scriptId);
    cl->scriptId = 0;
}

int SV_GetAssignedTeam(int clientNum)
{
    const server_client_t *cl = SV_Client(clientNum);
    // Test clients are answered before any session or party lookup. They get 0, as do the
    // unregistered clients and unknown xuids further down.
    if (cl->bIsTestClient)
        return 0;
    if (!Session_IsClientRegistered(clientNum)) {
        Com_PrintWarning(CON_CHANNEL_SERVER,
                         "SV_GetAssignedTeam Warning: Skipping Session_GetXuid call for client (%i). This appears to "
                         "be a bot whose bIsTestClient hasn't been set yet, which is valid.\n",
                         clientNum);
        return 0;
    }
    const uint64_t xuid = Session_GetXuidEvenIfInactive(clientNum);
    const int team = Party_GetTeamForXuid(xuid);
    // The party reports an xuid it does not know with a negative team. It is turned into 0 here,
    // so callers get no negative number.
    if (team < 0) {
        Com_Printf(CON_CHANNEL_SERVER, "getAssignedTeam Error: unknown xuid (%llx) for client (%i).\n",
                   static_cast<unsigned long long>(xuid), clientNum);
        return 0;
    }
    ASSERT(team < 10);
    return team;
}

void SV_SetAssignedTeam(int clientNum, int team)
{
    // In game mode 2 the request is ignored, and so it is for test clients below. The caller gets
    // no sign of either.
    if (Com_GameMode_IsMode(2))
        return;
    ASSERT(static_cast<unsigned>(clientNum) < static_cast<unsigned>(MAX_CLIENTS));
    ASSERT(static_cast<unsigned>(team) < 10u);
    if (SV_Client(clientNum)->bIsTestClient)
        return;
    const uint64_t xuid = Session_GetXuid(clientNum);
    if (!Party_SetTeamForXuid(xuid, team))
        Com_Printf(CON_CHANNEL_SERVER, "SV_SetAssignedTeam Error: unknown xuid (%llx) for client (%i).\n",
                   static_cast<unsigned long long>(xuid), clientNum);
}

const char *SV_GetCustomTeamName(int team)
{
    // Outside game mode 6 the answer is null, so callers need a name of their own to fall back on.
    if (!Com_GameMode_IsMode(6))
        return nullptr;
    return Party_GetCustomTeamName(team);
}

void SV_SetGameEndTime(int ms)
{
    char current[32];
    SV_GetConfigstring(CS_GAME_END_TIME, current, sizeof(current));
    // Small shifts are not sent to the clients again: with 120000 published, 120500 changes
    // nothing, while 120501 replaces the string.
    if (std::abs(ms - std::atoi(current)) > GAME_END_TIME_TOLERANCE_MSEC)
        SV_SetConfigstring(CS_GAME_END_TIME, va("%i", ms));
}

void SV_SetMapCenter(const vec3_t center)
{
    const float halfExtent[3] = {MAP_HALF_EXTENT_XY, MAP_HALF_EXTENT_XY, MAP_HALF_EXTENT_Z};
    for (int i = 0; i < 3; ++i) {
        // Only the stored centre is truncated; the bounds use the exact value. For x = 100.7 the
        // centre is 100, the minimum 100.7 - 32768 + 100 = -32567.3 and the maximum 100.7 + 32768
        // - 1 - 100 = 32767.7.
        svs.mapCenter[i] = std::trunc(center[i]);
        svs.mapBoundsMin[i] = center[i] - halfExtent[i] + MAP_BOUNDS_MARGIN;
        svs.mapBoundsMax[i] = center[i] + halfExtent[i] - 1.0f - MAP_BOUNDS_MARGIN;
    }
    // The clients are sent the truncated centre, the same values SV_GetMapCenter returns.
    SV_SetConfigstring(CS_MAP_CENTER, va("%g %g %g", svs.mapCenter[0], svs.mapCenter[1], svs.mapCenter[2]));
}

const float *SV_GetMapCenter()
{
    return svs.mapCenter;
}

bool SV_IsEntityVisible(int entityNum)
{
    const game_entity_t *ent = SV_GentityNum(entityNum);
    return ent->r.inuse && !(ent->r.svFlags & SVF_HIDDEN);
}

bool SV_MapExists(const char *name)
{
    char bspName[MAX_QPATH];
    Com_GetBspFilename(bspName, sizeof(bspName), name);
    // Without a buffer the call only asks for the file's length, which is negative when there is
    // no such file.
    return FS_ReadFile(bspName, nullptr) >= 0;
}

const char *SV_GetDvarString(const char *name)
{
    return Dvar_GetString(Dvar_FindByName(name));
}

int SV_GetDvarIntByHash(int hash)
{
    return Dvar_GetIntByHash(hash);
}

float SV_GetDvarFloatByHash(int hash)
{
    return Dvar_GetFloatByHash(hash);
}

int SV_OpenGameFile(const char *name, int mode)
{
    // The static holds just the latest handle and the next open overwrites it, so the caller has
    // to keep the returned one.
    FSH_FOpenFile(name, &s_gameFileHandle, static_cast<fsMode_t>(mode));
    return s_gameFileHandle;
}

void SV_SetMatchRecordId(uint64_t id)
{
    // While this is 0, the connection log skips its upload at a flush.
    s_matchRecordId = id;
}

uint64_t SV_GetMatchRecordId()
{
    return s_matchRecordId;
}

// Entities

// The contents of a clip model: its own and its brushes'.
static int SV_ClipModelContents(int handle)
{
    const CollisionModel *model = CM_ClipHandleToModel(static_cast<clipHandle_t>(handle));
    return model ? model->leaf.brushContents | model->leaf.terrainContents : 0;
}

bool SV_SetBrushModel(game_entity_t *ent)
{
    ASSERT(ent->r.inuse);
    const int handle = SV_BrushModelForEntity(ent);
    // Without a brush model the entity is left as it was: bounds, contents and links are
    // untouched.
    if (handle < 0)
        return false;
    CM_ModelBounds(static_cast<clipHandle_t>(handle), ent->r.mins, ent->r.maxs);
    ent->r.isBrushModel = 1;
    ent->r.contents = SV_ClipModelContents(handle);
    // An entity traced by its model instance's geometry takes the instance's bounds and contents too.
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    if (obj && (ent->r.svFlags & SVF_DOBJ_BOUNDS)) {
        vec3_t mins;
        vec3_t maxs;
        DObjGetBounds(obj, mins, maxs);
        for (int i = 0; i < 3; ++i) {
            // The bounds can only grow: a brush minimum of -16 and an instance minimum of -24 give
            // -24, while an instance minimum of -8 leaves -16.
            ent->r.mins[i] = std::min(ent->r.mins[i], mins[i]);
            ent->r.maxs[i] = std::max(ent->r.maxs[i], maxs[i]);
        }
        ent->r.contents |= DObjGetContents(obj);
    }
    // Linked last, so that the world files the entity under its final bounds and contents.
    SV_LinkEntity(ent);
    return true;
}

// The box against a cylinder standing on the origin, or outside the inner ring of a ring entity.
static bool SV_BoxTouchesCylinder(const vec3_t mins, const vec3_t maxs, const game_entity_t *ent)
{
    const float *origin = ent->r.currentOrigin;
    // The box is treated as round, with half its x width as the radius, so it is expected to be
    // square in x and y.
    const float halfWidth = (maxs[0] - mins[0]) * 0.5f;
    const float dx = (mins[0] + maxs[0]) * 0.5f - origin[0];
    const float dy = (mins[1] + maxs[1]) * 0.5f - origin[1];
    const float distance = std::sqrt(dx * dx + dy * dy);
    // The cylinder test wins if both flags are set. Its radius is maxs[0] and it reaches from the
    // origin up to maxs[2]. A box 32 wide touches a radius of 50 when the centres are less than 16
    // + 50 = 66 apart.
    if (ent->r.svFlags & SVF_CYLINDER) {
        ASSERT(ent->r.mins[2] == 0.0f);
        if (maxs[2] < origin[2] || mins[2] > origin[2] + ent->r.maxs[2])
            return false;
        return distance < halfWidth + ent->r.maxs[0];
    }
    ASSERT(ent->r.svFlags & SVF_RING);
    // A ring is touched from its inner edge outward, at any height. For a box 32 wide and a
    // maxs[0] of 200, that begins at 16 + 200 - 64 = 152.
    return distance >= halfWidth + ent->r.maxs[0] - RING_INNER_MARGIN;
}

// The box, shrunk by half its width, in the frame of an oriented box entity.
static bool SV_BoxTouchesOrientedBox(const vec3_t mins, const vec3_t maxs, const game_entity_t *ent)
{
    // Taking d off every side reduces a square upright box to a vertical line: a box 32 by 32 by
    // 72 leaves a segment 40 long. The entity's bounds are widened by d below to make up for it.
    const float d = (maxs[0] - mins[0]) * 0.5f;
    vec3_t axis[3];
    AnglesToAxis(ent->r.currentAngles, axis);
    // The range starts inside out, so the first corner replaces both limits.
    vec3_t localMin = {1e30f, 1e30f, 1e30f};
    vec3_t localMax = {-1e30f, -1e30f, -1e30f};
    for (int corner = 0; corner < 2; ++corner) {
        vec3_t world;
        vec3_t delta;
        for (int i = 0; i < 3; ++i) {
            world[i] = corner ? maxs[i] - d : mins[i] + d;
            delta[i] = world[i] - ent->r.currentOrigin[i];
        }
        for (int i = 0; i < 3; ++i) {
            // The dot product with each axis gives the corner's position along it in the entity's
            // own frame. Taking the smaller and larger value handles a rotation that swaps the
            // ends, and a box lower than it is wide.
            const float local = delta[0] * axis[i][0] + delta[1] * axis[i][1] + delta[2] * axis[i][2];
            localMin[i] = std::min(localMin[i], local);
            localMax[i] = std::max(localMax[i], local);
        }
    }
    for (int i = 0; i < 3; ++i) {
        // A gap along one axis is enough to rule out contact. Bounds that just meet count as
        // touching.
        if (localMax[i] < ent->r.mins[i] - d || localMin[i] > ent->r.maxs[i] + d)
            return false;
    }
    return true;
}

// The box, without movement, against the entity's own clip model at its origin and angles.
static bool SV_BoxStartsInClipModel(const vec3_t mins, const vec3_t maxs, const game_entity_t *ent,
                                    clipHandle_t handle)
{
    vec3_t centre;
    vec3_t boxMins;
    vec3_t boxMaxs;
    for (int i = 0; i < 3; ++i) {
        // The trace takes a point and extents around it, so the box is split into its centre and
        // offsets from that.
        centre[i] = (mins[i] + maxs[i]) * 0.5f;
        boxMins[i] = mins[i] - centre[i];
        boxMaxs[i] = maxs[i] - centre[i];
    }
    TraceResults results;
    std::memset(&results, 0, sizeof(results));
    results.fraction = 1.0f;
    // Start and end are the same point, so the trace does not move and only startsolid matters.
    // The mask of -1 has every bit set, so no kind of contents is left out.
    CM_TransformedBoxTraceInternal(&results, centre, centre, boxMins, boxMaxs, handle, -1, ent->r.currentOrigin,
                                   ent->r.currentAngles);
    return results.startsolid != 0;
}

bool SV_EntityTouchesBox(const vec3_t mins, const vec3_t maxs, const game_entity_t *ent)
{
    // The flags are tested first, because these shapes are measured from the entity's bounds and
    // need no clip handle.
    if (ent->r.svFlags & (SVF_CYLINDER | SVF_RING))
        return SV_BoxTouchesCylinder(mins, maxs, ent);
    const clipHandle_t handle = SV_ClipHandleForEntity(ent);
    // The temporary box handle means the entity has no clip model of its own, so its bounds,
    // turned by its angles, stand in for one.
    if (handle != CLIPHANDLE_TEMP_BOX)
        return SV_BoxStartsInClipModel(mins, maxs, ent, handle);
    return SV_BoxTouchesOrientedBox(mins, maxs, ent);
}

void SV_TrackGameMemory()
{
    G_RegisterStaticData();
}

bool SV_EntityHasDObj(const game_entity_t *ent)
{
    return Com_GetServerDObj(ent->s.number) != nullptr;
}

// The server thread runs the two passes itself: the whole update belongs to the main thread.
void SV_DObjInitServerTime(game_entity_t *ent, float dtime)
{
    if (DObj *obj = Com_GetServerDObj(ent->s.number))
        XAnimUpdateWeightsObj(obj, dtime);
}

void SV_DObjUpdateServerTime(game_entity_t *ent, float dtime, int notifyFlag)
{
    if (DObj *obj = Com_GetServerDObj(ent->s.number))
        XAnimUpdateTimeObj(obj, dtime, notifyFlag != 0);
}

int SV_DObjGetBoneIndex(const game_entity_t *ent, unsigned int tagName)
{
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
        return -1;
    // Starts out as not looked up, and is returned only if the lookup succeeds.
    uint8_t index = DOBJ_BONE_NOT_LOOKED_UP;
    return DObjGetBoneIndex(obj, tagName, &index) ? index : -1;
}

void SV_DObjDisplayAnim(game_entity_t *ent, const char *header)
{
    if (const DObj *obj = Com_GetServerDObj(ent->s.number))
        XAnimDisplay(obj, header);
}

DObjAnimMat *SV_DObjGetMatrixArray(const game_entity_t *ent)
{
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    // Unlike the lookups that answer null or -1, this one has nothing to return without an
    // instance. Callers can ask SV_EntityHasDObj first.
    ASSERT(obj);
    return DObjGetSkelMat(obj);
}

bool SV_DObjMarkBone(const game_entity_t *ent, const uint32_t *partBits, int boneIndex)
{
    DObj *obj = Com_GetServerDObj(ent->s.number);
    ASSERT(obj);
    return DObjClaimLocalBone(obj, partBits, boneIndex);
}

void SV_DObjGetBounds(const game_entity_t *ent, vec3_t mins, vec3_t maxs)
{
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    ASSERT(obj);
    DObjGetRadiusBox(obj, mins, maxs);
}

XAnimTree_s *SV_DObjGetTree(const game_entity_t *ent)
{
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    return obj ? DObjGetTree(obj) : nullptr;
}

int SV_DObjGetParentBone(const game_entity_t *ent, int boneIndex)
{
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    return obj ? DObjGetParentBone(obj, boneIndex) : -1;
}

void SV_DObjDumpInfo(const game_entity_t *ent)
{
    // Read by name: a rare development path, and the dvar may not exist yet.
    const dvar_t *dvar = Dvar_FindByName("developer");
    if (!dvar || !Dvar_GetInt(dvar))
        return;
    if (const DObj *obj = Com_GetServerDObj(ent->s.number))
        DObjDisplay(obj);
    else
        Com_Printf(CON_CHANNEL_SERVER, "no model.\n");
}

// Skeleton memory

static void SV_AdvanceSkelGeneration()
{
    // Zero is stepped over, so no skeleton is ever stamped with it.
    if (++g_sv_skel_generation == 0)
        g_sv_skel_generation = 1;
}

void SV_ResetSkelCache()
{
    // Nothing is erased. The new generation alone makes all earlier skeletons stale, so the memory
    // can be handed out again from the start.
    SV_AdvanceSkelGeneration();
    g_sv_skel_used = 0;
}

void *SV_AllocSkelMemory(int size)
{
    ASSERT(size > 0);
    // Rounds up to a multiple of 16, which keeps the next block aligned: 100 becomes 112, and 112
    // stays 112.
    const int rounded = (size + SV_SKEL_MEMORY_ALIGN - 1) & ~(SV_SKEL_MEMORY_ALIGN - 1);
    ASSERT(rounded <= SV_SKEL_MEMORY_SIZE - SV_SKEL_MEMORY_ALIGN);
    // Blocks may end at 262128 at most, so the last 16 bytes are never handed out. The assertion
    // above holds a single request to the same limit.
    if (g_sv_skel_used + rounded < SV_SKEL_MEMORY_SIZE - SV_SKEL_MEMORY_ALIGN + 1) {
        void *block = g_sv_skel_memory_start + g_sv_skel_used;
        g_sv_skel_used += rounded;
        return block;
    }
    if (g_sv_skel_warnedGeneration != g_sv_skel_generation) {
        Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: SV_SKEL_MEMORY_SIZE exceeded\n");
        g_sv_skel_warnedGeneration = g_sv_skel_generation;
    }
    // When full, the memory starts over at once, and the new block overlies the first skeletons of
    // the old generation. Matrix pointers taken before this call must not be used after it.
    SV_AdvanceSkelGeneration();
    g_sv_skel_used = rounded;
    return g_sv_skel_memory_start;
}

int SV_GetSkelGeneration()
{
    return g_sv_skel_generation;
}

int SV_GetSkelMemoryUsed()
{
    return g_sv_skel_used;
}

static void SV_DObjAttachFreshSkel(DObj *obj)
{
    // A full skeleton memory starts a new generation: take the block first.
    DObjAnimMat *mat = static_cast<DObjAnimMat *>(SV_AllocSkelMemory(DObjGetAllocSkelSize(obj)));
    // If the allocation moved the generation from 7 to 8, the skeleton has to carry 8. Stamped
    // with 7 it would look stale at the next request and be replaced again.
    DObjCreateSkel(obj, mat, g_sv_skel_generation);
}

bool SV_DObjCreateSkelForBones(DObj *obj, const uint32_t *partBits)
{
    // A skeleton of the current generation is kept, and the answer depends on whether the wanted
    // bones are finished. A fresh one has no finished bones, so the answer after attaching it is
    // false.
    if (DObjSkelExists(obj, g_sv_skel_generation))
        return DObjSkelAreBonesUpToDate(obj, partBits);
    SV_DObjAttachFreshSkel(obj);
    return false;
}

bool SV_DObjCreateSkelForBone(DObj *obj, int boneIndex)
{
    if (DObjSkelExists(obj, g_sv_skel_generation))
        return DObjSkelIsBoneUpToDate(obj, boneIndex);
    SV_DObjAttachFreshSkel(obj);
    return false;
}

// Model precache

void *SV_AllocXModelPrecache(int size)
{
    // Differs from the allocator below only in the label and the tracking category, which keeps
    // render and collision memory apart in the totals.
    return Hunk_Alloc(size, "SV_AllocXModelPrecache", TRACK_RENDERER_MODELS);
}

void *SV_AllocXModelPrecacheColl(int size)
{
    return Hunk_Alloc(size, "SV_AllocXModelPrecacheColl", TRACK_COLLISION_MODEL_TRI);
}

XModel *SV_XModelGet(const char *name)
{
    // The precache is given both allocators as callbacks, so the memory it requests for a model
    // comes from the hunk.
    return XModelPrecache(name, SV_AllocXModelPrecache, SV_AllocXModelPrecacheColl);
}
