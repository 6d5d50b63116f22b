#include "demo/demo_services_server.h"

void Demo_StartRecording()
{
}

bool Demo_IsRecording()
{
    return false;
}

void Demo_RecordGameState(const msg_t *msg, int sequence)
{
}

void Demo_ResetClient(int clientNum)
{
}
