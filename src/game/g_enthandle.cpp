// Entity and sentient handles over one array of reference rows: the rows of one target form a
// circular ring whose head the target's list entry names, the free rows a singly linked list.
#include "game/g_enthandle.h"

#include "bgame/bg_entity_state.h"
#include "bgame/bg_events.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_props.h"
#include "clientscript/scr_stringlist.h"
#include "game/sentient.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"

// Entity and sentient handles draw on the same rows. Index 0 stands for "none" in the list heads,
// in a handle's infoIndex and at the end of the free list, which leaves 1023 rows to hand out.
EntHandleInfo g_entHandleInfoArray[ENT_HANDLE_COUNT];
// Indexed by entity number; 0 means that no handle refers to the entity.
uint16_t g_entitiesHandleList[MAX_GENTITY_COUNT];
uint16_t g_sentientsHandleList[MAX_SENTIENTS];
// Rows taken at the moment by both kinds of handle together. EntHandle_Shutdown expects it to be
// back at 0.
int g_usedEntHandle;
static int s_maxUsedEntHandle;
static uint16_t s_freeEntHandle;
static cmd_function_t s_printEntHandleInfoCmd;

void EntHandle_RegisterStaticData()
{
    track_set_source_label("enthandle");
    track_static_alloc(g_entHandleInfoArray, sizeof(g_entHandleInfoArray), "g_entHandleInfoArray", TRACK_MISC);
    track_static_alloc(g_entitiesHandleList, sizeof(g_entitiesHandleList), "g_entitiesHandleList", TRACK_MISC);
    track_static_alloc(g_sentientsHandleList, sizeof(g_sentientsHandleList), "g_sentientsHandleList", TRACK_MISC);
}

// The reference counts

static int EntHandle_RingLength(uint16_t head)
{
    if (!head)
        return 0;
    int count = 1;
    // Ends when the walk comes round to the head, so it needs a closed ring. A lone row points at
    // itself and gives 1 at once.
    for (uint16_t row = g_entHandleInfoArray[head].next; row != head; row = g_entHandleInfoArray[row].next)
        ++count;
    return count;
}

// The counts on channel 1, an entity's details on the server's channel.
static void EntHandle_PrintEntityRefs(int num)
{
    const int refs = EntHandle_RingLength(g_entitiesHandleList[num]);
    const game_entity_t *ent = &g_entities[num];
    Com_Printf(CON_CHANNEL_ERROR, "ent %4i refs: %2d", num, refs);
    // The strings and the origin are read only from an entity in use; a slot that is not prints
    // just its number and count.
    if (ent->r.inuse) {
        Com_Printf(CON_CHANNEL_SERVER, ", Type: '%s', Class: '%s', Org: %6.1f %6.1f %6.1f",
                   BG_GetEntityTypeName(ent->s.eType), SL_DebugConvertToString(ent->classname),
                   ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2]);
        if (ent->targetname)
            Com_Printf(CON_CHANNEL_SERVER, ", Targetname: '%s'", SL_ConvertToString(ent->targetname));
        if (ent->script_noteworthy)
            Com_Printf(CON_CHANNEL_SERVER, ", Script_noteworthy: '%s'", SL_ConvertToString(ent->script_noteworthy));
    }
    Com_Printf(CON_CHANNEL_ERROR, "\n");
}

// Serves both the console command and the failure path of EntHandle_AddRef. Targets that nothing
// refers to are left out.
static void EntHandle_PrintInfo()
{
    Com_Printf(CON_CHANNEL_ERROR, "entHandle refcounts:\n");
    for (int i = 0; i < MAX_GENTITY_COUNT; ++i) {
        if (g_entitiesHandleList[i])
            EntHandle_PrintEntityRefs(i);
    }
    Com_Printf(CON_CHANNEL_ERROR, "SentientHandle refcounts:\n");
    for (int i = 0; i < MAX_SENTIENTS; ++i) {
        if (g_sentientsHandleList[i])
            Com_Printf(CON_CHANNEL_ERROR, "sentient %4i refs: %2d\n", i, EntHandle_RingLength(g_sentientsHandleList[i]));
    }
}

// Rows

// Takes a free row for the handle and links it into the ring whose head is *head.
static uint16_t EntHandle_AddRef(void *handle, uint16_t *head)
{
    // The listing is printed first, so the console shows which targets hold the rows. What follows
    // relies on Com_Error not returning, since row 0 would be handed out otherwise.
    if (!s_freeEntHandle) {
        EntHandle_PrintInfo();
        Com_Error(ERR_DROP, "ENT_HANDLE_COUNT exceeded - increase size");
    }
    const uint16_t row = s_freeEntHandle;
    EntHandleInfo *info = &g_entHandleInfoArray[row];
    s_freeEntHandle = info->next;
    if (++g_usedEntHandle > s_maxUsedEntHandle)
        s_maxUsedEntHandle = g_usedEntHandle;
    // The row keeps the handle's address so that freeing the target can reset it. A defined handle
    // must therefore stay where it is: a bytewise copy would share the row without being known to
    // the ring.
    info->handle = handle;
    if (!*head) {
        info->next = row;
        info->prev = row;
        *head = row;
        return row;
    }
    // The new row goes in right behind the head, which stays the head. With row 5 alone in the
    // ring and row 9 joining, 9 gets prev 5 and next 5, then 5 gets prev 9 and next 9.
    EntHandleInfo *first = &g_entHandleInfoArray[*head];
    info->prev = *head;
    info->next = first->next;
    g_entHandleInfoArray[first->next].prev = row;
    first->next = row;
    return row;
}

// Unlinks one row and pushes it on the free list. The caller resets the handle's own number and
// infoIndex, and must pass the head of the ring the row is really in.
static void EntHandle_RemoveRef(uint16_t row, uint16_t *head)
{
    EntHandleInfo *info = &g_entHandleInfoArray[row];
    // The head moves on while info->next still names a ring neighbour; the last row of a ring
    // leaves 0 behind.
    if (*head == row)
        *head = info->next == row ? 0 : info->next;
    ASSERT(info->handle);
    info->handle = nullptr;
    --g_usedEntHandle;
    // Both neighbours are joined before info->next is reused as the free-list link. For a lone row
    // these two writes land on the row itself and do no harm.
    g_entHandleInfoArray[info->next].prev = info->prev;
    g_entHandleInfoArray[info->prev].next = info->next;
    info->next = s_freeEntHandle;
    s_freeEntHandle = row;
}

// Clears every handle of the ring and gives the whole ring back to the free list.
template <class Handle> static void EntHandle_FreeRing(uint16_t *head)
{
    const uint16_t first = *head;
    if (!first)
        return;
    *head = 0;
    uint16_t row = first;
    uint16_t last = first;
    do {
        EntHandleInfo *info = &g_entHandleInfoArray[row];
        ASSERT(info->handle);
        // The row stores an untyped pointer, so the template argument must match the list that the
        // head belongs to.
        auto *handle = static_cast<Handle *>(info->handle);
        handle->number = 0;
        handle->infoIndex = 0;
        info->handle = nullptr;
        --g_usedEntHandle;
        last = row;
        row = info->next;
    } while (row != first);
    // The ring's next links already chain its rows, so only the last one has to be redirected.
    // With the ring 5, 9, 12 and the free list starting at 20, row 12 gets next 20 and the free
    // list now starts at 5.
    g_entHandleInfoArray[last].next = s_freeEntHandle;
    s_freeEntHandle = first;
}

// Points the handle (number, infoIndex) at target index `index` (-1: none) of the list.
template <class Handle> static void EntHandle_Set(Handle *handle, int index, uint16_t *list)
{
    // number holds the target index plus one, so index 41 is stored as 42 and 0 means undefined.
    // Setting the same target again changes nothing.
    if (handle->number && handle->number - 1 == index)
        return;
    if (handle->number) {
        // The old row is given back before a new one is taken. Retargeting therefore reuses the
        // row just released and works even when no other row is free.
        EntHandle_RemoveRef(handle->infoIndex, &list[handle->number - 1]);
        handle->number = 0;
        handle->infoIndex = 0;
    }
    if (index < 0)
        return;
    handle->infoIndex = EntHandle_AddRef(handle, &list[index]);
    handle->number = static_cast<uint16_t>(index + 1);
}

// EntHandle

bool EntHandle::isDefined() const
{
    // States the rule behind the rings: an entity has to go through EntHandle_FreeEntity by the
    // time it leaves use, or handles would still name its slot.
    ASSERT_MSG(!number || g_entities[number - 1].r.inuse, "((!number || g_entities[number - 1].r.inuse))");
    return number != 0;
}

int EntHandle::entnum() const
{
    // The unsigned comparison covers both ends of the range: an undefined handle gives 0 - 1,
    // which becomes 4294967295 and fails.
    ASSERT_MSG(static_cast<unsigned>(number - 1) < static_cast<unsigned>(ENTITYNUM_NONE),
               "number - 1 doesn't index ENTITYNUM_NONE\n\t%i not in [0, %i)", number - 1, ENTITYNUM_NONE);
    ASSERT(g_entities[number - 1].r.inuse);
    return number - 1;
}

game_entity_t *EntHandle::ent() const
{
    return &g_entities[entnum()];
}

void EntHandle::setEnt(game_entity_t *target)
{
    // A null target becomes -1, which makes EntHandle_Set undefine the handle. Otherwise the
    // pointer must lie inside g_entities, as the index comes from pointer subtraction.
    const int index = target ? static_cast<int>(target - g_entities) : -1;
    ASSERT(index < ENTITYNUM_NONE);
    EntHandle_Set(this, index, g_entitiesHandleList);
}

// SentientHandle

bool SentientHandle::isDefined() const
{
    return number != 0;
}

sentient_t *SentientHandle::sentient() const
{
    ASSERT_MSG(static_cast<unsigned>(number - 1) < static_cast<unsigned>(MAX_SENTIENTS),
               "number - 1 doesn't index MAX_SENTIENTS\n\t%i not in [0, %i)", number - 1, MAX_SENTIENTS);
    sentient_t *target = &g_sentients[number - 1];
    ASSERT(target->ent);
    ASSERT(target->ent->r.inuse);
    return target;
}

void SentientHandle::setSentient(sentient_t *target)
{
    const int index = target ? static_cast<int>(target - g_sentients) : -1;
    ASSERT(index < MAX_SENTIENTS);
    EntHandle_Set(this, index, g_sentientsHandleList);
}

// The module

void EntHandle_Init()
{
    // Chains the free rows 1, 2 and so on up to 1023, whose next is 0 and ends the list. Handles
    // that were still defined are not reset here, only the rows are.
    for (int row = 0; row < ENT_HANDLE_COUNT; ++row) {
        g_entHandleInfoArray[row].handle = nullptr;
        g_entHandleInfoArray[row].prev = 0;
        g_entHandleInfoArray[row].next = static_cast<uint16_t>(row + 1 < ENT_HANDLE_COUNT ? row + 1 : 0);
    }
    s_freeEntHandle = 1;
    g_usedEntHandle = 0;
    // The sentient heads are left to EntHandle_ClearSentients.
    for (uint16_t &head : g_entitiesHandleList)
        head = 0;
    Cmd_AddCommand("printenthandleinfo", EntHandle_PrintInfo, &s_printEntHandleInfoCmd);
}

// Zeroes the heads without returning rows or resetting handles, so it belongs at a point where no
// sentient handle is defined.
void EntHandle_ClearSentients()
{
    for (uint16_t &head : g_sentientsHandleList)
        head = 0;
}

void EntHandle_FreeEntity(game_entity_t *ent)
{
    EntHandle_FreeRing<EntHandle>(&g_entitiesHandleList[ent - g_entities]);
}

void EntHandle_FreeSentient(sentient_t *sentient)
{
    EntHandle_FreeRing<SentientHandle>(&g_sentientsHandleList[sentient - g_sentients]);
}

void EntHandle_Shutdown()
{
    // The addresses of handles still defined are printed before the assertions below, so that the
    // owners can be traced.
    if (g_usedEntHandle) {
        Com_Printf(CON_CHANNEL_SYSTEM, "EntHandle BEGIN\n");
        int printed = 0;
        for (int row = 1; row < ENT_HANDLE_COUNT; ++row) {
            if (g_entHandleInfoArray[row].handle) {
                Com_Printf(CON_CHANNEL_SYSTEM, "%p\n", g_entHandleInfoArray[row].handle);
                ++printed;
            }
        }
        Com_Printf(CON_CHANNEL_SYSTEM, "EntHandle END\n");
        ASSERT_MSG(printed == g_usedEntHandle, "%d %d", printed, g_usedEntHandle);
    }
    ASSERT_MSG(!g_usedEntHandle, "((!g_usedEntHandle))");
    Cmd_RemoveCommand("printenthandleinfo");
}

int Sentient_EnemyTeamMask(int team)
{
    ASSERT(team >= 0 && team < TEAM_NUM_TEAMS);
    if (team < 1 || team > 8)
        return 0;
    // 0x1FE has bits 1 to 8 set. For team 3 the bit 0x8 is taken out, which leaves 0x1F6.
    return 0x1FE & ~(1 << team);
}
