/*
 * Writes the dynamic entities that have left their map placement into a message and restores them
 * on the client. The writer adds one entry for each moved model or brush and closes the block with
 * an end marker; the parser reads up to that marker and applies the entries to the clip map's
 * client lists. No entry carries a length, so both sides must agree bit for bit on the layout.
 */
#include <bit>
#include <cmath>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_client.h"
#include "universal/com_vector.h"
#include "physics/phys_objects.h"
#include "physics/phys_world.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_print.h"
#include "qcommon/msg.h"

// Written in the place of an entity id, so no absolute id may equal it. Read back as a signed
// short it is -1, which is why the parser tests for both forms.
enum : int {
    DYNENT_GAMESTATE_END = 0xFFFF,
};

// A pose more than this far from the map placement on some axis has moved.
constexpr float DYNENT_MOVED_EPSILON = 0.01f;

// Compares the origin axis by axis and leaves rotation out: a shift of 0.02 on z alone counts, a
// turn in place does not. Entities without the solid flag are not sent.
static bool DynEnt_HasMoved(const DynEntityDef *def, const DynEntityClient *client, const DynEntityPose *pose)
{
    if (!(client->flags & DYNENT_CL_SOLID))
        return false;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(pose->origin[i] - def->origin[i]) > DYNENT_MOVED_EPSILON)
            return true;
    }
    return false;
}

static void DynEnt_WriteFloat(msg_t *msg, float value)
{
    MSG_WriteBits(msg, std::bit_cast<int>(value), 32);
}

// Entry layout: the id as a short, three floats of origin, four quaternion bytes, one bit, and six
// more floats if that bit is set. DynEnt_ReadEntry must follow any change here.
static void DynEnt_WriteMoved(msg_t *msg, int id, int drawType)
{
    const DynEntityPose *pose = &cm.dynEntPoseList[drawType][id];
    const DynEntityClient *client = &cm.dynEntClientList[drawType][id];
    MSG_WriteShort(msg, DynEnt_GetAbsIdFromIdAndDrawType(id, drawType));
    for (float v : pose->origin)
        DynEnt_WriteFloat(msg, v);
    // Packed in steps of 1/128: 0.5 becomes 192 and reads back as 0.5. Exactly 1.0 gives 256,
    // wraps to 0 and reads back as -1.0; the other components are then 0, so the negated
    // quaternion is the same rotation.
    for (float q : pose->quat)
        MSG_WriteByte(msg, (128 - static_cast<int>(q * -128.0f)) & 0xFF);
    if (!client->physObjId) {
        MSG_WriteBit0(msg);
        return;
    }
    MSG_WriteBit1(msg);
    vec3_t velocity;
    vec3_t angular;
    // The physics step may run on another thread.
    Phys_Lock();
    Phys_ObjGetVelocity(static_cast<physObjId>(client->physObjId), velocity, angular);
    Phys_Unlock();
    for (float v : velocity)
        DynEnt_WriteFloat(msg, v);
    for (float v : angular)
        DynEnt_WriteFloat(msg, v);
}

void DynEnt_WriteDemoStates(msg_t *msg)
{
    // Models use the placed count because the client count also takes in the extra slots.
    const int counts[DYNENT_DRAW_COUNT] = {cm.dynEntPlacedModelCount, cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH]};
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType) {
        for (int id = 0; id < counts[drawType]; ++id) {
            if (DynEnt_HasMoved(&cm.dynEntDefList[drawType][id], &cm.dynEntClientList[drawType][id],
                                &cm.dynEntPoseList[drawType][id]))
                DynEnt_WriteMoved(msg, id, drawType);
        }
    }
    MSG_WriteShort(msg, DYNENT_GAMESTATE_END);
}

void DynEnt_WriteGameState(msg_t *msg)
{
    const int before = msg->cursize;
    DynEnt_WriteDemoStates(msg);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "--\nDynEnt_WriteGameState wrote %i bytes\n--\n", msg->cursize - before);
}

namespace {

struct DynEntStateEntry {
    int absId;
    vec3_t origin;
    vec4_t quat;
    bool hasVelocity;
    vec3_t velocity;
    vec3_t angularVelocity;
};

float DynEnt_ReadFloat(msg_t *msg)
{
    return std::bit_cast<float>(MSG_ReadBits(msg, 32));
}

void DynEnt_ReadVec3(msg_t *msg, vec3_t out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = DynEnt_ReadFloat(msg);
}

bool DynEnt_Finite(const float *v, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(v[i]))
            return false;
    }
    return true;
}

// The entry names a placed model or a brush dynent of this map.
bool DynEnt_NamesEntity(int absId)
{
    if (absId < 0)
        return false;
    if (absId < cm.dynEntPlacedModelCount)
        return true;
    const int brushBase = DynEnt_GetAbsIdFromIdAndDrawType(0, DYNENT_DRAW_BRUSH);
    return absId >= brushBase && absId < brushBase + cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH];
}

// One entry; false when the message ran out.
bool DynEnt_ReadEntry(msg_t *msg, DynEntStateEntry *entry)
{
    DynEnt_ReadVec3(msg, entry->origin);
    for (float &q : entry->quat)
        q = static_cast<float>(MSG_ReadByte(msg) - 128) / 128.0f;
    // The byte steps leave the quaternion slightly off unit length. Four bytes of 128 give length
    // 0, and the division is skipped.
    const float length = Vec4Length(entry->quat);
    if (length != 0.0f) {
        for (float &q : entry->quat)
            q /= length;
    }
    entry->hasVelocity = MSG_ReadBit(msg) != 0;
    if (entry->hasVelocity) {
        DynEnt_ReadVec3(msg, entry->velocity);
        DynEnt_ReadVec3(msg, entry->angularVelocity);
    }
    return !msg->overflowed;
}

void DynEnt_ApplyEntry(const DynEntStateEntry &entry)
{
    const DynEntityDef *def = DynEnt_GetEntityDefFromAbsId(entry.absId);
    DynEntityClient *client = DynEnt_GetClientEntityFromAbsId(entry.absId);
    DynEntityPose *pose = DynEnt_GetClientPoseFromAbsId(entry.absId);
    Vec3Copy(entry.origin, pose->origin);
    Vec4Copy(entry.quat, pose->quat);
    if (!entry.hasVelocity)
        return;
    // A velocity needs a body. One is created here if the type uses physics and has a preset, from
    // the pose stored just above; if that fails, the entry still leaves its pose behind.
    if (!client->physObjId && (!DynEnt_GetEntityProps(def->type)->usePhysics || !def->physPreset ||
                               !DynEntCl_CreatePhysObj(def, client, pose)))
        return;
    const physObjId body = static_cast<physObjId>(client->physObjId);
    Phys_ObjSetVelocity(body, entry.velocity);
    Phys_ObjSetAngularVelocityFromAngles(body, entry.angularVelocity);
}

} // namespace

void DynEntCl_ParseGameState(msg_t *msg, int localClientNum)
{
    // The entity lists are shared by the local clients, so one of them applies the entries; the
    // others still read them to move the message past the block.
    const bool primary = localClientNum == DynEntCl_PrimaryLocalClient();
    for (;;) {
        const int absId = MSG_ReadShort(msg);
        if (absId == -1 || (absId & 0xFFFF) == DYNENT_GAMESTATE_END || msg->overflowed)
            return;
        DynEntStateEntry entry = {};
        entry.absId = absId & 0xFFFF;
        if (!DynEnt_ReadEntry(msg, &entry))
            return;
        // The block comes from the server: an entry naming no dynent of this map, or with a value
        // that is not finite, is passed over.
        if (!DynEnt_NamesEntity(entry.absId) || !DynEnt_Finite(entry.origin, 3) ||
            (entry.hasVelocity && (!DynEnt_Finite(entry.velocity, 3) || !DynEnt_Finite(entry.angularVelocity, 3))))
            continue;
        if (primary)
            DynEnt_ApplyEntry(entry);
    }
}
