/*
 * Carries sound work between the game's threads and the sound update job. Callers copy a payload
 * into a pooled command and push it on a ring; the job, one at a time behind snd_update_fence,
 * drains the ring in SND_Frame and then updates the sound system. Answers travel back as pooled
 * notifies on a second ring, which SND_NotifyPump empties from SND_EndFrame and SND_Shutdown.
 * Playback records give callers an id to follow a sound by, and the entity state cache holds
 * positions that the job requests by notify and receives by command.
 */
#include "sound/snd_queue.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar_table.h"
#include "sound/snd_asset_bank.h"
#include "sound/snd_banks.h"
#include "sound/snd_core.h"
#include "sound/snd_debug.h"
#include "sound/snd_occlusion.h"
#include "sound/snd_commands.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_sound.h"
#include "sound/snd_tables.h"
#include "client/client.h"
#include "win32/win_threads.h"
#include "universal/assertive.h"
#include "universal/com_workercmds.h"
#include "win32/win_critsect.h"

enum : int {
    CRITSECT_SOUND_NOTIFY = 10,
    // Most commands SND_CommandPump takes off the ring before it runs them. A pass that gets fewer
    // than this has seen the ring empty and ends the pump.
    SND_PUMP_BATCH = 8,
};

// Indexed by command type, so the order must follow the command enum. The array bound is fixed by
// SND_COMMAND_COUNT: a type added without an entry here silently gets 0, and one inserted in the
// middle shifts the meaning of the entries after it.
static const int s_commandSize[SND_COMMAND_COUNT] = {
    0, 52, 136, 8, 4, 4, 0, 4, 60, 4, 0, 0, 20, 8, 8, 8, 8, 8, 4, 8, 12, 64, 48, 16, 16,
    28, 28, 0, 8, 12, 4, 0, 4, 4, 4, 4, 4, 4, 8, 0, 4, 4, 4, 8, 8, 4, 24, 124, 0,
};

// An out-of-range type trips the assert; where asserts don't stop the program, it yields 0 instead
// of reading past the table.
int SND_CommandSize(uint32_t type)
{
    ASSERT_MSG(type < SND_COMMAND_COUNT, "type doesn't index SND_COMMAND_COUNT\n\t%i not in [0, %i)",
               static_cast<int>(type), static_cast<int>(SND_COMMAND_COUNT));
    return type < SND_COMMAND_COUNT ? s_commandSize[type] : 0;
}

// ---------------------------------------------------------------------------------------------
// Free lists
// ---------------------------------------------------------------------------------------------

std::atomic<uintptr_t> snd_update_fence{0};
// Number of update jobs inside the callback. It doesn't lock anything; it only lets the callback
// assert that the fence kept the jobs apart.
static std::atomic<int32_t> snd_update_entry_count{0};
static std::atomic<int32_t> s_lastUpdateTime{0};

// Must run before the first command or notify, since the alloc and push functions assert
// command_init. Both rings have to be empty of records the caller still needs: the pools are
// relinked as a whole and the slots cleared.
void SND_InitQueues()
{
    // A start after a shutdown paces from scratch.
    s_lastUpdateTime.store(0);
    SndQueues &q = g_snd.queues;
    SND_LinkPool(&q.commandFreeList, q.commands, SND_COMMAND_POOL);
    SND_LinkPool(&q.notifyFreeList, q.notifies, SND_NOTIFY_POOL);
    // An id of -1 marks a free playback. SND_AllocatePlayback asserts it on each record it pops,
    // and SND_FindPlayback relies on it to skip free records.
    for (SndPlayback &playback : q.playbacks)
        playback.id = -1;
    SND_LinkPool(&q.playbackFreeList, q.playbacks, SND_PLAYBACK_COUNT);
    q.commandsInUse = 0;
    q.notifyInUse = 0;
    q.playbacksInUse = 0;
    for (auto &slot : q.command_q)
        slot.store(nullptr);
    for (auto &slot : q.notify_q)
        slot.store(nullptr);
    q.command_q_head = 0;
    q.command_q_tail = 0;
    q.notify_q_head = 0;
    q.notify_q_tail = 0;
    q.commandProcessingEnabled = 1;
    q.movieMute = 0;
    // Set last, once the pools and rings are usable: SND_NotifyPump returns early while this is 0.
    q.command_init = 1;
}

// ---------------------------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------------------------

SndCommand *SND_AllocCommand()
{
    SndQueues &q = g_snd.queues;
    ASSERT(q.command_init);
    SND_CheckGlobals();
    for (;;) {
        SndCommand *command = SND_FreeListPop(&q.commandFreeList);
        if (command) {
            command->type = SND_COMMAND_NOP;
            command->next = nullptr;
            q.commandsInUse.fetch_add(1);
            return command;
        }
        // Every record waits in the ring or runs: the worker gives them back.
        SND_UpdateWait();
    }
}

// Returns false on a full ring and leaves the command with the caller. The critical section
// serialises the producers among themselves; the consumer takes no lock and depends on the release
// and acquire order of head and tail.
static bool SND_TryQueueCommand(SndCommand *command)
{
    SndQueues &q = g_snd.queues;
    Sys_EnterCriticalSection(CRITSECT_SOUND_QUEUE);
    const uint32_t head = q.command_q_head.load(std::memory_order_relaxed);
    const uint32_t tail = q.command_q_tail.load(std::memory_order_acquire);
    // One slot stays empty so that head == tail can mean only "empty". In a ring of 8, head 7 and
    // tail 0 give (7 + 1) & 7 = 0, which is full with 7 commands. The mask works only while
    // SND_COMMAND_RING is a power of two.
    const bool room = ((head + 1) & (SND_COMMAND_RING - 1)) != tail;
    if (room) {
        ASSERT(!q.command_q[head].load(std::memory_order_relaxed));
        // The slot is written before head moves. In the other order the consumer could see the new
        // head and read a null slot.
        q.command_q[head].store(command, std::memory_order_release);
        q.command_q_head.store((head + 1) & (SND_COMMAND_RING - 1), std::memory_order_release);
    }
    Sys_LeaveCriticalSection(CRITSECT_SOUND_QUEUE);
    return room;
}

// Hands ownership to the worker: after this call the record may already be processed, freed and
// reused, so the caller must not touch it. Only records from the command pool are accepted, since
// they end up on its free list.
void SND_QueueCommand(SndCommand *command)
{
    SndQueues &q = g_snd.queues;
    ASSERT(q.command_init);
    ASSERT(command >= q.commands && command < q.commands + SND_COMMAND_POOL);
    ASSERT(command->type != SND_COMMAND_NOP);
    // A full ring keeps the command: the worker drains the ring and the push is tried again.
    while (!SND_TryQueueCommand(command))
        SND_UpdateWait();
}

// Consumer side only, and only one consumer at a time, which is why tail can be read relaxed.
// Returns null on an empty ring and leaves the command in place until SND_PopCommand.
SndCommand *SND_PeekCommand()
{
    SndQueues &q = g_snd.queues;
    const uint32_t tail = q.command_q_tail.load(std::memory_order_relaxed);
    if (q.command_q_head.load(std::memory_order_acquire) == tail)
        return nullptr;
    return q.command_q[tail].load(std::memory_order_acquire);
}

// Needs a preceding SND_PeekCommand that returned a command. The record itself isn't freed here,
// only its slot.
void SND_PopCommand()
{
    SndQueues &q = g_snd.queues;
    const uint32_t tail = q.command_q_tail.load(std::memory_order_relaxed);
    ASSERT(q.command_q_head.load(std::memory_order_acquire) != tail);
    SndCommand *command = q.command_q[tail].load(std::memory_order_relaxed);
    ASSERT(command && command->type != SND_COMMAND_NOP);
    // The slot is cleared before tail is released, because a producer that sees the new tail may
    // refill the slot at once and asserts that it is null.
    q.command_q[tail].store(nullptr, std::memory_order_relaxed);
    q.command_q_tail.store((tail + 1) & (SND_COMMAND_RING - 1), std::memory_order_release);
}

// Gives back a chain already linked through next, from first to last, in a single push. The count
// must equal the chain's length or commandsInUse drifts.
void SND_FreeCommands(SndCommand *first, SndCommand *last, int count)
{
    ASSERT(first && last);
    SND_FreeListPush(&g_snd.queues.commandFreeList, first, last);
    g_snd.queues.commandsInUse.fetch_sub(count);
}

// Drains the ring in passes and keeps going while passes are full, so commands queued during the
// pump are run as well. With 11 waiting, the first pass takes 8, the second 3, and the short pass
// ends the loop. Returns the number of commands taken, run or not.
int SND_CommandPump()
{
    const SndProfileScope profile("SND_CommandPump");
    SndQueues &q = g_snd.queues;
    const int start = Sys_Milliseconds();
    SndCommand *chainHead = nullptr;
    SndCommand *chainLast = nullptr;
    int processed = 0;
    for (;;) {
        SndCommand *batch[SND_PUMP_BATCH];
        int count = 0;
        while (count < SND_PUMP_BATCH) {
            SndCommand *command = SND_PeekCommand();
            if (!command)
                break;
            // Popping ahead of processing opens ring slots for producers while the batch runs. The
            // records themselves stay out of the pool until the end of the pump.
            SND_PopCommand();
            batch[count++] = command;
        }
        for (int i = 0; i < count; ++i) {
            ++processed;
            // With processing disabled the commands are discarded, not kept: they are still
            // logged, counted and freed, so producers don't stall on a full ring.
            if (q.commandProcessingEnabled)
                SNDL_ProcessCommand(batch[i]);
            SND_LogCommand(batch[i]);
            // Each finished record goes in front of the chain, so the first one processed stays
            // chainLast and closes it. This reuses next, and the record returns to the pool
            // afterwards, so a command handler must copy what it wants to keep.
            batch[i]->next = chainHead;
            if (!chainHead)
                chainLast = batch[i];
            chainHead = batch[i];
        }
        if (count < SND_PUMP_BATCH)
            break;
    }
    if (chainHead)
        SND_FreeCommands(chainHead, chainLast, processed);
    q.commandsProcessed = processed;
    q.commandPumpMs = Sys_Milliseconds() - start;
    return processed;
}

// ---------------------------------------------------------------------------------------------
// Notifies
// ---------------------------------------------------------------------------------------------

uint32_t SND_NextNotifyIndex(uint32_t index)
{
    return (index + 1) & (SND_NOTIFY_RING - 1);
}

// Returns null when the pool is empty, unlike SND_AllocCommand, which waits. Notifies are sent
// from the sound frame, and their records come back only through SND_NotifyPump; waiting here
// while the pumping thread sits in SND_UpdateWait would block both.
SndNotify *SND_AllocNotify()
{
    SndQueues &q = g_snd.queues;
    ASSERT(q.command_init);
    SND_CheckGlobals();
    SndNotify *notify = SND_FreeListPop(&q.notifyFreeList);
    if (!notify) {
        Com_Printf(CON_CHANNEL_SOUND, "SOUND out of notifies %d\n", q.notifyInUse.load());
        return nullptr;
    }
    notify->type = SND_NOTIFY_NOP;
    notify->next = nullptr;
    q.notifyInUse.fetch_add(1);
    return notify;
}

// Senders on several threads share the critical section; the consumer reads without it. There is
// no retry path for a full ring, so the ring must stay larger than the pool.
void SND_NotifyPush(SndNotify *notify)
{
    SndQueues &q = g_snd.queues;
    ASSERT(q.command_init);
    ASSERT(notify >= q.notifies && notify < q.notifies + SND_NOTIFY_POOL);
    Sys_EnterCriticalSection(CRITSECT_SOUND_NOTIFY);
    const uint32_t head = q.notify_q_head.load(std::memory_order_relaxed);
    // The ring holds more slots than there are records.
    ASSERT(SND_NextNotifyIndex(head) != q.notify_q_tail.load(std::memory_order_acquire));
    ASSERT(!q.notify_q[head].load(std::memory_order_relaxed));
    q.notify_q[head].store(notify, std::memory_order_release);
    q.notify_q_head.store(SND_NextNotifyIndex(head), std::memory_order_release);
    Sys_LeaveCriticalSection(CRITSECT_SOUND_NOTIFY);
}

// Same contract as SND_PeekCommand: one consumer, null when empty, and the entry stays until
// SND_PopNotify.
SndNotify *SND_PeekNotify()
{
    SndQueues &q = g_snd.queues;
    const uint32_t tail = q.notify_q_tail.load(std::memory_order_relaxed);
    if (q.notify_q_head.load(std::memory_order_acquire) == tail)
        return nullptr;
    return q.notify_q[tail].load(std::memory_order_acquire);
}

// Touches only the ring slot and tail and never reads the record, so SND_NotifyPump can call it
// after the record has gone back to the pool.
void SND_PopNotify()
{
    SndQueues &q = g_snd.queues;
    const uint32_t tail = q.notify_q_tail.load(std::memory_order_relaxed);
    ASSERT(q.notify_q_head.load(std::memory_order_acquire) != tail);
    q.notify_q[tail].store(nullptr, std::memory_order_relaxed);
    q.notify_q_tail.store(SND_NextNotifyIndex(tail), std::memory_order_release);
}

// The type is reset to NOP so that freeing the same record twice trips the assert, as long as
// nobody has taken it again in between.
void SND_FreeNotify(SndNotify *notify)
{
    ASSERT(notify && notify->type != SND_NOTIFY_NOP);
    notify->type = SND_NOTIFY_NOP;
    SND_FreeListPush(&g_snd.queues.notifyFreeList, notify, notify);
    g_snd.queues.notifyInUse.fetch_sub(1);
}

// Drops the message when no record is free; SND_AllocNotify has already printed that. The unused
// words are zeroed because pooled records still hold their previous payload.
static void SND_SendNotify(uint32_t type, uint32_t a, uint32_t b = 0)
{
    SndNotify *notify = SND_AllocNotify();
    if (!notify)
        return;
    notify->type = type;
    notify->payload[0] = a;
    notify->payload[1] = b;
    notify->payload[2] = 0;
    notify->payload[3] = 0;
    SND_NotifyPush(notify);
}

// Sends the address of the text, not a copy, so the string has to stay alive until the notify has
// been pumped.
void SND_SubtitleNotify(const char *subtitle, int lengthMs)
{
    const SndProfileScope profile("SND_SubtitleNotify");
    SND_SendNotify(SND_NOTIFY_SUBTITLE, static_cast<uint32_t>(lengthMs), reinterpret_cast<uintptr_t>(subtitle));
}

void SND_LengthNotify(int entityNumber, int lengthMs)
{
    const SndProfileScope profile("SND_LengthNotify");
    SND_SendNotify(SND_NOTIFY_LENGTH, static_cast<uint32_t>(lengthMs), static_cast<uint32_t>(entityNumber));
}

// The sound side doesn't free a playback directly. It sends the record's address, and
// SND_ProcessNotify frees it on the pumping thread, so the id stays findable until that pump.
void SND_FreePlaybackNotify(SndPlayback *playback)
{
    const SndProfileScope profile("SND_FreePlaybackNotify");
    ASSERT(playback);
    if (playback)
        SND_SendNotify(SND_NOTIFY_FREE_PLAYBACK, reinterpret_cast<uintptr_t>(playback));
}

void SND_BankLoadedNotify()
{
    const SndProfileScope profile("SND_BankLoadedNotify");
    SND_SendNotify(SND_NOTIFY_BANK_LOADED, 0);
}

// Runs one notify on the thread that pumps. Payload words are raw 32-bit values, and their meaning
// depends on the type, so each case must match the order used by its sender.
void SND_ProcessNotify(const SndNotify *notify)
{
    switch (notify->type) {
    case SND_NOTIFY_ENT_STATE_REQUEST:
        // The answer is itself a command, so this case can block in SND_UpdateWait when the
        // command pool or ring is full.
        SND_AnswerEntStateRequest(notify->payload[0]);
        break;
    case SND_NOTIFY_SUBTITLE:
        CG_ShowSoundSubtitle(static_cast<int>(notify->payload[0]),
                             reinterpret_cast<const char *>(static_cast<uintptr_t>(notify->payload[1])));
        break;
    case SND_NOTIFY_LENGTH:
        // Length first, entity second: the server hears "sl <entity> <length>".
        CG_SoundServerCommandCallback(static_cast<int>(notify->payload[0]), static_cast<int>(notify->payload[1]));
        break;
    case SND_NOTIFY_PLAYBACK_UPDATE: {
        SndPlayback *playback = reinterpret_cast<SndPlayback *>(static_cast<uintptr_t>(notify->payload[0]));
        ASSERT(playback && playback->id != -1);
        // The float travels as its bit pattern in an integer word; a plain cast would convert the
        // number instead of restoring it.
        playback->control = std::bit_cast<float>(notify->payload[1]);
        playback->knownLength.store(static_cast<int32_t>(notify->payload[2]));
        playback->playbackTime.store(static_cast<int32_t>(notify->payload[3]));
        break;
    }
    case SND_NOTIFY_FREE_PLAYBACK:
        SND_FreePlayback(reinterpret_cast<SndPlayback *>(static_cast<uintptr_t>(notify->payload[0])));
        break;
    case SND_NOTIFY_BANK_LOADED:
        // Pairs with the increment in SND_AddBank.
        g_snd.queues.pendingBankCount.fetch_sub(1);
        break;
    default:
        ASSERT(0);
        break;
    }
}

// Empties the ring, including notifies that arrive while it runs. Does nothing before
// SND_InitQueues, so it can be called early in start-up.
void SND_NotifyPump()
{
    if (!g_snd.queues.command_init)
        return;
    int processed = 0;
    for (SndNotify *notify = SND_PeekNotify(); notify; notify = SND_PeekNotify()) {
        SND_ProcessNotify(notify);
        SND_FreeNotify(notify);
        SND_PopNotify();
        ++processed;
    }
    g_snd.queues.notifiesProcessed = processed;
}

// ---------------------------------------------------------------------------------------------
// Playbacks
// ---------------------------------------------------------------------------------------------

SndPlayback *SND_AllocatePlayback(uint32_t aliasId, uint32_t entHandle)
{
    SND_CheckGlobals();
    SndQueues &q = g_snd.queues;
    SndPlayback *playback = SND_FreeListPop(&q.playbackFreeList);
    if (!playback) {
        Com_PrintError(CON_CHANNEL_SOUND, "SOUND: ran out of playbacks\n");
        return nullptr;
    }
    ASSERT(playback->id == -1);
    ASSERT(playback->next != playback);
    playback->aliasId = aliasId;
    playback->entHandle = entHandle;
    playback->control = 1.0f;
    // 0 stands for "length not known yet" and makes SND_GetKnownLength return false until a
    // PLAYBACK_UPDATE notify stores a length.
    playback->knownLength.store(0);
    playback->playbackTime.store(0);
    playback->next = nullptr;
    q.playbacksInUse.fetch_add(1);
    // The id goes in last, when the other fields are ready, because it is what makes the record
    // visible to SND_FindPlayback.
    playback->id = SND_NewPlaybackId();
    return playback;
}

// A pointer outside the pool or an already free record is ignored, so freeing twice doesn't put
// the same record on the free list twice.
void SND_FreePlayback(SndPlayback *playback)
{
    SndQueues &q = g_snd.queues;
    const int index = static_cast<int>(playback - q.playbacks);
    ASSERT_MSG(index >= 0 && index < SND_PLAYBACK_COUNT,
               "p-g_snd.playbacks doesn't index SND_PLAYBACK_COUNT\n\t%i not in [0, %i)", index,
               static_cast<int>(SND_PLAYBACK_COUNT));
    if (index < 0 || index >= SND_PLAYBACK_COUNT || playback->id == -1)
        return;
    // Marked free before the push: once on the list the record can be taken by
    // SND_AllocatePlayback, which expects -1 and then writes a new id.
    playback->id = -1;
    q.playbacksInUse.fetch_sub(1);
    SND_FreeListPush(&q.playbackFreeList, playback, playback);
}

SndPlayback *SND_FindPlayback(int32_t id)
{
    // Without this test, -1 would match the first free record.
    if (id == -1)
        return nullptr;
    for (SndPlayback &playback : g_snd.queues.playbacks) {
        if (playback.id == id)
            return &playback;
    }
    return nullptr;
}

bool SND_IsPlaying(int32_t playbackId)
{
    return SND_FindPlayback(playbackId) != nullptr;
}

// Gives 0 both for an unknown id and for a sound that has had no update yet; use SND_IsPlaying to
// tell them apart. The time is only as fresh as the last pumped PLAYBACK_UPDATE.
int SND_GetPlaybackTime(int32_t playbackId)
{
    const SndPlayback *playback = SND_FindPlayback(playbackId);
    return playback ? playback->playbackTime.load(std::memory_order_relaxed) : 0;
}

// There are two ways to fail: for an unknown id *lengthMs is left alone, and for a known one
// without a length yet it is set to 0.
bool SND_GetKnownLength(int32_t playbackId, int *lengthMs)
{
    const SndPlayback *playback = SND_FindPlayback(playbackId);
    if (!playback)
        return false;
    *lengthMs = playback->knownLength.load(std::memory_order_relaxed);
    return *lengthMs != 0;
}

bool SND_IsMovieMuteSet()
{
    return g_snd.queues.movieMute != 0;
}

// ---------------------------------------------------------------------------------------------
// Entity state cache
// ---------------------------------------------------------------------------------------------

enum : int {
    // Limit on entries followed in one chain, so that a damaged, circular chain can't hang the
    // sound frame.
    SND_ENT_CHAIN_STEPS = 100,
    // A chain longer than this trips an assert in SND_GetEntState well before the hard limit cuts
    // the search off.
    SND_ENT_CHAIN_WARN = 50,
    // Frames an entry may go without a voice using it. Last used in frame 10, it survives frame 12
    // (12 - 10 = 2) and is dropped in frame 13.
    SND_ENT_STATE_EXPIRE_FRAMES = 2,
};

// Tells whether a handle refers to something whose position has to be looked up. The two special
// indices and stationary handles have no cache entry.
static bool SND_EntHandleHasState(uint32_t handle)
{
    const uint32_t entIndex = SND_EntIndex(handle);
    return entIndex != SND_ENT_NONE && entIndex != SND_ENT_RESERVED && !SND_EntIsStationary(handle);
}

// Looks an entry up by hashing on the entity index and comparing the full handle, so handles that
// share an index but differ elsewhere get entries of their own. Returns null for handles without
// state, for a miss when create is false, and when the cache is full. A new entry isn't valid yet;
// callers must test valid before reading the position.
SndEntState *SND_GetEntState(uint32_t handle, bool create)
{
    if (!SND_EntHandleHasState(handle))
        return nullptr;
    const uint32_t entIndex = SND_EntIndex(handle);
    SndQueues &q = g_snd.queues;
    // The caller's side refuses such handles before they are queued; a stray one is dropped here.
    if (entIndex >= SND_MAX_LOCAL_CENTITIES) {
        Com_PrintError(CON_CHANNEL_SOUND, "Invalid sound handle\n");
        return nullptr;
    }
    SndEntState *found = nullptr;
    int steps = 0;
    for (SndEntState *state = q.entStateIndex[entIndex]; state && steps < SND_ENT_CHAIN_STEPS;
         state = state->next, ++steps) {
        ASSERT(state->lastUsed && SND_EntIndex(state->handle) == entIndex);
        if (state->handle == handle) {
            found = state;
            break;
        }
    }
    ASSERT(steps <= SND_ENT_CHAIN_WARN);
    if (found || !create)
        return found;
    for (SndEntState &state : q.entStates) {
        // A nonzero lastUsed means the entry is taken; no separate flag exists.
        if (state.lastUsed)
            continue;
        // Clears valid and any old link from a former use. SND_ResetEntState leaves next
        // untouched, so this is where stale links disappear.
        memset(&state, 0, sizeof(state));
        state.handle = handle;
        state.lastUsed = g_snd.frame;
        state.next = q.entStateIndex[entIndex];
        q.entStateIndex[entIndex] = &state;
        return &state;
    }
    Com_Printf(CON_CHANNEL_SOUND, "Out of ent state cache entries at time %d\n", static_cast<int>(g_snd.frame));
    // Dumps the full cache for diagnosis: slot, handle, last used frame and the slot of the next
    // entry in its chain, or -1 at the chain's end.
    for (int i = 0; i < SND_ENT_STATE_COUNT; ++i) {
        const SndEntState &state = q.entStates[i];
        Com_Printf(CON_CHANNEL_SOUND, "%d - %x %d %d\n", i, state.handle, static_cast<int>(state.lastUsed),
                   state.next ? static_cast<int>(state.next - q.entStates) : -1);
    }
    return nullptr;
}

static bool SND_VectorHasNan(const float *v, int count)
{
    for (int i = 0; i < count; ++i) {
        if (std::isnan(v[i]))
            return true;
    }
    return false;
}

// Stores an answer from the game side. A single NaN rejects the whole update, so the entry keeps
// its last good state rather than a mix of old and new.
void SNDL_SetEntState(uint32_t handle, const float origin[3], const float velocity[3], const float orientation[3][3])
{
    ASSERT(!SND_EntIsStationary(handle));
    if (SND_VectorHasNan(origin, 3) || SND_VectorHasNan(velocity, 3) || SND_VectorHasNan(&orientation[0][0], 9))
        return;
    SndEntState *state = SND_GetEntState(handle, true);
    if (!state)
        return;
    memcpy(state->origin, origin, sizeof(state->origin));
    memcpy(state->velocity, velocity, sizeof(state->velocity));
    memcpy(state->orientation, orientation, sizeof(state->orientation));
    // lastUsed isn't refreshed here. Only a voice that follows the entity keeps the entry alive in
    // SND_EntStateFrame, so answers arriving late don't prolong an unused entry.
    state->valid = 1;
}

// Asks the main thread for a fresh position of an entity a voice follows.
static void SND_EntStateRequest(uint32_t handle)
{
    const SndProfileScope profile("SND_EntStateRequest");
    SND_SendNotify(SND_NOTIFY_ENT_STATE_REQUEST, handle);
}

// On a miss the outputs stay unwritten, a request goes out, and false is returned. The answer
// comes back as a SET_ENT_STATE command, so a later call can succeed but this one can't.
bool SND_GetEntPosition(uint32_t handle, float origin[3], float velocity[3], float axis[3][3])
{
    const SndEntState *state = SND_GetEntState(handle, false);
    if (state && state->valid) {
        memcpy(origin, state->origin, sizeof(state->origin));
        memcpy(velocity, state->velocity, sizeof(state->velocity));
        memcpy(axis, state->orientation, sizeof(state->orientation));
        return true;
    }
    SND_EntStateRequest(handle);
    return false;
}

// Uses a pointer to the link rather than to the entry, so the head of the chain and an inner entry
// are removed in the same way. The entry counts as free once lastUsed is 0.
static void SND_UnlinkEntState(SndEntState *state)
{
    SndEntState **link = &g_snd.queues.entStateIndex[SND_EntIndex(state->handle)];
    for (int steps = 0; *link && steps < SND_ENT_CHAIN_STEPS; ++steps) {
        if (*link == state) {
            *link = state->next;
            break;
        }
        link = &(*link)->next;
    }
    state->lastUsed = 0;
    state->next = nullptr;
}

// Refreshes the entries that voices still follow and then expires the rest. The order matters: the
// voice loop stamps the current frame first, so the second loop can't drop an entry that is still
// in use.
void SND_EntStateFrame()
{
    const SndProfileScope profile("SND_EntStateFrame");
    const int start = Sys_Milliseconds();
    SndQueues &q = g_snd.queues;
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        if (SND_IsVoiceFree(i) || !SND_EntHandleHasState(g_snd.voice[i].sndEnt))
            continue;
        SndEntState *state = SND_GetEntState(g_snd.voice[i].sndEnt, false);
        // The stamp doubles as "already asked this frame", so ten voices on one entity send one
        // request. An entry created in this frame carries the stamp as well and isn't asked for
        // again.
        if (state && state->lastUsed != g_snd.frame) {
            SND_EntStateRequest(state->handle);
            state->lastUsed = g_snd.frame;
        }
    }
    for (SndEntState &state : q.entStates) {
        if (!state.lastUsed)
            continue;
        ASSERT(g_snd.frame >= state.lastUsed);
        if (g_snd.frame - state.lastUsed > SND_ENT_STATE_EXPIRE_FRAMES)
            SND_UnlinkEntState(&state);
    }
    q.entStateFrameMs = Sys_Milliseconds() - start;
}

// Empties the cache without touching the stored positions; zeroed stamps and empty chain heads are
// enough to make all entries free.
void SND_ResetEntState()
{
    SndQueues &q = g_snd.queues;
    for (SndEntState &state : q.entStates)
        state.lastUsed = 0;
    for (SndEntState *&head : q.entStateIndex)
        head = nullptr;
}

// Fills origin, velocity and axis when the handle names a live, moving client entity.
static bool SND_ReadClientEntity(uint32_t handle, float origin[3], float velocity[3], float axis[3][3])
{
    if (!SND_EntHandleHasState(handle))
        return false;
    // The client must be initialised before its entity is queried, so the order of the two tests
    // matters.
    if (!CL_LocalClient_IsCGameInitialized(SND_EntLocalClient(handle)) || !CG_IsSoundEntityValid(handle))
        return false;
    // Detects a handle whose entity slot has since been reused. Only five bits are compared: an
    // entity sequence of 37 gives 37 & 31 = 5 and matches a handle with sequence 5, as does any
    // other sequence that differs by a multiple of 32.
    if ((static_cast<uint32_t>(CG_SoundEntSequence(handle)) & 0x1Fu) != SND_EntSequence(handle))
        return false;
    CG_GetSoundEntityOrientation(handle, origin, axis, velocity);
    return true;
}

// Runs while notifies are pumped. If the entity is gone nothing is sent, and the sound side goes
// on with the last state it has, or with none.
void SND_AnswerEntStateRequest(uint32_t handle)
{
    if (!SND_Active())
        return;
    float origin[3];
    float velocity[3];
    float axis[3][3];
    if (!SND_ReadClientEntity(handle, origin, velocity, axis))
        return;
    SndEntStateCommand payload{handle, {origin[0], origin[1], origin[2]}, {velocity[0], velocity[1], velocity[2]}, {}};
    memcpy(payload.axis, axis, sizeof(payload.axis));
    SndCommand *command = SND_AllocCommand();
    command->type = SND_COMMAND_SET_ENT_STATE;
    memcpy(command->payload, &payload, sizeof(payload));
    SND_QueueCommand(command);
}

// ---------------------------------------------------------------------------------------------
// Public operations
// ---------------------------------------------------------------------------------------------

template <class T> static void SND_QueuePayload(uint32_t type, const T &payload)
{
    // An oversized payload fails to build rather than overrunning the record. The bytes are
    // copied, so T must be plain data; what a pointer inside it refers to isn't copied and has to
    // outlive the command.
    static_assert(sizeof(T) <= SND_COMMAND_PAYLOAD);
    SndCommand *command = SND_AllocCommand();
    command->type = type;
    memcpy(command->payload, &payload, sizeof(T));
    SND_QueueCommand(command);
}

static void SND_QueueEmpty(uint32_t type)
{
    SndCommand *command = SND_AllocCommand();
    command->type = type;
    SND_QueueCommand(command);
}

// Optional vectors may be passed as null and arrive at the worker as zeros, so the worker can't
// tell "none" from the origin.
static void SND_CopyVec3(float out[3], const float *in)
{
    out[0] = in ? in[0] : 0.0f;
    out[1] = in ? in[1] : 0.0f;
    out[2] = in ? in[2] : 0.0f;
}

// The common end of the play calls. The whole request is gathered on the calling thread into one
// command, so the vectors may be temporaries. Nothing is queued when sound is inactive or the
// alias id is 0.
void SND_PlayInternal(const float *position, uint32_t aliasId, int fadeMs, float attenuation, uint32_t entHandle,
                      const float *direction, bool lengthNotify, SndPlayback *playback, bool startPaused, bool bundle,
                      float pitch, float pitchRate, float startAttenuation, float startAttenuationRate)
{
    const SndProfileScope profile("SND_PlayInternal");
    const uint32_t entIndex = SND_EntIndex(entHandle);
    // Checked before the active test, so a bad handle raises the error even with sound switched
    // off.
    if (entIndex >= SND_MAX_LOCAL_CENTITIES && entIndex != SND_ENT_NONE && entIndex != SND_ENT_RESERVED)
        Com_Error(ERR_DROP, "Invalid sound handle");
    if (!SND_Active() || !aliasId)
        return;
    ASSERT(fadeMs > -32767 && fadeMs < 32767);
    ASSERT(!std::isnan(attenuation) && attenuation >= 0.0f && attenuation <= 1.0f);
    ASSERT(!playback || playback->id != -1);
    SND_CheckAliasTrap(snd_assert_on_enqueue, nullptr, aliasId);
    SndPlayCommand play{};
    play.aliasId = aliasId;
    play.fadeTime = fadeMs;
    play.attenuation = attenuation;
    play.entHandle = entHandle;
    play.lengthNotify = lengthNotify ? 1 : 0;
    SND_CopyVec3(play.position, position);
    SND_CopyVec3(play.direction, direction);
    play.playback = playback;
    play.startPaused = startPaused ? 1 : 0;
    // The entity's state is sampled now and sent along, which spares the worker a request and a
    // wait for the answer before the sound can be placed. For handles without a readable entity
    // the fields stay zero and the flag is 0.
    play.hasEntState = SND_ReadClientEntity(entHandle, play.entOrigin, play.entVelocity, play.entOrientation) ? 1 : 0;
    play.bundle = bundle ? 1 : 0;
    play.pitch = pitch;
    play.pitchRate = pitchRate;
    play.startAttenuation = startAttenuation;
    play.startAttenuationRate = startAttenuationRate;
    SND_QueuePayload(SND_COMMAND_PLAY, play);
}

void SND_PlayAliasId(uint32_t aliasId, int fadeMs, float attenuation, uint32_t entHandle, const float *position,
                     const float *direction, bool lengthNotify)
{
    const SndProfileScope profile("SND_PlayAliasId");
    SND_PlayInternal(position, aliasId, fadeMs, attenuation, entHandle, direction, lengthNotify, nullptr, false, false,
                     1.0f, 0.25f, 1.0f, 0.1f);
}

void SND_Play(const char *aliasName, int fadeMs, float attenuation, uint32_t entHandle, const float *position,
              const float *direction, bool lengthNotify)
{
    const SndProfileScope profile("SND_Play");
    SND_PlayInternal(position, SND_GetAliasId(aliasName), fadeMs, attenuation, entHandle, direction, lengthNotify,
                     nullptr, false, false, 1.0f, 0.25f, 1.0f, 0.1f);
}

// Plays a sound and returns an id to control it, or -1 if there is none.
static int32_t SND_PlaybackWith(uint32_t aliasId, int fadeMs, float attenuation, uint32_t entHandle,
                                const float *position, const float *direction, bool lengthNotify, bool startPaused,
                                bool bundle, float pitch, float pitchRate, float startAttenuation,
                                float startAttenuationRate)
{
    if (!SND_Active() || !aliasId) {
        // Queues nothing in this case, but the handle check inside still runs and can raise its
        // error.
        SND_PlayInternal(position, aliasId, fadeMs, attenuation, entHandle, direction, lengthNotify, nullptr,
                         startPaused, bundle, pitch, pitchRate, startAttenuation, startAttenuationRate);
        return -1;
    }
    SndPlayback *playback = SND_AllocatePlayback(aliasId, entHandle);
    // When no playback record was free the sound is still played with a null playback; the caller
    // merely gets -1 and can't control it afterwards.
    SND_PlayInternal(position, aliasId, fadeMs, attenuation, entHandle, direction, lengthNotify, playback, startPaused,
                     bundle, pitch, pitchRate, startAttenuation, startAttenuationRate);
    return playback ? playback->id : -1;
}

int32_t SND_Playback(uint32_t aliasId, int fadeMs, float attenuation, uint32_t entHandle, const float *position,
                     const float *direction, bool lengthNotify, bool startPaused)
{
    const SndProfileScope profile("SND_Playback");
    return SND_PlaybackWith(aliasId, fadeMs, attenuation, entHandle, position, direction, lengthNotify, startPaused,
                            false, 1.0f, 0.25f, 1.0f, 0.1f);
}

int32_t SND_Playback(const char *aliasName, int fadeMs, float attenuation, uint32_t entHandle, const float *position,
                     const float *direction, bool lengthNotify, bool startPaused)
{
    return SND_Playback(SND_GetAliasId(aliasName), fadeMs, attenuation, entHandle, position, direction, lengthNotify,
                        startPaused);
}

int32_t SND_PlaybackBundle(uint32_t aliasId, int fadeMs, float attenuation, uint32_t entHandle, const float *position,
                           const float *direction, bool lengthNotify, bool startPaused, float pitch, float pitchRate,
                           float startAttenuation, float startAttenuationRate)
{
    const SndProfileScope profile("SND_PlaybackBundle");
    return SND_PlaybackWith(aliasId, fadeMs, attenuation, entHandle, position, direction, lengthNotify, startPaused,
                            true, pitch, pitchRate, startAttenuation, startAttenuationRate);
}

// Payload for commands made of two 32-bit words. Signed values are cast to unsigned on the way in,
// which keeps their bits.
struct SndTwoWords {
    uint32_t a;
    uint32_t b;
};

struct SndWordFloat {
    int32_t id;
    float value;
};

void SND_StopSoundAliasOnEnt(uint32_t entHandle, uint32_t aliasId)
{
    const SndProfileScope profile("SND_StopSoundAliasOnEnt");
    if (SND_Active())
        SND_QueuePayload(SND_COMMAND_STOP_SOUND_ALIAS_ON_ENT, SndTwoWords{entHandle, aliasId});
}

void SND_StopSoundsOnEnt(uint32_t entHandle)
{
    const SndProfileScope profile("SND_StopSoundsOnEnt");
    if (SND_Active())
        SND_QueuePayload(SND_COMMAND_STOP_SOUNDS_ON_ENT, entHandle);
}

void SND_NotifyCinematicStart(uint32_t word)
{
    const SndProfileScope profile("SND_NotifyCinematicStart");
    if (SND_Active())
        SND_QueuePayload(SND_COMMAND_NOTIFY_CINEMATIC_START, word);
}

void SND_NotifyCinematicEnd()
{
    const SndProfileScope profile("SND_NotifyCinematicEnd");
    if (SND_Active())
        SND_QueueEmpty(SND_COMMAND_NOTIFY_CINEMATIC_END);
}

void SND_DisconnectListener(int localClientNum)
{
    const SndProfileScope profile("SND_DisconnectListener");
    if (SND_Active())
        SND_QueuePayload(SND_COMMAND_DISCONNECT_LISTENER, localClientNum);
}

// Origin and axis are copied into the payload, so the caller's arrays are free for reuse on
// return.
void SND_SetListener(int localClientNum, int clientNum, int team, const float origin[3], const float axis[3][3])
{
    const SndProfileScope profile("SND_SetListener");
    if (!SND_Active())
        return;
    SndListenerCommand payload{localClientNum, clientNum, team, {origin[0], origin[1], origin[2]}, {}};
    memcpy(payload.axis, axis, sizeof(payload.axis));
    SND_QueuePayload(SND_COMMAND_SET_LISTENER, payload);
}

// Waits until an update has run the command, so the stop has been processed by the time the caller
// goes on. The other stop calls return at once.
void SND_StopSounds(int selector)
{
    const SndProfileScope profile("SND_StopSounds");
    if (!SND_Active())
        return;
    SND_QueuePayload(SND_COMMAND_STOP_SOUNDS, selector);
    SND_UpdateWait();
}

void SND_FadeIn()
{
    const SndProfileScope profile("SND_FadeIn");
    if (SND_Active())
        SND_QueueEmpty(SND_COMMAND_FADE_IN);
}

void SND_FadeOut()
{
    const SndProfileScope profile("SND_FadeOut");
    if (SND_Active())
        SND_QueueEmpty(SND_COMMAND_FADE_OUT);
}

void SND_SetEnvironmentEffects(int priority, const char *roomName, float dryLevel, float wetLevel, int fadeMs)
{
    const SndProfileScope profile("SND_SetEnvironmentEffects");
    if (!SND_Active())
        return;
    const uint32_t roomId = SND_HashName(roomName);
    const SndRadverb *radverb = SND_FindRadverbOrDefault(roomId);
    // The lookup may hand back the default entry, so a miss shows only as a default id for a name
    // that wasn't the default. It is just reported: the requested id is queued unchanged.
    if (!radverb || (radverb->id == g_snd.defaultId && roomId != g_snd.defaultId))
        Com_PrintError(CON_CHANNEL_SOUND, "SOUND: Missing radverb %s\n", roomName ? roomName : "");
    const SndEnvironmentCommand payload{priority, roomId, dryLevel, wetLevel, fadeMs};
    SND_QueuePayload(SND_COMMAND_SET_ENVIRONMENT_EFFECTS, payload);
}

void SND_DeactivateEnvironmentEffects(int priority, int fadeMs)
{
    const SndProfileScope profile("SND_DeactivateEnvironmentEffects");
    if (SND_Active())
        SND_QueuePayload(SND_COMMAND_DEACTIVATE_ENVIRONMENT_EFFECTS,
                         SndTwoWords{static_cast<uint32_t>(priority), static_cast<uint32_t>(fadeMs)});
}

// Shared by the four playback setters. The id isn't looked up here, so a finished playback's id is
// queued like any other.
static void SND_QueuePlaybackFloat(uint32_t type, int32_t playbackId, float value)
{
    if (!SND_Active())
        return;
    ASSERT(!std::isnan(value));
    SND_QueuePayload(type, SndWordFloat{playbackId, value});
}

void SND_SetPlaybackAttenuation(int32_t playbackId, float value)
{
    const SndProfileScope profile("SND_SetPlaybackAttenuation");
    SND_QueuePlaybackFloat(SND_COMMAND_SET_PLAYBACK_ATTENUATION, playbackId, value);
}

void SND_SetPlaybackAttenuationRate(int32_t playbackId, float value)
{
    const SndProfileScope profile("SND_SetPlaybackAttenuationRate");
    SND_QueuePlaybackFloat(SND_COMMAND_SET_PLAYBACK_ATTENUATION_RATE, playbackId, value);
}

void SND_SetPlaybackPitch(int32_t playbackId, float value)
{
    const SndProfileScope profile("SND_SetPlaybackPitch");
    SND_QueuePlaybackFloat(SND_COMMAND_SET_PLAYBACK_PITCH, playbackId, value);
}

void SND_SetPlaybackPitchRate(int32_t playbackId, float value)
{
    const SndProfileScope profile("SND_SetPlaybackPitchRate");
    SND_QueuePlaybackFloat(SND_COMMAND_SET_PLAYBACK_PITCH_RATE, playbackId, value);
}

void SND_StopPlayback(int32_t playbackId)
{
    const SndProfileScope profile("SND_StopPlayback");
    if (SND_Active())
        SND_QueuePayload(SND_COMMAND_STOP_PLAYBACK, playbackId);
}

void SND_SetStartPaused(int32_t playbackId, bool paused)
{
    const SndProfileScope profile("SND_SetStartPaused");
    if (SND_Active())
        SND_QueuePayload(SND_COMMAND_SET_START_PAUSED, SndTwoWords{static_cast<uint32_t>(playbackId), paused ? 1u : 0u});
}

// An empty name means "default"; an unknown one is reported and replaced by "default".
static uint32_t SND_DuckIdOrDefault(const char *name, bool known(uint32_t), const char *message)
{
    // Tested ahead of the hash so that leaving the name out isn't reported as an unknown duck.
    if (!name || !*name)
        return g_snd.defaultId;
    const uint32_t id = SND_HashName(name);
    if (known(id))
        return id;
    Com_PrintError(CON_CHANNEL_SOUND, message, name);
    SND_LogAliasName(name, id);
    return g_snd.defaultId;
}

void SND_SetDuck(int category, const char *duckName, float amount)
{
    const SndProfileScope profile("SND_SetDuck");
    if (!SND_Active())
        return;
    const uint32_t id = SND_DuckIdOrDefault(
        duckName, [](uint32_t duckId) { return SND_FindDuck(duckId) != nullptr; }, "SOUND: Could not find duck %s\n");
    const SndDuckCommand payload{category, id, amount};
    SND_QueuePayload(SND_COMMAND_SET_DUCK, payload);
}

void SND_SetSideChainDuck(const char *duckName)
{
    const SndProfileScope profile("SND_SetSideChainDuck");
    if (!SND_Active())
        return;
    const uint32_t id = SND_DuckIdOrDefault(
        duckName, [](uint32_t duckId) { return SND_FindVoiceDuck(duckId) != nullptr; },
        "SOUND: Could not find side chain duck %s\n");
    SND_QueuePayload(SND_COMMAND_SET_SIDE_CHAIN_DUCK, SndTwoWords{0, id});
}


static void SND_QueueLoopAt(uint32_t type, uint32_t aliasId, const float origin[3])
{
    if (!SND_Active())
        return;
    ASSERT(!SND_VectorHasNan(origin, 3));
    SND_QueuePayload(type, SndAliasPoint{aliasId, {origin[0], origin[1], origin[2]}});
}

static void SND_QueueLineAt(uint32_t type, uint32_t aliasId, const float origin0[3], const float origin1[3])
{
    if (!SND_Active())
        return;
    ASSERT(!SND_VectorHasNan(origin0, 3) && !SND_VectorHasNan(origin1, 3));
    SND_QueuePayload(type, SndAliasLine{aliasId, {origin0[0], origin0[1], origin0[2]}, {origin1[0], origin1[1], origin1[2]}});
}

void SND_PlayLoopAt(uint32_t aliasId, const float origin[3])
{
    const SndProfileScope profile("SND_PlayLoopAt");
    SND_QueueLoopAt(SND_COMMAND_PLAY_LOOP_AT, aliasId, origin);
}

void SND_StopLoopAt(uint32_t aliasId, const float origin[3])
{
    const SndProfileScope profile("SND_StopLoopAt");
    SND_QueueLoopAt(SND_COMMAND_STOP_LOOP_AT, aliasId, origin);
}

void SND_PlayLineAt(uint32_t aliasId, const float origin0[3], const float origin1[3])
{
    const SndProfileScope profile("SND_PlayLineAt");
    SND_QueueLineAt(SND_COMMAND_PLAY_LINE_AT, aliasId, origin0, origin1);
}

void SND_StopLineAt(uint32_t aliasId, const float origin0[3], const float origin1[3])
{
    const SndProfileScope profile("SND_StopLineAt");
    SND_QueueLineAt(SND_COMMAND_STOP_LINE_AT, aliasId, origin0, origin1);
}

// Type and value are checked on the calling thread, so a misspelt name is reported where it was
// passed and no command is queued.
void SND_SetContext(const char *typeName, const char *valueName)
{
    const SndProfileScope profile("SND_SetContext");
    if (!SND_Active())
        return;
    const uint32_t typeId = SND_HashName(typeName);
    const uint32_t valueId = SND_HashName(valueName);
    if (!SND_IsEnabled() || SND_FindContextTypeIndex(typeId) < 0) {
        Com_PrintError(CON_CHANNEL_SOUND, "SOUND: Unknown sound context %s\n", typeName ? typeName : "");
        return;
    }
    // A value id of 0 skips the check and is queued as it is.
    if (valueId && !SND_ContextHasValue(typeId, valueId)) {
        Com_PrintError(CON_CHANNEL_SOUND, "SOUND: Unknown sound context %s\n", valueName);
        return;
    }
    SND_QueuePayload(SND_COMMAND_SET_CONTEXT, SndTwoWords{typeId, valueId});
}

struct SndEntContext {
    uint32_t entHandle;
    uint32_t typeId;
    uint32_t valueId;
};

void SND_SetEntContext(uint32_t entHandle, const char *typeName, const char *valueName)
{
    const SndProfileScope profile("SND_SetEntContext");
    if (!SND_Active())
        return;
    const uint32_t typeId = SND_HashName(typeName);
    const uint32_t valueId = SND_HashName(valueName);
    if (!SND_IsEnabled() || SND_FindContextTypeIndex(typeId) < 0) {
        Com_PrintError(CON_CHANNEL_SOUND, "SOUND: Unknown sound context %s\n", typeName ? typeName : "");
        return;
    }
    if (valueId && !SND_ContextHasValue(typeId, valueId)) {
        Com_PrintError(CON_CHANNEL_SOUND, "SOUND: Unknown sound context value %s for type %s\n", valueName, typeName);
        return;
    }
    SND_QueuePayload(SND_COMMAND_SET_ENT_CONTEXT, SndEntContext{entHandle, typeId, valueId});
}

// The same checks for callers that already hold hashed ids; the messages can print only the ids,
// as there are no names to show.
void SND_SetEntContext(uint32_t entHandle, uint32_t typeId, uint32_t valueId)
{
    const SndProfileScope profile("SND_SetEntContext");
    if (!SND_Active())
        return;
    if (!SND_IsEnabled() || SND_FindContextTypeIndex(typeId) < 0) {
        Com_PrintError(CON_CHANNEL_SOUND, "SOUND: Unknown sound context %X\n", typeId);
        return;
    }
    if (valueId && !SND_ContextHasValue(typeId, valueId)) {
        Com_PrintError(CON_CHANNEL_SOUND, "SOUND: Unknown sound context value %X for type %X\n", valueId, typeId);
        return;
    }
    SND_QueuePayload(SND_COMMAND_SET_ENT_CONTEXT, SndEntContext{entHandle, typeId, valueId});
}

void SND_RestartDriver()
{
    const SndProfileScope profile("SND_RestartDriver");
    if (SND_Active())
        SND_QueueEmpty(SND_COMMAND_RESTART_DRIVER);
}

void SND_SetScriptTimescale(float timescale)
{
    const SndProfileScope profile("SND_SetScriptTimescale");
    if (SND_Active())
        SND_QueuePayload(SND_COMMAND_SET_SCRIPT_TIMESCALE, timescale);
}

void SND_SetMusicState(const char *stateName)
{
    const SndProfileScope profile("SND_SetMusicState");
    if (SND_Active())
        SND_QueuePayload(SND_COMMAND_SET_MUSIC_STATE, SND_HashName(stateName));
}

void SND_SetGlobalFutz(const char *futzName, int slot)
{
    const SndProfileScope profile("SND_SetGlobalFutz");
    if (!SND_Active())
        return;
    uint32_t id = SND_HashName(futzName);
    const SndFutz *futz = SND_FindFutz(id);
    // The entry found is compared with the id asked for, so a lookup that falls back to another
    // entry counts as a miss too. Here the id is replaced, unlike in SND_SetEnvironmentEffects.
    if (!futz || futz->id != id) {
        Com_PrintError(CON_CHANNEL_SOUND, "sound: nonexistant gfutz patch %s\n", futzName ? futzName : "");
        id = SND_HashName("no_gfutz");
    }
    SND_QueuePayload(SND_COMMAND_SET_GLOBAL_FUTZ, SndTwoWords{id, static_cast<uint32_t>(slot)});
}

void SND_SetFrontendMusic(const char *aliasName)
{
    const SndProfileScope profile("SND_SetFrontendMusic");
    if (SND_Active())
        SND_QueuePayload(SND_COMMAND_SET_FRONTEND_MUSIC, SND_HashName(aliasName));
}

void SND_SetLoopState(uint32_t entHandle, uint32_t aliasId, float attenuation, float attenuationRate, float pitch,
                      float pitchRate)
{
    const SndProfileScope profile("SND_SetLoopState");
    if (!SND_Active())
        return;
    const SndLoopStateCommand payload{entHandle, aliasId, attenuation, attenuationRate, pitch, pitchRate};
    SND_QueuePayload(SND_COMMAND_SET_LOOP_STATE, payload);
}

// Sends a whole set of loops in one command. A count of 0 or less sends nothing, so it can't be
// used to clear the loops.
void SND_PlayLoops(int count, const SndLoop *loops)
{
    const SndProfileScope profile("SND_PlayLoops");
    if (!SND_Active() || count <= 0)
        return;
    ASSERT(count <= SND_PLAY_LOOPS_MAX);
    // Loops beyond the payload's capacity are cut off from the end; without the clamp the copy
    // would run past the array.
    if (count > SND_PLAY_LOOPS_MAX)
        count = SND_PLAY_LOOPS_MAX;
    SndPlayLoopsCommand payload{};
    memcpy(payload.loops, loops, sizeof(SndLoop) * static_cast<size_t>(count));
    payload.count = count;
    SND_QueuePayload(SND_COMMAND_PLAY_LOOPS, payload);
}

void SND_BeginFrame(bool mature, bool paused, float timescale, int gameTime, uint32_t variantSeed, float voiceVolume,
                    float musicVolume, float sfxVolume, float masterVolume, float cinematicVolume, int presetIndex,
                    bool hearingImpaired)
{
    const SndProfileScope profile("SND_BeginFrame");
    if (!SND_Active())
        return;
    // Filled by position, and the order differs from the parameters: paused comes first here,
    // mature second. A change to the struct's field order has to be repeated here.
    SndGameStateCommand payload{paused ? 1u : 0u,  mature ? 1u : 0u, timescale,    gameTime,
                                variantSeed,       voiceVolume,      musicVolume,  sfxVolume,
                                masterVolume,      cinematicVolume,  presetIndex, hearingImpaired ? 1u : 0u};
    SND_QueuePayload(SND_COMMAND_SET_GAME_STATE, payload);
}

// Closes a game frame. Pumping first means that entity positions requested by the sound side are
// queued ahead of the looping sound update and are handled before it.
void SND_EndFrame()
{
    const SndProfileScope profile("SND_EndFrame");
    if (!SND_Active())
        return;
    SND_NotifyPump();
    SND_QueueEmpty(SND_COMMAND_UPDATE_LOOPING_SOUNDS);
}

// Blocks until the reset has been processed, so sounds started afterwards can't be caught by it.
void SND_GameReset()
{
    const SndProfileScope profile("SND_GameReset");
    if (!SND_Active())
        return;
    SND_QueueEmpty(SND_COMMAND_GAME_RESET);
    SND_UpdateWait();
}

// Pumps, stops the worker side and pumps again. The wait makes sure the SHUTDOWN command has run,
// after which SND_Active must be false. Commands queued behind it by other threads aren't waited
// for.
void SND_Shutdown()
{
    const SndProfileScope profile("SND_Shutdown");
    if (!SND_Active())
        return;
    SND_NotifyPump();
    SND_QueueEmpty(SND_COMMAND_SHUTDOWN);
    SND_UpdateWait();
    ASSERT(!SND_Active());
    // What the worker handed back on its way out.
    SND_NotifyPump();
}

void SND_AddBank(SndBankAsset *bank)
{
    const SndProfileScope profile("SND_AddBank");
    if (!SND_IsEnabled())
        return;
    // Counted before the bank is handed over, so a BANK_LOADED notify that arrives quickly can't
    // take the count below zero.
    g_snd.queues.pendingBankCount.fetch_add(1);
    SNDL_AddBank(bank);
}

// Tests SND_IsEnabled, not SND_Active, so assets can be queued before the system is active;
// SND_Frame pumps commands in that state too. With wait set, the command has been processed on
// return.
static void SND_QueuePointer(uint32_t type, const void *pointer, bool wait)
{
    if (!SND_IsEnabled())
        return;
    SND_QueuePayload(type, reinterpret_cast<uintptr_t>(pointer));
    if (wait)
        SND_UpdateWait();
}

void SND_AddPatch(SndPatch *patch)
{
    const SndProfileScope profile("SND_AddPatch");
    SND_QueuePointer(SND_COMMAND_ADD_PATCH, patch, false);
}

void SND_AddGlobals(SndDriverGlobals *globals)
{
    const SndProfileScope profile("SND_AddGlobals");
    SND_QueuePointer(SND_COMMAND_ADD_GLOBALS, globals, false);
}

// Waits, as the other two removals do, so that the worker has handled the command before the
// caller goes on and possibly releases the asset. The add calls don't wait, and their asset must
// stay alive.
void SND_RemoveBank(SndBankAsset *bank)
{
    const SndProfileScope profile("SND_RemoveBank");
    SND_QueuePointer(SND_COMMAND_REMOVE_BANK, bank, true);
}

void SND_RemovePatch(SndPatch *patch)
{
    const SndProfileScope profile("SND_RemovePatch");
    SND_QueuePointer(SND_COMMAND_REMOVE_PATCH, patch, true);
}

void SND_RemoveGlobals(SndDriverGlobals *globals)
{
    const SndProfileScope profile("SND_RemoveGlobals");
    SND_QueuePointer(SND_COMMAND_REMOVE_GLOBALS, globals, true);
}

enum : int {
    SND_BANK_WAIT_SLEEP_MS = 30,
};

// Blocks the caller until the bank update reports that it is done. Each round sleeps and then
// forces a full update, since the flag can only change when updates keep running. The loop also
// ends if sound becomes inactive.
void SND_WaitForZoneBankLoads()
{
    g_sb.bankAdded = 0;
    while (SND_Active() && !g_snd.bankUpdateDone) {
        Sys_Sleep(SND_BANK_WAIT_SLEEP_MS);
        g_sb.bankAdded = 0;
        SND_UpdateWait();
    }
}

// ---------------------------------------------------------------------------------------------
// Whizby
// ---------------------------------------------------------------------------------------------

static float SND_Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Intersects the segment from start to end with a sphere around the listener and returns the
// points where it enters and leaves. Note that end is the first parameter. A segment that starts
// inside gets its own start as entry. With the listener at 0, start at -100, end at 100 on one
// axis and radius 50, t is 0.25 and 0.75, so entry is -50 and exit 50.
bool SND_WhizbyPath(const float end[3], const float start[3], const float listener[3], float radius, float entry[3],
                    float exit[3])
{
    const float ab[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    const float ac[3] = {start[0] - listener[0], start[1] - listener[1], start[2] - listener[2]};
    // a, b and c are the coefficients of a*t*t + b*t + c = 0, where t runs from 0 at start to 1 at
    // end and the roots are the points at exactly radius from the listener.
    const float a = SND_Dot(ab, ab);
    const float b = 2.0f * SND_Dot(ac, ab);
    const float c = SND_Dot(listener, listener) + SND_Dot(start, start) - 2.0f * SND_Dot(listener, start) -
                    radius * radius;
    const float d = b * b - 4.0f * a * c;
    // Rejects a line that misses or just touches the sphere and a segment of zero length, which
    // would divide by zero. Written as negated comparisons so that NaN is rejected as well.
    if (!(d > 0.0f) || !(a > 0.0f))
        return false;
    const float root = std::sqrt(d);
    const float t1 = (-b - root) / (2.0f * a);
    const float t2 = (-b + root) / (2.0f * a);
    // Clamping to 0..1 limits the infinite line to the segment. If the sphere lies wholly before
    // start or beyond end, both values land on the same limit and the test below reports no path.
    float tOut = t2 <= 0.0f ? 0.0f : std::fmin(t2, 1.0f);
    float tIn = t1 <= 0.0f ? 0.0f : std::fmin(t1, 1.0f);
    if (tIn == tOut)
        return false;
    if (tIn > tOut) {
        const float swap = tIn;
        tIn = tOut;
        tOut = swap;
    }
    for (int i = 0; i < 3; ++i) {
        entry[i] = start[i] + tIn * ab[i];
        exit[i] = start[i] + tOut * ab[i];
    }
    return true;
}

constexpr float SND_WHIZBY_DEFAULT_RADIUS = 250.0f;
constexpr float SND_WHIZBY_RADIUS_INSET = 10.0f;

// Plays a passing sound at the point where the shot enters the listener's sphere, and nothing if
// it doesn't come near enough. An optional second alias is played at the same point.
void SND_Whizby(uint32_t entHandle, const float start[3], const float direction[3], const float end[3],
                const float listenerOrigin[3], const char *aliasName, bool, const char *secondAliasName)
{
    const SndProfileScope profile("SND_Whizby");
    if (!SND_Active())
        return;
    const char *name = aliasName && *aliasName ? aliasName : "prj_whizby";
    const SndAlias *alias = SND_PickVariantByName(name, entHandle);
    // The radius follows the alias: a distMaxDry of 130 gives 2 * 130 - 10 = 250, which is also
    // the radius used when the alias isn't found.
    const float radius = alias ? 2.0f * static_cast<float>(alias->distMaxDry) - SND_WHIZBY_RADIUS_INSET
                               : SND_WHIZBY_DEFAULT_RADIUS;
    float entry[3];
    float exit[3];
    if (!SND_WhizbyPath(end, start, listenerOrigin, radius, entry, exit))
        return;
    SND_Play(name, 0, 1.0f, entHandle, entry, direction, false);
    const uint32_t secondId = secondAliasName ? SND_GetAliasId(secondAliasName) : 0;
    if (secondId)
        SND_PlayInternal(entry, secondId, 0, 1.0f, entHandle, direction, false, nullptr, false, false, 1.0f, 0.25f,
                         1.0f, 0.1f);
}

// ---------------------------------------------------------------------------------------------
// The worker job and its pacing
// ---------------------------------------------------------------------------------------------


static jqModule updatesound_workerModule = {"updatesound_worker", 0, updatesound_workerCallback, 0, {}};
// The data size must match the uint32_t that SND_SubmitUpdate passes.
WorkerCmdType updatesound_workerCmd = {&updatesound_workerModule, sizeof(uint32_t), {0}, 0, nullptr, nullptr};

// The caller must already hold snd_update_fence; the job releases it when it ends. The time is
// stamped at submission, so the pacing measures from one submission to the next, not from the end
// of a frame.
static void SND_SubmitUpdate()
{
    s_lastUpdateTime.store(Sys_Milliseconds());
    const uint32_t zero = 0;
    Com_AddWorkerCmd(&updatesound_workerCmd, &zero, nullptr);
}

// Starts an update if none is pending and more than intervalMs has passed, and never waits. The
// fence is taken before the time is read, so two threads can't both find the update due and submit
// it twice.
void SND_PossiblyUpdate(int intervalMs)
{
    if (!SND_IsEnabled())
        return;
    SND_CheckGlobals();
    uintptr_t expected = 0;
    if (!snd_update_fence.compare_exchange_strong(expected, 1))
        return;
    if (Sys_Milliseconds() - s_lastUpdateTime.load() > intervalMs)
        SND_SubmitUpdate();
    else
        snd_update_fence.store(0, std::memory_order_release);
}

// The comparison is strict, so with 15 an update goes out after 16 ms at the earliest.
void SND_UpdateIfDue()
{
    SND_PossiblyUpdate(15);
}

// Returns after an update that was submitted during this call, so commands the caller queued
// before it have been pumped. An update already under way isn't enough, as it may have passed the
// ring. Must not be called from inside SND_Frame: the fence it waits for is released only when
// that frame ends.
void SND_UpdateWait()
{
    SND_CheckGlobals();
    {
        const SndProfileScope profile("wait & assist updatesound_worker");
        uintptr_t expected = 0;
        while (!snd_update_fence.compare_exchange_strong(expected, 1)) {
            // A failed exchange writes the fence's current value into expected. Without the reset
            // the next try would compare against 1, succeed, and let a second update in beside the
            // running one.
            expected = 0;
            SND_CheckGlobals();
            Com_FinishWorkerCmdsOfType(&updatesound_workerCmd);
        }
        SND_SubmitUpdate();
        Com_FinishWorkerCmdsOfType(&updatesound_workerCmd);
    }
    // The occlusion traces the update queued have answered as well.
    SND_WaitOcclusion();
}

// One sound frame, run only by the job that holds the fence. Commands are pumped even while sound
// is inactive, and the active test follows the pump because a command may have changed the answer,
// as SHUTDOWN does.
void SND_Frame()
{
    SND_DevHostBeginFrame();
    const int64_t start = Sys_GetPerformanceCounter();
    SND_CommandPump();
    if (!SND_Active())
        return;
    SNDL_Update();
    g_snd.timingUsec[SND_TIMING_FRAME] = SND_UsecSince(start);
    SND_DevHostFrame();
}

// The body of the job; whoever submitted it has taken the fence already.
int updatesound_workerCallback_Implementation()
{
    ASSERT(snd_update_fence.load() != 0);
    const int entries = snd_update_entry_count.fetch_add(1) + 1;
    ASSERT(entries == 1);
    // An error raised inside the frame still releases the job for the next one.
    struct Release {
        ~Release()
        {
            // The count drops before the fence opens. The other way round, the next job could
            // enter first and find a count of 2.
            snd_update_entry_count.fetch_sub(1);
            snd_update_fence.store(0, std::memory_order_release);
        }
    } release;
    // A worker thread has no recovery point: the error is printed and the frame ends there. A
    // thread that assists unwinds to its own.
    if (Sys_IsMainThread())
        SND_Frame();
    else
        Com_RunWithRecovery([] { SND_Frame(); });
    return 0;
}

// The implementation returns 0 in all cases, so the batch is reported done and isn't requeued,
// even after an error cut the frame short.
int updatesound_workerCallback(jqBatch *batch)
{
    void *data = Com_WorkerCmdBegin(batch, "updatesound_worker");
    const int result = updatesound_workerCallback_Implementation();
    Com_WorkerCmdEnd(batch, data, result == 0);
    return result == 0 ? JQ_BATCH_DONE : JQ_BATCH_REQUEUE;
}
