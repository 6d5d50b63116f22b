/*
 * Keeps a table of which physical gamepad axis drives each virtual axis and writes it out as
 * console commands. The bind and unbind calls change the table and raise the archive flag, and the
 * writer reads it back through the bounds-checked getter.
 */
#include "additions/cl_axis_bindings.h"

#include "client/cl_gamepad.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"

// Indexed by client, then by virtual axis, so a virtual axis has one source while a physical axis
// may feed several.
static GpadAxisBinding s_axisBindings[GPAD_AXIS_LOCAL_CLIENTS][GPAD_VIRTAXIS_COUNT] = {
    {{GPAD_PHYSAXIS_NONE, GPAD_MAP_SQUARED},
     {GPAD_PHYSAXIS_NONE, GPAD_MAP_SQUARED},
     {GPAD_PHYSAXIS_NONE, GPAD_MAP_SQUARED},
     {GPAD_PHYSAXIS_NONE, GPAD_MAP_SQUARED},
     {GPAD_PHYSAXIS_NONE, GPAD_MAP_SQUARED},
     {GPAD_PHYSAXIS_NONE, GPAD_MAP_SQUARED}},
};

// A changed binding is saved with the archived settings.
static void CL_MarkAxisBindingsModified()
{
    dvar_modifiedFlags |= DVAR_ARCHIVE;
}

static bool CL_IsAxisClient(int localClientNum)
{
    return localClientNum >= 0 && localClientNum < GPAD_AXIS_LOCAL_CLIENTS;
}

void CL_UnbindAllAxes(int localClientNum)
{
    if (!CL_IsAxisClient(localClientNum))
        return;
    for (GpadAxisBinding &binding : s_axisBindings[localClientNum])
        binding.physicalAxis = GPAD_PHYSAXIS_NONE;
    CL_MarkAxisBindingsModified();
}

// Unlike CL_UnbindAllAxes this also resets the map types, and it leaves the archive flag alone.
void CL_ResetAxisBindings(int localClientNum)
{
    if (!CL_IsAxisClient(localClientNum))
        return;
    for (GpadAxisBinding &binding : s_axisBindings[localClientNum])
        binding = {GPAD_PHYSAXIS_NONE, GPAD_MAP_SQUARED};
}

bool CL_BindAxis(int localClientNum, int physicalAxis, int virtualAxis, int mapType)
{
    // All four numbers are checked before the store, so a refused call changes nothing and the
    // writer can index the name tables with what is stored.
    if (!CL_IsAxisClient(localClientNum) || physicalAxis < 0 || physicalAxis >= GPAD_PHYSAXIS_COUNT ||
        virtualAxis < 0 || virtualAxis >= GPAD_VIRTAXIS_COUNT || mapType < 0 || mapType >= GPAD_MAP_COUNT)
        return false;
    s_axisBindings[localClientNum][virtualAxis] = {physicalAxis, mapType};
    CL_MarkAxisBindingsModified();
    return true;
}

GpadAxisBinding CL_GetAxisBinding(int localClientNum, int virtualAxis)
{
    // Out-of-range numbers read as an unbound axis.
    if (!CL_IsAxisClient(localClientNum) || virtualAxis < 0 || virtualAxis >= GPAD_VIRTAXIS_COUNT)
        return {GPAD_PHYSAXIS_NONE, GPAD_MAP_SQUARED};
    return s_axisBindings[localClientNum][virtualAxis];
}

void CL_WriteAxisBindings(int localClientNum, fileHandle_t file)
{
    // Written first so that replaying the lines also clears bindings which have no line of their
    // own.
    FS_Printf(file, "unbindallaxis\n");
    for (int virtualAxis = 0; virtualAxis < GPAD_VIRTAXIS_COUNT; ++virtualAxis) {
        const GpadAxisBinding binding = CL_GetAxisBinding(localClientNum, virtualAxis);
        if (binding.physicalAxis == GPAD_PHYSAXIS_NONE)
            continue;
        // CL_BindAxis keeps every stored number in range.
        ASSERT_MSG(binding.physicalAxis >= 0 && binding.physicalAxis < GPAD_PHYSAXIS_COUNT, "(axis) = %i",
                   binding.physicalAxis);
        ASSERT_MSG(binding.mapType >= 0 && binding.mapType < GPAD_MAP_COUNT, "(mapType) = %i", binding.mapType);
        FS_Printf(file, "bindaxis %s %s %s\n", g_gpadPhysicalAxisNames[binding.physicalAxis],
                  g_gpadVirtualAxisNames[virtualAxis], g_gpadMapTypeNames[binding.mapType]);
    }
}
