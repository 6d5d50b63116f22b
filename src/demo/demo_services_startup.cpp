#include "demo/demo_services_startup.h"

void Demo_ResetRecorder()
{
    // Nothing is recorded or played here, so there is no recorder state to reset.
}

void Demo_ResetState()
{
}
