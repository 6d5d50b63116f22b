#include "sound/snd_services_play.h"

void SND_PlayAliasAt(int, const char *, const float *)
{
}
