#include "server/sv_services_world.h"

svEntity_t sv_svEntities[MAX_GENTITIES];
SvGameEntityLinkFields sv_gameEntityLinkFields[MAX_GENTITIES];
