// The game frame: once per 50 ms server step on the thread that owns the game, it advances the
// level time, updates clients, animations and triggers, runs the server scripts, thinks every
// entity, hands objectives and HUD elements to the players, ends each player's frame and checks
// the vote.
#include <cmath>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_state.h"
#include "bgame/bg_weapon_state.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_entinfo.h"
#include "game/g_bot_debug.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_animscripted.h"
#include "game/g_item_drop.h"
#include "game/g_items.h"
#include "game/g_scr_match.h"
#include "game/g_weapon_register.h"
#include "game/g_zbarrier.h"
#include "game/g_client_think.h"
#include "game/bullet.h"
#include "game/g_corpse.h"
#include "game/g_main.h"
#include "game/g_player_model.h"
#include "game/path_graph.h"
#include "game/g_missile.h"
#include "game/g_mover.h"
#include "ik/ik_system.h"
#include "game/g_client_endframe.h"
#include "game/actor_corpse.h"
#include "bgame/bg_dvars.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "game/g_spawn.h"
#include "game/g_spawnsystem_mp.h"
#include "game/g_tagging.h"
#include "game/g_scr_const.h"
#include "game/g_local.h"
#include "game/g_utils.h"
#include "game/g_vehicle_path_links.h"
#include "game/g_weapon.h"
#include "glass/glass_server.h"
#include "qcommon/cmd.h"
#include "qcommon/com_devhost.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_velmoor.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "server/sv_main.h"
#include "server/sv_reliable.h"
#include "server/sv_fx_visblocker.h"
#include "server/sv_migration.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "xanim/xanim.h"

enum : int {
    VOTE_EXECUTE_DELAY_MSEC = 3000,
    TOUCH_FADE_MSEC = 1000,
    PMF_STANCE_MASK = 0x50000C,
    PMF_SPRINT = 0x8000,
    CLIENT_FLAG_NOCLIP = 0x1,
    CLIENT_FLAG_UFO = 0x2,
    SVF_NO_NOTETRACKS = 0x2000,
    MAX_DUMP_ANIM_ENTITY = 1024,
    DEVHOST_ANIM_CHANNEL = 6,
    // Movement types from here on are the dead ones.
    PM_DEAD_TYPES = 10,
};

static constexpr float MARK_SPEED_THRESHOLD = 100.0f;

// clientLinkInfo: the parent's number + 1 in the low 16 bits, the tag index above it and the
// flags byte on top.
enum : uint32_t {
    CLIENT_LINK_PARENT_MASK = 0xFFFF,
    CLIENT_LINK_FLAGS_SHIFT = 24,
    CLIENT_LINK_HAS_CHILDREN = 0x1,
};

static void G_UpdateClientTouchFlags(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    player_state_t *ps = &client->ps;
    // This function only ever clears EF2_IK_TERRAIN, once more than 1000 ms have passed since
    // touchTimes[0]; at exactly 1000 ms the flag still stands.
    if (level.time - ent->touchTimes[0] > TOUCH_FADE_MSEC)
        ps->eFlags2 &= ~EF2_IK_TERRAIN;
    const float speed =
        std::sqrt(ps->velocity[0] * ps->velocity[0] + ps->velocity[1] * ps->velocity[1] + ps->velocity[2] * ps->velocity[2]);
    // Above 100 units per second, vertical speed included, the mark is set at once. A slower
    // client keeps whatever mark it has until touchTimes[1] is more than 1000 ms old.
    if (speed > MARK_SPEED_THRESHOLD)
        ps->eFlags2 |= EF2_MARK;
    else if (level.time - ent->touchTimes[1] > TOUCH_FADE_MSEC)
        ps->eFlags2 &= ~EF2_MARK;
    ps->eFlags |= EF_FAST_MOVE;
    // EF_FAST_MOVE ends up set exactly when this is true: a stance bit is set, or the client
    // sprints with a horizontal speed above the threshold. Falling speed does not count here,
    // unlike in the mark test above.
    const bool stanceChange = (ps->pm_flags & PMF_STANCE_MASK) ||
                              ((ps->pm_flags & PMF_SPRINT) && Vec2Length(ps->velocity) > Dvar_GetFloat(player_sprintThreshhold));
    if (!stanceChange)
        ps->eFlags &= ~EF_FAST_MOVE;
}

// Touches, gas and weapon heat, and the touch-driven flags of every connected client.
static void G_UpdateClients()
{
    const PixNamedEventScope profile("Update clients");
    for (int i = 0; i < level.maxclients; ++i) {
        game_entity_t *ent = &level.gentities[i];
        if (!ent->r.inuse)
            continue;
        ASSERT(ent->client);
        // Clients in noclip or ufo mode touch nothing, but their flags are still updated below.
        if (!(ent->client->clientFlags & (CLIENT_FLAG_NOCLIP | CLIENT_FLAG_UFO)))
            G_CheckEntityTouches(ent);
        if (ent->client->sess.sessionState != SESS_STATE_SPECTATOR) {
            // A gas weapon has a per-frame step of its own with no known work: nothing runs for it.
            G_UpdateWeaponHeat(ent);
        }
        G_UpdateClientTouchFlags(ent);
    }
}

static void G_UpdateEntityAnimations()
{
    const PixNamedEventScope profile("G_XAnimUpdate");
    // Milliseconds to seconds: a 50 ms step gives 0.05.
    const float dtime = static_cast<float>(level.frametime) * 0.001f;
    for (int i = 0; i < level.num_entities; ++i) {
        game_entity_t *ent = &level.gentities[i];
        if (ent->r.inuse)
            SV_DObjInitServerTime(ent, dtime);
    }
}

// A trigger record whose two entities still carry the recorded use counts.
static bool G_TriggerRecordValid(const trigger_info_t *record)
{
    const game_entity_t *trigger = &level.gentities[record->entnum];
    const game_entity_t *other = &level.gentities[record->otherEntnum];
    // A count that differs means the slot no longer holds the entity that was recorded, and the
    // record is dropped without a notify. As the assertion says, matching counts imply that both
    // entities are in use.
    if (trigger->useCount != record->useCount || other->useCount != record->otherUseCount)
        return false;
    ASSERT(trigger->r.inuse && other->r.inuse);
    return true;
}

// One pass over the current list: each trigger is notified at most once; a trigger notified
// already stays for the next pass. True when a record was held back.
static bool G_RunTriggerPass(uint8_t pass, uint8_t *notifiedPass)
{
    bool heldBack = false;
    int i = 0;
    // The index moves on only past a record that is held back. A finished or stale record is
    // overwritten by the last one and the same index is examined again, so the list shrinks in
    // place and its order is not kept.
    while (i < level.currentTriggerListSize) {
        trigger_info_t *record = &level.currentTriggerList[i];
        if (G_TriggerRecordValid(record)) {
            if (notifiedPass[record->entnum] == pass) {
                heldBack = true;
                ++i;
                continue;
            }
            notifiedPass[record->entnum] = pass;
            // The other entity is pushed first, as the one argument the notify then takes.
            GScr_AddEntity(&level.gentities[record->otherEntnum]);
            GScr_Notify(&level.gentities[record->entnum], scr_const.trigger, 1);
        }
        *record = level.currentTriggerList[--level.currentTriggerListSize];
    }
    return heldBack;
}

void G_ProcessTriggerList()
{
    const PixNamedEventScope profile("G_TriggerChecks");
    ASSERT(level.currentTriggerListSize == 0);
    // The pending records are moved to a list of their own, so one that is added while the scripts
    // below run waits for the next call.
    std::memcpy(level.currentTriggerList, level.pendingTriggerList,
                level.pendingTriggerListSize * sizeof(trigger_info_t));
    level.currentTriggerListSize = level.pendingTriggerListSize;
    level.pendingTriggerListSize = 0;
    // Marks are compared with the pass number and so need no clearing between passes. When the
    // 8-bit number wraps, an old mark may match by chance; that record is merely held back and
    // goes out in the next pass, whose number differs.
    static uint8_t s_notifiedPass[MAX_GENTITY_COUNT];
    static uint8_t s_pass;
    bool heldBack;
    // Threads run between passes, so a script can wait on the same trigger again before its next
    // notify. Take the records A by player 1, A by player 2 and B by player 1: the first pass
    // notifies A and B and holds back the second A, which the second pass delivers.
    do {
        ++s_pass;
        heldBack = G_RunTriggerPass(s_pass, s_notifiedPass);
        const PixNamedEventScope threadsProfile("Scr_RunCurrentThreads");
        Scr_RunCurrentThreads(SCRIPTINSTANCE_SERVER);
    } while (heldBack);
    ASSERT(level.currentTriggerListSize == 0);
}

// A note's notify may wake threads that wait for it: they run before the next note.
static void G_RunDueThreadsAfterNote(game_entity_t *, unsigned int)
{
    Scr_RunCurrentThreads(SCRIPTINSTANCE_SERVER);
}

static void G_ProcessEntityNoteTracks()
{
    const PixNamedEventScope profile("G_XAnimUpdate");
    // The use test is made afresh at each turn, because scripts woken by an earlier entity's notes
    // may have freed this one.
    for (int i = 0; i < level.num_entities; ++i) {
        game_entity_t *ent = &level.gentities[i];
        if (ent->r.inuse && !(ent->r.svFlags & SVF_NO_NOTETRACKS))
            G_UpdateEntityAnimation(ent, true, G_RunDueThreadsAfterNote);
    }
}

static void G_RunEntities()
{
    const PixNamedEventScope profile("G_RunFrameForEntity");
    // currentEntityThink is -1 outside this loop, so the assertion catches a nested run.
    ASSERT(level.currentEntityThink == -1);
    for (int i = 0; i < level.num_entities; ++i) {
        level.currentEntityThink = i;
        game_entity_t *ent = &level.gentities[i];
        if (!ent->r.inuse)
            continue;
        G_RunFrameForEntity(ent);
        G_UpdateClientLinkInfo(ent);
    }
    level.currentEntityThink = -1;
}

// Client weapon and state notifies

void G_NotifyWeapon(game_entity_t *ent, unsigned int notify, Weapon weapon)
{
    char name[64];
    BG_GetWeaponName(weapon, name, sizeof(name));
    Scr_AddString(SCRIPTINSTANCE_SERVER, name);
    GScr_Notify(ent, notify, 1);
}

// Notifies the edge of a state: `on` when it began, `off` when it ended.
static void G_NotifyEdge(game_entity_t *ent, bool *was, bool now, unsigned int on, unsigned int off)
{
    if (now == *was)
        return;
    *was = now;
    GScr_Notify(ent, now ? on : off, 0);
}

static void G_AnnounceWeaponChange(game_entity_t *ent, game_client_t *client)
{
    const player_state_t *ps = &client->ps;
    // The old name is pushed before the new one, and lastWeapon is updated only after the notify,
    // since it supplies the old name.
    if (ps->weapon.weaponData != client->lastWeapon.weaponData) {
        char name[64];
        BG_GetWeaponName(client->lastWeapon, name, sizeof(name));
        Scr_AddString(SCRIPTINSTANCE_SERVER, name);
        BG_GetWeaponName(ps->weapon, name, sizeof(name));
        Scr_AddString(SCRIPTINSTANCE_SERVER, name);
        GScr_Notify(ent, scr_const.weapon_change, 2);
        client->lastWeapon = ps->weapon;
    }
    // Both edges carry the weapon held now. If the weapon changes while raising stays true from
    // one frame to the next, only weapon_change is sent and no second weapon_raising.
    const bool raising = BG_IsWeaponRaising(ps);
    if (raising != client->weaponRaising) {
        client->weaponRaising = raising;
        G_NotifyWeapon(ent, raising ? scr_const.weapon_raising : scr_const.weapon_change_complete, ps->weapon);
    }
}

static void G_AnnounceClientStates(game_entity_t *ent, game_client_t *client)
{
    const player_state_t *ps = &client->ps;
    // Because firing and diving require a living client, dying in the middle of either sends its
    // end notify. Night vision and sprinting are taken from their own tests without this
    // condition.
    const bool alive = ps->pm_type < PM_DEAD_TYPES;
    const bool firing = alive && (ps->weaponstate == WEAPON_FIRING || ps->weaponstate == WEAPON_CONT_FIRE_LOOP);
    // The range test depends on the dive states lying together between WEAPON_DTP_IN and
    // WEAPON_DTP_OUT in the enum.
    const bool diving = alive && ps->weaponstate >= WEAPON_DTP_IN && ps->weaponstate <= WEAPON_DTP_OUT;
    G_NotifyEdge(ent, &client->firing, firing, scr_const.begin_firing, scr_const.end_firing);
    G_NotifyEdge(ent, &client->nightVision, BG_IsNightVisionOn(ps), scr_const.night_vision_on,
                 scr_const.night_vision_off);
    G_NotifyEdge(ent, &client->diveToProne, diving, scr_const.dtp_start, scr_const.dtp_end);
    G_NotifyEdge(ent, &client->sprinting, PM_IsSprinting(ps), scr_const.sprint_begin, scr_const.sprint_end);
}

static void G_AnnounceClientWeaponStates()
{
    for (int i = 0; i < level.maxclients; ++i) {
        game_entity_t *ent = &level.gentities[i];
        if (!ent->r.inuse)
            continue;
        ASSERT(ent->client);
        ASSERT(ent->client->sess.connected != CON_DISCONNECTED);
        G_AnnounceWeaponChange(ent, ent->client);
        G_AnnounceClientStates(ent, ent->client);
    }
}

static void G_EndClientFrames()
{
    const PixNamedEventScope profile("ClientEndFrame");
    // The first round ends the frames of the clients who are not spectating and the second those
    // of the spectators, so a spectator's frame ends after the players' frames are complete.
    for (int spectators = 0; spectators < 2; ++spectators) {
        for (int i = 0; i < level.maxclients; ++i) {
            game_entity_t *ent = &level.gentities[i];
            if (!ent->r.inuse)
                continue;
            const bool spectator = ent->client->sess.sessionState == SESS_STATE_SPECTATOR;
            if (spectator != (spectators == 1))
                continue;
            ASSERT(ent->client == &level.clients[i]);
            ClientEndFrame(ent);
        }
    }
}

// The frame reads these every turn; each is looked up by name once.
static DvarLookup s_listEntityDvar{"g_listEntity"};
static DvarLookup s_dumpAnimsDvar{"g_dumpAnims"};

static void G_ListEntitiesOnRequest()
{
    const dvar_t *listEntity = Dvar_FindCached(&s_listEntityDvar);
    if (!listEntity || !Dvar_GetBool(listEntity))
        return;
    // The request is taken before the listing: one made while it prints is the next frame's.
    Dvar_SetBool(listEntity, false);
    // Covers the whole array and not just level.num_entities, so unused slots are listed as well.
    for (int i = 0; i < MAX_GENTITY_COUNT; ++i)
        Com_Printf(CON_CHANNEL_SERVER, "%4i: %s\n", i, SL_DebugConvertToString(level.gentities[i].classname));
}

// One entity's anim tree on the console, or every server model instance's to the developer host
// tool when it follows the game frames.
static void G_DumpAnimsOnRequest()
{
    const dvar_t *dumpAnims = Dvar_FindCached(&s_dumpAnimsDvar);
    // A dvar that cannot be found counts as -1, which means no entity was asked for.
    const int entnum = dumpAnims ? Dvar_GetInt(dumpAnims) : -1;
    // A chosen entity takes precedence: the developer host gets nothing in a frame that prints to
    // the console.
    if (entnum >= 0) {
        ASSERT(entnum < MAX_DUMP_ANIM_ENTITY);
        SV_DObjDisplayAnim(&level.gentities[entnum], "server:\n");
        return;
    }
    if (!Com_DevHost_IsSystemEnabled(COM_DEVHOST_SYSTEM_GAME_FRAME))
        return;
    // The frame record with the level time goes out ahead of the trees. Handles without a model
    // instance are skipped below.
    XAnimDevHostSendFrame(COM_DEVHOST_SYSTEM_GAME_FRAME, level.time);
    for (int handle = 0; handle < DOBJ_SERVER_HANDLE_MAX; ++handle) {
        if (const DObj *obj = Com_GetServerDObj(handle))
            XAnimDevHostSendTree(obj, COM_DEVHOST_SYSTEM_GAME_FRAME, handle);
    }
}

// Runs the steps in a fixed order, since later ones build on earlier ones. The level time comes
// first because the rest reads it, and animations advance before their notes are processed and
// before entities think. Objectives and HUD elements are handed out before the client frames end.
void G_RunFrame(int levelTime)
{
    SV_CheckGameThread();
    level.framenum += 1;
    // The old time has to be saved before it is overwritten. Going from 1000 to 1050 gives
    // previousTime 1000 and frametime 50.
    level.previousTime = level.time;
    level.time = levelTime;
    level_bgs.time = levelTime;
    level.frametime = levelTime - level.previousTime;
    level_bgs.latestSnapshotTime = levelTime;
    level_bgs.frametime = level.frametime;
    ASSERT(level.frametime >= 0);
    // bgs is null between frames and points at level_bgs from here until it is cleared near the
    // end. The assertion catches a nested frame or one that did not finish.
    ASSERT(!bgs);
    bgs = &level_bgs;
    G_BindPlayerModelHooks(&level_bgs);
    G_UpdateClients();
    IK_BeginFrame(level.time, -1);
    G_UpdateEntityAnimations();
    G_ProcessTriggerList();
    G_AnnounceClientWeaponStates();
    G_ProcessEntityNoteTracks();
    // Script time advances after the trigger and note steps, so the threads that those steps run
    // still see the previous script time.
    Scr_IncTime(SCRIPTINSTANCE_SERVER);
    // The entities' frames pose their models anew: nothing built before the animations advanced
    // is taken for this frame's pose.
    SV_ResetSkelCache();
    G_RunEntities();
    Path_RunFrame();
    VP_DebugDrawFrame();
    Bot_DrawDebug();
    {
        const PixNamedEventScope profile("G_UpdateObjectiveToClients");
        G_UpdateObjectiveToClients();
    }
    G_UpdateMatchState();
    {
        const PixNamedEventScope profile("G_UpdateHudElemsToClients");
        G_UpdateHudElemsToClients();
    }
    G_EndClientFrames();
    G_CheckVote();
    G_ListEntitiesOnRequest();
    if (level.registerWeapons)
        SaveRegisteredWeapons();
    if (level.registerItems)
        SaveRegisteredItems();
    SpawnSystem_Frame();
    ActorCorpse_Frame();
    Velmoor_RunPendingCommands();
    G_DumpAnimsOnRequest();
    ASSERT(bgs == &level_bgs);
    // The calls after this run without bgs and must not depend on it.
    bgs = nullptr;
    G_DrawEntityInfo();
    Bullet_FlushHitGrid(level.time);
    GlassSv_Update();
}

// One entity's frame

// A looping sound fading out and a pending sound-finished notification.
static void G_RunEntitySounds(game_entity_t *ent)
{
    // A negative fade is the time left, counted up towards 0. From -120 in 50 ms steps it goes to
    // -70, then -20, then 30, and at that point sound and fade are both reset. A fade of 0 or more
    // leaves the sound looping.
    if (ent->s.loopSoundId && ent->s.loopSoundFade < 0) {
        ent->s.loopSoundFade = static_cast<int16_t>(ent->s.loopSoundFade + (level.time - level.previousTime));
        if (ent->s.loopSoundFade >= 0) {
            ent->s.loopSoundId = 0;
            ent->s.loopSoundFade = 0;
        }
    }
    if (!ent->soundNotifyString)
        return;
    // A negative length selects the default. A length of 0 notifies in the first frame that gets
    // here.
    const int length = ent->soundNotifyLength < 0 ? SOUND_NOTIFY_DEFAULT_LENGTH_MSEC : ent->soundNotifyLength;
    if (SV_GetServerTime() - ent->soundNotifyTime < length)
        return;
    // The field is emptied before the notify, so the notification is sent once. The string
    // reference is dropped only afterwards, because the notify still uses the string.
    const unsigned int notify = ent->soundNotifyString;
    ent->soundNotifyString = 0;
    GScr_Notify(ent, notify, 0);
    SL_RemoveRefToString(notify);
}

// The death notify has to come while the entity still exists, so it precedes the free.
static void G_FreeWithDeathNotify(game_entity_t *ent)
{
    GScr_Notify(ent, scr_const.death, 0);
    G_FreeEntity(ent);
}

// Entities kept for an event are freed or unlinked once the event has been sent; true when the
// entity is done for this frame.
static bool G_RunEventEnd(game_entity_t *ent)
{
    const int type = ent->s.eType;
    // A timed entity goes as soon as level time passes time2, whatever the state of its event.
    // Clients, player corpses, helicopters and vehicles are exempt from this.
    if (!ent->client && type != ET_PLAYER_CORPSE && type != ET_HELICOPTER && type != ET_VEHICLE &&
        (ent->s.lerp.eFlags & EF_TIMED) && ent->s.time2 < level.time) {
        G_FreeWithDeathNotify(ent);
        return true;
    }
    // While the event may still have to be sent, an entity due to be freed counts as done, so it
    // neither thinks nor moves. Others carry on with their frame.
    if (level.time - ent->eventTime <= ENTITY_EVENT_END_MSEC)
        return ent->freeOnEventEnd != 0;
    if (ent->freeOnEventEnd) {
        // The type of a temporary entity is ET_EVENTS plus its event number, and the subtraction
        // recovers that number for the count.
        if (Com_SessionMode_IsZombiesGame() && type >= ET_EVENTS)
            G_ReleaseTempEntityCount(type - ET_EVENTS);
        G_FreeWithDeathNotify(ent);
        return true;
    }
    // The flag is cleared so that the unlink happens once. The entity stays in use and goes on
    // with its frame.
    if (ent->unlinkOnEventEnd) {
        ent->unlinkOnEventEnd = 0;
        SV_UnlinkEntity(ent);
    }
    return false;
}

static void G_RunEntityByType(game_entity_t *ent)
{
    // Taken before the type's own frame runs, because that frame can change or free the entity.
    // The missile case therefore looks at r.inuse and tagInfo again.
    const bool tagLinked = ent->tagInfo != nullptr;
    switch (ent->s.eType) {
    case ET_PLAYER_CORPSE:
        G_RunCorpse(ent);
        return;
    case ET_ITEM:
        // A linked item follows its parent and thinks; the item frame is for one that moves by
        // itself.
        if (tagLinked) {
            G_GeneralLink(ent);
            G_RunThink(ent);
        } else {
            G_RunItem(ent);
        }
        return;
    case ET_MISSILE:
        G_MissileThink(ent);
        // The think may have exploded and freed a missile that rode a mover.
        if (tagLinked && ent->r.inuse && ent->tagInfo)
            G_GeneralLink(ent);
        return;
    case ET_ZBARRIER:
        G_ZBarrier_RunFrame(ent);
        if (tagLinked)
            G_GeneralLink(ent);
        return;
    default:
        break;
    }
    // A launched player still moves by his commands: the item frame would fight his end of frame,
    // which gives him back his contents.
    if (ent->isPhysicsObject && !ent->client) {
        G_RunItem(ent);
        return;
    }
    // Movers are settled before the client test, and their case returns without reaching the
    // G_RunThink at the end.
    switch (ent->s.eType) {
    case ET_SCRIPTMOVER:
    case ET_PRIMARY_LIGHT:
    case ET_PLANE:
        G_MoverRunFrame(ent);
        return;
    default:
        break;
    }
    if (ent->client) {
        G_RunClientFrame(ent);
        return;
    }
    // These two types follow the parent they are linked to before thinking. Any other type that
    // gets this far just thinks.
    switch (ent->s.eType) {
    case ET_GENERAL:
    case ET_STREAMER_HINT:
        if (tagLinked)
            G_GeneralLink(ent);
        break;
    default:
        break;
    }
    G_RunThink(ent);
}

void G_RunFrameForEntity(game_entity_t *ent)
{
    ASSERT(ent->r.inuse);
    // A parent may already have been run on behalf of a child, and this keeps it from running
    // twice. If entity 10 is linked to entity 40, then 40 runs during the turn of 10 and returns
    // here at its own turn.
    if (ent->processedFrame == level.framenum)
        return;
    // Marked before the parent is visited, so even links that form a loop could not recurse
    // without end.
    ent->processedFrame = level.framenum;
    // The parent goes first, so that the child is placed against where the parent is in this
    // frame.
    if (game_entity_t *parent = G_GetLinkParent(ent)) {
        ASSERT(parent->r.inuse);
        G_RunFrameForEntity(parent);
    }
    for (int i = 0; i < 3; ++i)
        ASSERT(!(ent->r.maxs[i] < ent->r.mins[i]));
    G_RunEntitySounds(ent);
    if (G_RunEventEnd(ent))
        return;
    G_AnimScripted_Think(ent);
    G_RunEntityByType(ent);
}

void G_RunThink(game_entity_t *ent)
{
    const int thinkTime = ent->thinkTime;
    // A time of 0 or less means that no think is scheduled. One due at 1030 runs in the frame at
    // 1050.
    if (thinkTime <= 0 || thinkTime > level.time)
        return;
    // Cleared before the call, so that the callback can schedule its next run by setting thinkTime
    // itself.
    ent->thinkTime = 0;
    ASSERT(ent->handler < ENT_HANDLER_COUNT);
    void (*think)(game_entity_t *) = entityHandlers[ent->handler].think;
    // A scheduled time for a handler without a think callback is treated as an error and not
    // ignored.
    if (!think)
        Com_Error(ERR_DROP, "\x15NULL ent->think");
    think(ent);
}

void G_UpdateClientLinkInfo(game_entity_t *ent)
{
    if (ent->s.eType == ET_ACTOR)
        return;
    // The bits are worked on unsigned, since the flags byte reaches the sign bit of the stored
    // field.
    uint32_t info = static_cast<uint32_t>(ent->s.clientLinkInfo);
    info &= ~(CLIENT_LINK_HAS_CHILDREN << CLIENT_LINK_FLAGS_SHIFT);
    if (ent->tagChildren)
        info |= CLIENT_LINK_HAS_CHILDREN << CLIENT_LINK_FLAGS_SHIFT;
    ent->s.clientLinkInfo = static_cast<int32_t>(info);
    // Without a parent to report, only the low 16 bits are cleared; the tag index and the flags
    // stay. For example 0x01020006 becomes 0x01020000. Clients are treated this way even when they
    // are linked.
    if (!ent->tagInfo || ent->client) {
        ent->s.clientLinkInfo = static_cast<int32_t>(info & ~CLIENT_LINK_PARENT_MASK);
        return;
    }
    G_UpdateTagLinkInfo(ent);
}

// Objectives

static bool G_ObjectiveVisibleTo(const objective_t *objective, const game_entity_t *ent)
{
    if (objective->state == OBJST_EMPTY)
        return false;
    const int team = ent->client->sess.cs.team;
    // Team 0 on an objective means that it is open to all teams.
    if (objective->teamNum != 0 && objective->teamNum != team)
        return false;
    // One bit per client, in words of 32. Client 37 is word 1, bit 5; a set bit hides the
    // objective from that client.
    const uint32_t *hidden = level.objectiveHiddenMask[objective - level.objectives];
    const int clientNum = ent->s.number;
    return !(hidden[clientNum >> 5] & (1u << (clientNum & 31)));
}

static void G_CopyObjectivesTo(const game_entity_t *ent, player_state_t *ps)
{
    // For an objective the client may not see, only the state is overwritten. The other fields
    // keep old values, so a reader has to check the state first.
    for (int i = 0; i < MAX_OBJECTIVES; ++i) {
        if (G_ObjectiveVisibleTo(&level.objectives[i], ent))
            ps->objective[i] = level.objectives[i];
        else
            ps->objective[i].state = OBJST_EMPTY;
    }
}

void G_UpdateObjectiveToClients()
{
    for (int i = 0; i < level.maxclients; ++i) {
        game_entity_t *ent = &level.gentities[i];
        if (ent->r.inuse)
            G_CopyObjectivesTo(ent, &ent->client->ps);
    }
}

// Fills the player state that is passed in, which need not be the client's own. It is left
// untouched when the slot is not in use.
void G_UpdateObjectiveToClient(int clientNum, player_state_t *ps)
{
    const game_entity_t *ent = &level.gentities[clientNum];
    if (ent->r.inuse)
        G_CopyObjectivesTo(ent, ps);
}

// The vote

static void G_EndVote(bool passed)
{
    if (passed) {
        SV_SendServerCommand(nullptr, SV_CMD_RELIABLE, "%c \"GAME_VOTEPASSED\"", 'O');
        level.voteExecuteTime = level.time + VOTE_EXECUTE_DELAY_MSEC;
    } else {
        SV_SendServerCommand(nullptr, SV_CMD_RELIABLE, "%c \"GAME_VOTEFAILED\"", 'O');
    }
    // A zero voteTime tells G_CheckVote that no vote is running, so the result is announced once.
    // A passed command still waits on voteExecuteTime, which does not depend on it.
    level.voteTime = 0;
    SV_SetConfigstring(CS_VOTE_TIME, "");
}

void G_CheckVote()
{
    // Checked ahead of the voteTime test, because a passed vote has already set voteTime to 0. A
    // vote passed at 60000 runs in the first frame at or after 63000.
    if (level.voteExecuteTime && level.time >= level.voteExecuteTime) {
        level.voteExecuteTime = 0;
        Cbuf_AddText(Com_LocalClients_GetPrimary(), va("%s\n", level.voteString));
    }
    if (!level.voteTime)
        return;
    // More than half of the voters: 4 of 7, or 5 of 8.
    const int majority = level.numVotingClients / 2 + 1;
    if (level.time < level.voteTime) {
        // Before the deadline the vote ends only when its outcome is fixed. With 8 voters, 5 in
        // favour pass it, while 4 against fail it, as the 4 others could no longer reach 5.
        if (level.voteYes >= majority)
            G_EndVote(true);
        else if (level.voteNo > level.numVotingClients - majority)
            G_EndVote(false);
        return;
    }
    // At the deadline those who did not vote count partly against. Of 10 voters with 5 for and 2
    // against, 3 abstain; at weight 0.5 that is 1.5, rounded to 2, and 5 beats 4, so the vote
    // passes.
    const int abstainers = level.numVotingClients - level.voteYes - level.voteNo;
    const float weight = g_voteAbstainWeight ? Dvar_GetFloat(g_voteAbstainWeight) : 0.5f;
    const int abstainVotes = static_cast<int>(std::lround(weight * static_cast<float>(abstainers)));
    // A tie fails: with 4 for, 2 against and 4 abstaining at weight 0.5, it stands 4 to 4.
    G_EndVote(level.voteYes > level.voteNo + abstainVotes);
}
