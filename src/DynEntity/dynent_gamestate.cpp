#include <bit>
#include <cmath>

#include "DynEntity/dynent.h"
#include "physics/phys_objects.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_print.h"
#include "qcommon/msg.h"

enum : int {
    DYNENT_GAMESTATE_END = 0xFFFF,
};

// A pose more than this far from the map placement on some axis has moved.
constexpr float DYNENT_MOVED_EPSILON = 0.01f;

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

static void DynEnt_WriteMoved(msg_t *msg, int id, int drawType)
{
    const DynEntityPose *pose = &cm.dynEntPoseList[drawType][id];
    const DynEntityClient *client = &cm.dynEntClientList[drawType][id];
    MSG_WriteShort(msg, DynEnt_GetAbsIdFromIdAndDrawType(id, drawType));
    for (float v : pose->origin)
        DynEnt_WriteFloat(msg, v);
    for (float q : pose->quat)
        MSG_WriteByte(msg, (128 - static_cast<int>(q * -128.0f)) & 0xFF);
    if (!client->physObjId) {
        MSG_WriteBit0(msg);
        return;
    }
    MSG_WriteBit1(msg);
    vec3_t velocity;
    vec3_t angular;
    Phys_ObjGetVelocity(static_cast<physObjId>(client->physObjId), velocity, angular);
    for (float v : velocity)
        DynEnt_WriteFloat(msg, v);
    for (float v : angular)
        DynEnt_WriteFloat(msg, v);
}

void DynEnt_WriteGameState(msg_t *msg)
{
    const int before = msg->cursize;
    const int counts[DYNENT_DRAW_COUNT] = {cm.dynEntPlacedModelCount, cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH]};
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType) {
        for (int id = 0; id < counts[drawType]; ++id) {
            if (DynEnt_HasMoved(&cm.dynEntDefList[drawType][id], &cm.dynEntClientList[drawType][id],
                                &cm.dynEntPoseList[drawType][id]))
                DynEnt_WriteMoved(msg, id, drawType);
        }
    }
    MSG_WriteShort(msg, DYNENT_GAMESTATE_END);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "--\nDynEnt_WriteGameState wrote %i bytes\n--\n", msg->cursize - before);
}
