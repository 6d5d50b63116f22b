#include "game/g_services_gamerprofile.h"

#include <cstring>

#include "ddl/livestats_storage.h"

void GamerProfile_GetCACRoot(cacRoot *root, int controller)
{
    (void)controller;
    std::memset(root, 0, sizeof(*root));
}
