/*
 * The message gets no bytes, so its write position stays put.
 */
#include "glass/glass_services_server.h"

void Glass_WriteGameState(msg_t *msg)
{
}
