/*
 * Serves cached tag positions, the shoutcaster's listen mask, trigger notifies, view-effect
 * settings and client field changes. Tag lookups go through a per-player cache that
 * CG_AllocTagCaches must have created, and otherwise compute the position directly. Touches enter
 * a static queue through CG_TouchTrigger, and CG_ProcessTriggerNotifies later sends, keeps or
 * drops them. The listen mask and the view settings live in the client globals, while the trigger
 * queue is shared file state that CG_ClearTriggerNotifies resets.
 */
#include "cgame/cg_services_main.h"

#include <cstring>

#include "bgame/bg_clientfields.h"
#include "bgame/bg_state.h"
#include "cgame/cg_ambient.h"
#include "cgame/cg_main.h"
#include "cgame/cg_services_entities.h"
#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "demo/demo.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

constexpr int CG_TAG_CACHE_MT_TYPE = 22;
constexpr int CG_TAG_PRINT_INTERVAL = 2000;
// Bounds the list of triggers already described; once it is full, no further trigger is described
// until the queue is cleared.
constexpr int CG_TRIGGER_DEBUG_LIST = 300;

// The order fixes the slot index in ClientTagCache: "j_helmet" is slot 1.
const char *const s_cachedTagNames[CG_CACHED_TAGS] = {"j_head", "j_helmet", "tag_flash"};

// One rate limit per kind of tag failure.
int s_lastNoDObjPrint = -CG_TAG_PRINT_INTERVAL;
int s_lastNoTagPrint = -CG_TAG_PRINT_INTERVAL;
int s_lastNoCacheTagPrint = -CG_TAG_PRINT_INTERVAL;

// Updates lastPrint only when printing is allowed, so suppressed failures do not extend the wait.
// The stored times start at -2000 to let a failure at time 0 through: 0 - (-2000) is not below
// 2000.
bool RateLimitPassed(int *lastPrint, int now)
{
    if (now - *lastPrint < CG_TAG_PRINT_INTERVAL)
        return false;
    *lastPrint = now;
    return true;
}

// Compares the text of the tag, not its string number. Returns -1 for tag 0 and for names outside
// the table.
int CachedTagSlotOf(unsigned int tag)
{
    const char *name = tag ? SL_ConvertToString(tag) : nullptr;
    for (int slot = 0; name && slot < CG_CACHED_TAGS; ++slot) {
        if (!strcmp(name, s_cachedTagNames[slot]))
            return slot;
    }
    return -1;
}

int TagNameTime(int localClientNum)
{
    return CG_GetLocalClientTime(localClientNum);
}

// The lookup also yields the tag's axes, which are discarded here.
bool TagWorldPosition(const centity_t *ent, unsigned int tag, vec3_t out)
{
    vec3_t axis[3];
    return CG_DObjGetWorldTagMatrix(ent->pose.localClientNum, ent->nextState.number, tag, axis, out);
}

// Gives an empty string instead of null because the result is printed with %s.
const char *TagText(unsigned int tag)
{
    const char *name = tag ? SL_ConvertToString(tag) : nullptr;
    return name ? name : "";
}

// Refreshes the slot when it is at least maxAge old or force is set. With time 1000 and maxAge 50,
// a call at 1049 reuses the slot and one at 1050 recomputes it. On failure the slot keeps its
// former offset and time, so the next call tries again.
bool CachedTag_UpdateTagInternal(centity_t *ent, CachedTagSlot *slot, unsigned int tag, int maxAge, bool force)
{
    ASSERT((ent));
    const int now = TagNameTime(ent->pose.localClientNum);
    if (!force && now < slot->time + maxAge)
        return true;
    if (!Com_GetClientDObj(ent->nextState.number, ent->pose.localClientNum)) {
        if (RateLimitPassed(&s_lastNoDObjPrint, now))
            Com_Printf(20, "CachedTag_UpdateTagInternal: Cannot find dobj on entity\n");
        return false;
    }
    vec3_t position;
    if (!TagWorldPosition(ent, tag, position)) {
        if (RateLimitPassed(&s_lastNoTagPrint, now))
            Com_Printf(20, "CachedTag_UpdateTagInternal: Cannot find tag [%s] on entity\n", TagText(tag));
        return false;
    }
    // Stored relative to the entity's origin so that a reused slot still follows the entity as it
    // moves. The offset is in world axes, so turning or animation shows only after a refresh.
    Vec3Sub(position, ent->pose.origin, slot->offset);
    slot->time = now;
    return true;
}

// Client-trigger queue.
struct TriggerNotify {
    uint16_t trigger;
    uint16_t other;
    // Use counts are taken when the touch is queued. A different count at delivery marks the entry
    // as stale, even though the entity number still matches.
    int32_t triggerUseCount;
    int32_t otherUseCount;
};

TriggerNotify s_triggerNotifies[CG_TRIGGER_NOTIFIES];
int s_triggerNotifyCount;
// Number of the current processing pass. s_triggerLastLoop holds, per trigger, the pass that last
// sent its notify; passes count from 1, so a zeroed element means not sent yet.
int s_triggerLoop;
int s_triggerLastLoop[CG_MAX_ENTITIES];
int s_describedTriggers[CG_TRIGGER_DEBUG_LIST];
int s_describedTriggerCount;

bool TriggerDebugOn()
{
    return cg_debug_triggers && Dvar_GetBool(cg_debug_triggers);
}

// Debug: one description per trigger, at most 300 of them.
void DescribeTrigger(const centity_t *trigger, const TriggerNotify *entry, const char *reason)
{
    if (s_describedTriggerCount >= CG_TRIGGER_DEBUG_LIST)
        return;
    const int number = trigger->nextState.number;
    for (int i = 0; i < s_describedTriggerCount; ++i) {
        if (s_describedTriggers[i] == number)
            return;
    }
    // Tested before the trigger is recorded, so one met while debugging is off can still be
    // described later.
    if (!TriggerDebugOn())
        return;
    // A null entry means the queue was full and the notify is sent at once, which the printed text
    // points out.
    Com_Printf(6, "CTrigger: %d (%g %g %g) %sIdx %d/%d\n", number, trigger->pose.origin[0], trigger->pose.origin[1],
               trigger->pose.origin[2], entry ? "" : "Immediate Notify Maxed!! ", s_triggerLastLoop[number],
               s_triggerLoop);
    if (reason)
        Com_Printf(6, "%s", reason);
    s_describedTriggers[s_describedTriggerCount++] = number;
}

void NotifyTrigger(const centity_t *trigger, const centity_t *other)
{
    const int localClientNum = trigger->pose.localClientNum;
    // The touching entity is pushed first, as the argument for the notify raised on the trigger.
    Scr_AddEntityNum(SCRIPTINSTANCE_CLIENT, other->nextState.number, 0, localClientNum);
    Scr_NotifyNumClient(localClientNum, trigger->nextState.number, 0, SL_GetString("trigger", 0), 1);
}

bool ValidThisFrame(const centity_t *ent)
{
    return (ent->flags & CENT_FLAG_NEXT_VALID) != 0;
}

// The touching entity of an entry: the predicted player when it is the local player drawn as
// an entity this frame.
centity_t *TouchingEntity(int localClientNum, int number)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (cgameGlob && number == cgameGlob->clientNum && ValidThisFrame(&cgameGlob->predictedPlayerEntity))
        return &cgameGlob->predictedPlayerEntity;
    return CG_GetEntity(localClientNum, number);
}

// Keeps the entry for the next frame (true) or sends or drops it (false).
bool ProcessTriggerNotify(const TriggerNotify &entry, bool *heldBack)
{
    // Queue entries carry no client number, so they are resolved for client 0.
    const int localClientNum = 0;
    centity_t *trigger = CG_GetEntity(localClientNum, entry.trigger);
    // A trigger whose use count has changed is dropped without a debug description, unlike the
    // mismatches below.
    if (trigger->nextState.lerp.useCount != entry.triggerUseCount)
        return false;
    // Looked up afresh because the queue holds only entity numbers, not pointers.
    centity_t *other = TouchingEntity(localClientNum, entry.other);
    // Also drops the entry when either entity is not valid this frame.
    if (other->nextState.lerp.useCount != entry.otherUseCount || !ValidThisFrame(trigger) || !ValidThisFrame(other)) {
        DescribeTrigger(trigger, &entry,
                        va("CTrigger notify not being sent because useCount. Trig Info %d, Trig %d, Trig Info Other %d, "
                           "Other %d\n",
                           entry.triggerUseCount, trigger->nextState.lerp.useCount, entry.otherUseCount,
                           other->nextState.lerp.useCount));
        return false;
    }
    // A trigger sends at most one queued notify per pass. If two players touch trigger 70, the
    // first entry processed goes out in pass 5 and sets its last loop to 5; the second finds 5 ==
    // 5 and waits for pass 6, where it must pass the use count and validity tests again.
    if (s_triggerLastLoop[entry.trigger] == s_triggerLoop) {
        DescribeTrigger(trigger, &entry, "CTrigger already triggered this frame loop\n");
        *heldBack = true;
        return true;
    }
    s_triggerLastLoop[entry.trigger] = s_triggerLoop;
    NotifyTrigger(trigger, other);
    return false;
}

} // namespace

// Returns the current time only when the tag was found. Without a DObj, out still receives the
// entity's origin although the result is 0, so 0 does not mean that out was left alone.
int CachedTag_NoCache_GetTagPos(centity_t *ent, unsigned int tag, vec3_t out)
{
    const int now = TagNameTime(ent->pose.localClientNum);
    if (Com_GetClientDObj(ent->nextState.number, ent->pose.localClientNum)) {
        if (TagWorldPosition(ent, tag, out))
            return now;
        if (RateLimitPassed(&s_lastNoCacheTagPrint, now))
            Com_Printf(20, "CachedTag_NoCache_GetTagPos: Cannot find tag [%s] on entity\n", TagText(tag));
        return 0;
    }
    Vec3Copy(ent->pose.origin, out);
    return 0;
}

int CachedTag_GetTagPos(centity_t *ent, unsigned int tag, vec3_t out, int maxAge, bool force)
{
    // Entities of another type, entities without a cache and demo playback take the uncached path,
    // which accepts tags outside the table. The limit to three tag names therefore applies only
    // below this test.
    if (ent->nextState.eType != 1 || !ent->clientTagCache || Demo_IsPlaying())
        return CachedTag_NoCache_GetTagPos(ent, tag, out);
    const int slot = CachedTagSlotOf(tag);
    if (slot < 0) {
        Com_Error(ERR_DROP, "CachedTag_GetTagPos: Called for a tag that it is not set up for\n");
        return 0;
    }
    CachedTagSlot *cached = &ent->clientTagCache->slots[slot];
    if (!CachedTag_UpdateTagInternal(ent, cached, tag, maxAge, force))
        return 0;
    // Adds the current origin to an offset that may be older, so the time returned is that of the
    // offset, not of the origin.
    Vec3Add(ent->pose.origin, cached->offset, out);
    return cached->time;
}

// Keeps the count within the player entities: -3 becomes 0 and 40 becomes CG_MAX_CLIENTS, which is
// also used when the dvar is missing.
static int MaxClientsForCaches()
{
    const dvar_t *maxClients = Dvar_FindByName("com_maxclients");
    const int count = maxClients ? Dvar_GetInt(maxClients) : CG_MAX_CLIENTS;
    return count < 0 ? 0 : (count > CG_MAX_CLIENTS ? CG_MAX_CLIENTS : count);
}

void CG_AllocTagCaches(int localClientNum)
{
    const int count = MaxClientsForCaches();
    for (int i = 0; i < count; ++i) {
        centity_t *cent = CG_GetEntity(localClientNum, i);
        // Existing caches are kept, so a repeated call allocates only the missing ones.
        if (!cent->clientTagCache) {
            cent->clientTagCache = static_cast<ClientTagCache *>(MT_Alloc(sizeof(ClientTagCache), CG_TAG_CACHE_MT_TYPE));
            // The slot times are read before their first refresh, so the new block must start
            // zeroed.
            std::memset(cent->clientTagCache, 0, sizeof(ClientTagCache));
        }
    }
}

// Walks all CG_MAX_CLIENTS entities rather than the dvar's count, so caches are still released if
// com_maxclients has dropped since they were allocated.
void CG_FreeTagCaches(int localClientNum)
{
    for (int i = 0; i < CG_MAX_CLIENTS; ++i) {
        centity_t *cent = CG_GetEntity(localClientNum, i);
        if (cent->clientTagCache) {
            // MT_Free is given the size, which must match the one passed to MT_Alloc.
            MT_Free(cent->clientTagCache, sizeof(ClientTagCache));
            // Cleared so that a second call does not free the block again, lookups fall back to
            // the uncached path and CG_AllocTagCaches can create a new one.
            cent->clientTagCache = nullptr;
        }
    }
}

// True for a local client on team 9 once a next snapshot exists, or during playback of a demo in
// shoutcast mode. The unsigned cast also rejects a negative clientNum before it indexes
// clientinfo.
bool CG_IsShoutcaster(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (cgameGlob && cgameGlob->nextSnap && static_cast<unsigned>(cgameGlob->clientNum) < CG_MAX_CLIENTS &&
        cgameGlob->clientinfo[cgameGlob->clientNum].team == 9)
        return true;
    return Demo_IsPlaying() && Demo_IsShoutcastMode();
}

// Bit n of the mask stands for client n: a mask of 5 means clients 0 and 2 are heard. Masking
// talker with 31 keeps the shift within the 32-bit word. The caller must already know that this
// client is a shoutcaster.
bool CG_IsShoutcasterListeningTo(int localClientNum, int talker)
{
    ASSERT((CG_IsShoutcaster(localClientNum)));
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob && ((cgameGlob->shoutcasterListenMask >> (talker & 31)) & 1) != 0;
}

// Asserts that the globals exist and that client is in range, before the callers shift by client
// and write the mask.
static CgameGlobals *ShoutcasterGlobals(int localClientNum, int client)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT((cgameGlob));
    ASSERT_MSG((unsigned)client < (unsigned)CG_MAX_CLIENTS, "client doesn't index MAX_CLIENTS\n\t%i not in [0, %i)",
               client, CG_MAX_CLIENTS);
    return cgameGlob;
}

void CG_ShoutcasterAddListenIn(int localClientNum, int client)
{
    CgameGlobals *cgameGlob = ShoutcasterGlobals(localClientNum, client);
    Com_Printf(10, "Adding client %d from the shoutcaster listen-in list.\n", client);
    // Client 3 sets bit value 8; adding a client twice changes nothing.
    cgameGlob->shoutcasterListenMask |= 1u << client;
}

void CG_ShoutcasterRemoveListenIn(int localClientNum, int client)
{
    CgameGlobals *cgameGlob = ShoutcasterGlobals(localClientNum, client);
    Com_Printf(10, "Removing client %d from the shoutcaster listen-in list.\n", client);
    // Clears this client's bit only and has no effect if it was not set.
    cgameGlob->shoutcasterListenMask &= ~(1u << client);
}

void CG_ShoutcasterResetListenIn(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT((cgameGlob));
    Com_Printf(10, "Resetting the shoutcaster listen-in list.\n");
    cgameGlob->shoutcasterListenMask = 0;
}

// Turns on bits 0 to 17, since (1 << 18) - 1 is 0x3FFFF. The shift works only while CG_MAX_CLIENTS
// stays below 32.
void CG_ShoutcasterSetListenIn(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT((cgameGlob));
    Com_Printf(10, "Resetting the shoutcaster listen-in list.\n");
    // Every one of the 18 clients.
    cgameGlob->shoutcasterListenMask = (1u << CG_MAX_CLIENTS) - 1;
}

// The trigger must be valid this frame, as CG_TouchTrigger ensures. Repeated touches are not
// merged: the same pair queued twice takes two entries. While the client script system is inactive
// the touch is discarded.
void CG_QueueTriggerNotify(centity_t *trigger, centity_t *other)
{
    ASSERT((trigger->flags & CENT_FLAG_NEXT_VALID));
    if (!Scr_IsSystemActive(SCRIPTINSTANCE_CLIENT))
        return;
    // With no room left the touch is notified at once instead of being lost. This path neither
    // checks nor sets s_triggerLastLoop, so the limit of one notify per pass does not hold for it.
    if (s_triggerNotifyCount >= CG_TRIGGER_NOTIFIES) {
        DescribeTrigger(trigger, nullptr, nullptr);
        NotifyTrigger(trigger, other);
        return;
    }
    TriggerNotify &entry = s_triggerNotifies[s_triggerNotifyCount++];
    entry.trigger = static_cast<uint16_t>(trigger->nextState.number);
    entry.other = static_cast<uint16_t>(other->nextState.number);
    entry.triggerUseCount = trigger->nextState.lerp.useCount;
    entry.otherUseCount = other->nextState.lerp.useCount;
}

void CG_TouchTrigger(centity_t *trigger, centity_t *other)
{
    // Comes before the validity test so that the ambient code learns of touches that are never
    // queued.
    CG_NoteAmbientTouch(trigger->pose.localClientNum, trigger->nextState.number, other->nextState.number);
    if (!(trigger->flags & CENT_FLAG_NEXT_VALID))
        return;
    CG_QueueTriggerNotify(trigger, other);
}

// Runs one pass over the queue. A finished entry is overwritten by the last one and i stays put so
// that the moved entry is examined next. With A, B, C queued and A sent, C moves to slot 0 and is
// handled before B, so delivery order is not queue order.
bool CG_ProcessTriggerNotifies()
{
    // Raised before any entry is handled; otherwise the first pass would equal the zeroed
    // last-loop values and hold every trigger back.
    ++s_triggerLoop;
    bool heldBack = false;
    for (int i = 0; i < s_triggerNotifyCount;) {
        const TriggerNotify entry = s_triggerNotifies[i];
        // The range tests come first because ProcessTriggerNotify uses both numbers as indices; an
        // entry out of range is removed.
        if (static_cast<unsigned>(entry.trigger) >= CG_MAX_ENTITIES ||
            static_cast<unsigned>(entry.other) >= CG_MAX_ENTITIES || !ProcessTriggerNotify(entry, &heldBack))
            s_triggerNotifies[i] = s_triggerNotifies[--s_triggerNotifyCount];
        else
            ++i;
    }
    return heldBack;
}

int CG_GetQueuedTriggerNotifyCount()
{
    return s_triggerNotifyCount;
}

// The pass counter and the last-loop table must be reset together. Were an old value of 5 left in
// the table, that trigger would be held back in the new pass 5 without having been sent.
void CG_ClearTriggerNotifies()
{
    s_triggerNotifyCount = 0;
    s_triggerLoop = 0;
    std::memset(s_triggerLastLoop, 0, sizeof(s_triggerLastLoop));
    s_describedTriggerCount = 0;
}

void CG_UpdateViewEffectSettings(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    cg_view_effects_t &fx = cgameGlob->viewEffects;
    // No demo camera, sight attachment or infrared view exists yet: only the forced sonar and
    // the colour control reach the renderer.
    cgameGlob->demoCameraActive = 0;
    // This one flag drives the sonar, effect and blur switches below, so they cannot disagree.
    const bool sonar = cgameGlob->forcedSonar != 0;
    cgameGlob->sonarActive = sonar;
    fx.effectActive = sonar;
    fx.sonarActive = sonar;
    fx.blurApplies = sonar;
    fx.clearedWords[0] = fx.clearedWords[1] = 0;
    for (float &param : fx.sonarParams)
        param = 0.0f;
    fx.blur = 0.0f;
    fx.infraredActive = 0;
    const dvar_t *useColorControl = Dvar_FindByName("cg_useColorControl");
    // A missing dvar leaves colour control off.
    fx.colorControlEnabled = useColorControl && Dvar_GetBool(useColorControl);
    const dvar_t *saturation = Dvar_FindByName("cg_colorSaturation");
    const dvar_t *temp = Dvar_FindByName("cg_colorTemp");
    const dvar_t *hue = Dvar_FindByName("cg_colorHue");
    const dvar_t *scale = Dvar_FindByName("cg_colorScale");
    // Each setting has its own fallback, used when its dvar is not registered.
    fx.saturation = saturation ? Dvar_GetFloat(saturation) : 1.0f;
    fx.colorTemp = temp ? Dvar_GetFloat(temp) : 6500.0f;
    fx.hue = hue ? Dvar_GetFloat(hue) : 0.0f;
    // Without the dvar, colorScale keeps its previous value, unlike the three settings above.
    if (scale)
        Dvar_GetVec3(scale, fx.colorScale);
}

namespace {

// Actors and their corpses share one set. The -1 for other types makes the caller skip the entity.
int ClientFieldSetOf(int eType)
{
    switch (eType) {
    case ET_PLAYER: return CLIENT_FIELD_SET_ALLPLAYERS_CLIENT;
    case ET_MISSILE: return CLIENT_FIELD_SET_MISSILE;
    case ET_SCRIPTMOVER: return CLIENT_FIELD_SET_SCRIPTMOVER;
    case ET_TURRET: return CLIENT_FIELD_SET_TURRET;
    case ET_HELICOPTER: return CLIENT_FIELD_SET_HELICOPTER;
    case ET_PLANE: return CLIENT_FIELD_SET_PLANE;
    case ET_VEHICLE: return CLIENT_FIELD_SET_VEHICLE;
    case ET_ACTOR:
    case ET_ACTOR_CORPSE: return CLIENT_FIELD_SET_ACTOR;
    case ET_ZBARRIER: return CLIENT_FIELD_SET_ZBARRIER;
    default: return -1;
    }
}

} // namespace

// Room is reckoned for the worst case, in which every field of the set has changed. For a set of
// 10 fields, the waiting callbacks run first when fewer than 10 queue places are free.
void CG_ProcessEntityClientFields(const centity_t *cent, int localClientNum, bool reset, bool demoJump)
{
    const int set = ClientFieldSetOf(cent->nextState.eType);
    if (set < 0 || !bgs || !bgs->clientFields.finalized)
        return;
    // A full queue would drop the client game: what is queued is delivered first.
    if (bgs->clientFields.queueCount + bgs->clientFields.sets[set].fieldCount > CLIENT_FIELD_QUEUE_SIZE)
        BG_ProcessClientFieldCallbacks(localClientNum);
    // Entity number and set together say whose fields are compared; the older side is prevState,
    // the newer one nextState.lerp.
    BG_CompareClientFields(set, localClientNum, cent->nextState.number, &cent->prevState, &cent->nextState.lerp,
                           reset, demoJump);
}
