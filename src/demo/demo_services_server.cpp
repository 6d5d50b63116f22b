#include "demo/demo_services_server.h"

void Demo_PostStreamStatsForRound(int)
{
}

void Demo_SetIntermissionView(const float *, const float *)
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
