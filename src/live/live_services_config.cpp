/*
 * Clearing talkers and resetting or freeing the file share change nothing here.
 */
#include "live/live_services_config.h"

void Voice_ClearRemoteTalkers(int voiceRecord)
{
}

void Live_ResetFileShare()
{
}

void Live_FreeFileShareMemory()
{
}
