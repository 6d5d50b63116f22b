#include "glass/glass_services_config.h"

void GlassCl_Shutdown()
{
    // The dedicated server never sets up client glass memory.
}
