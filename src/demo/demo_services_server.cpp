#include "demo/demo_services_server.h"

void Demo_StartRecording()
{
}

void Demo_SetClientSessionState(int, int)
{
}

void Demo_PostStreamStatsForRound(int)
{
}

void Demo_SetIntermissionView(const float *, const float *)
{
}

void Demo_RecordGameState(const msg_t *msg, int sequence)
{
}

void Demo_ResetClient(int clientNum)
{
}

void Demo_AddServerCommandBytes(int clientNum, int bytes)
{
}

bool Demo_IsSnapshotDue()
{
    return false;
}

void Demo_WriteSnapshot()
{
}

void Demo_SetServerUpload(int bytesSent, int budget)
{
}

void Demo_AddDefaultBookmark(int type, int time, int clientNum, int otherClientNum, int entityType, int value0,
                             int value1)
{
}
