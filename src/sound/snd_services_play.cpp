/*
 * Takes both kinds of play request and drops them unheard.
 */
#include "sound/snd_services_play.h"

void SND_PlayAliasAt(int, const char *, const float *)
{
}

void SND_PlayAliasIdAt(int, unsigned int, const float *)
{
}
