#include "glass/glass_services_stream.h"

void GlassCl_Init()
{
    // The dedicated server draws no glass; there is no client glass memory to set up.
}
