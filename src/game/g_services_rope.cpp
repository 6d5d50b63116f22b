#include "game/g_services_rope.h"

int G_RopeIndexForName(unsigned int)
{
    // The level's entities name no ropes yet.
    return -1;
}
