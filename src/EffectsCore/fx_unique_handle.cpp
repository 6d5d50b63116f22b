/*
 * Hands out 32-bit handles that outlive the effects they name, so that a stale one resolves to
 * null and not to whatever now uses the slot. A handle is allocated, bound to an effect and freed,
 * and lookups compare it with both the node and the effect. Allocation and freeing change the free
 * list, a chain of node indices, under CRITSECT_FX_UNIQUE_HANDLES; binding and lookup take no
 * lock.
 */
#include <cstring>

#include "EffectsCore/fx_system.h"
#include "gfx_d3d/r_warn.h"
#include "universal/assertive.h"
#include "win32/win_critsect.h"

void FX_InitUniqueHandles(FxUniqueHandleDb *db)
{
    db->usedCount = 0;
    db->firstFreeNode = 0;
    for (int i = FX_UNIQUE_HANDLE_LIMIT - 1; i >= 0; --i) {
        FxUniqueHandleNode &node = db->nodes[i];
        node.nextNode = i + 1 < FX_UNIQUE_HANDLE_LIMIT ? i + 1 : FxUniqueHandleDb::INVALID_NODE;
        node.effect = FX_HANDLE_NONE;
        // The old sequence is carried on through a new set-up, so a handle from before it stops
        // matching its node. Storing index + 1 in the high half keeps 0 free to mean no handle.
        const uint32_t sequence = (node.handle + 1) & 0xFFFF;
        node.handle = (static_cast<uint32_t>(i + 1) << 16) | sequence;
    }
}

static uint32_t FX_NextSequence(uint32_t handle)
{
    // The low half counts up and wraps without touching the node number: 0x0003FFFF becomes
    // 0x00030000.
    return (handle & 0xFFFF0000u) | ((handle + 1) & 0xFFFF);
}

FxUniqueHandle FX_AllocUniqueHandle(FxSystem *system)
{
    FxUniqueHandleDb *db = system->uniqueHandleDb;
    ASSERT(db);
    Sys_EnterCriticalSection(CRITSECT_FX_UNIQUE_HANDLES);
    const int32_t index = db->firstFreeNode;
    if (index == FxUniqueHandleDb::INVALID_NODE) {
        Sys_LeaveCriticalSection(CRITSECT_FX_UNIQUE_HANDLES);
        R_WarnOncePerFrame(R_WARN_MAX_FX_UNIQUE_HANDLES, FX_UNIQUE_HANDLE_LIMIT);
        return 0;
    }
    FxUniqueHandleNode &node = db->nodes[index];
    ASSERT(node.effect == FX_HANDLE_NONE);
    db->firstFreeNode = node.nextNode;
    node.effect = FX_HANDLE_NONE;
    node.nextNode = FxUniqueHandleDb::INVALID_NODE;
    node.handle = FX_NextSequence(node.handle);
    ASSERT((node.handle >> 16) == static_cast<uint32_t>(index + 1));
    const FxUniqueHandle handle = node.handle;
    Sys_LeaveCriticalSection(CRITSECT_FX_UNIQUE_HANDLES);
    db->usedCount.fetch_add(1);
    return handle;
}

static FxUniqueHandleNode *FX_UniqueHandleNode(FxUniqueHandleDb *db, FxUniqueHandle handle)
{
    const uint32_t slot = handle >> 16;
    if (!db || slot == 0 || slot > FX_UNIQUE_HANDLE_LIMIT)
        return nullptr;
    return &db->nodes[slot - 1];
}

void FX_BindUniqueHandle(FxUniqueHandle handle, FxSystem *system, FxEffect *effect)
{
    FxUniqueHandleNode *node = FX_UniqueHandleNode(system->uniqueHandleDb, handle);
    ASSERT(node);
    ASSERT(node->handle == handle && node->effect == FX_HANDLE_NONE);
    ASSERT(node->nextNode == FxUniqueHandleDb::INVALID_NODE);
    // Both directions are written because FX_EffectFromUniqueHandle accepts a handle just when
    // node and effect agree on it.
    node->effect = FX_EffectToHandle(system, effect);
    effect->uniqueHandle = handle;
}

void FX_FreeUniqueHandle(FxSystem *system, FxUniqueHandle handle)
{
    FxUniqueHandleDb *db = system->uniqueHandleDb;
    FxUniqueHandleNode *node = FX_UniqueHandleNode(db, handle);
    ASSERT(node);
    ASSERT(node->nextNode == FxUniqueHandleDb::INVALID_NODE);
    node->effect = FX_HANDLE_NONE;
    // Advancing the sequence retires the handle just freed. The node is linked into the free list
    // last, already cleared.
    node->handle = FX_NextSequence(node->handle);
    Sys_EnterCriticalSection(CRITSECT_FX_UNIQUE_HANDLES);
    node->nextNode = db->firstFreeNode;
    db->firstFreeNode = static_cast<int32_t>(node - db->nodes);
    Sys_LeaveCriticalSection(CRITSECT_FX_UNIQUE_HANDLES);
    db->usedCount.fetch_sub(1);
}

void FX_FreeEffectUniqueHandle(FxSystem *system, FxEffect *effect)
{
    const FxUniqueHandle handle = effect->uniqueHandle;
    if (!handle)
        return;
    // Cleared first, so a second call returns at the zero test and cannot push the node twice.
    effect->uniqueHandle = 0;
    FX_FreeUniqueHandle(system, handle);
}

FxEffect *FX_EffectFromUniqueHandle(FxSystem *system, FxUniqueHandle handle)
{
    if (!handle)
        return nullptr;
    const FxUniqueHandleNode *node = FX_UniqueHandleNode(system->uniqueHandleDb, handle);
    if (!node || node->handle != handle || node->effect == FX_HANDLE_NONE)
        return nullptr;
    FxEffect *effect = FX_EffectFromHandle(system, node->effect);
    if (effect->uniqueHandle != handle)
        return nullptr;
    ASSERT(node->nextNode == FxUniqueHandleDb::INVALID_NODE);
    return effect;
}

FxEffect *FX_GetClientEffectByUniqueHandle(int localClientNum, FxUniqueHandle handle)
{
    return FX_EffectFromUniqueHandle(FX_GetSystem(localClientNum), handle);
}
