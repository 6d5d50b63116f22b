#include "cgame/cg_services_sound.h"

// The length of a sound the scripts asked for goes to the script notifies, not built yet.
void CG_SendSoundLength(int, int)
{
}

const char *CG_SoundTelemetryText()
{
    return "";
}
