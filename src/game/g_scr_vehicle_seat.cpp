/*
 * Turns script integers into bounded seat and gunner indices, with -1 meaning that a script error
 * has already been raised, so a caller only has to test for a negative value and return.
 */
#include "game/g_scr_vehicle_seat.h"

#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "universal/q_shared.h"
#include "vehicle/vehicle_record.h"

int VEH_ScrGetSeatParam(unsigned int paramIndex, const char *error)
{
    const int seat = Scr_GetInt(SCRIPTINSTANCE_SERVER, paramIndex);
    if (seat >= 0 && seat < VEH_MAX_SEATS)
        return seat;
    Scr_ParamError(SCRIPTINSTANCE_SERVER, paramIndex,
                   error ? error : va("Invalid vehicle seat %i (seats are 0 to %i)\n", seat, VEH_MAX_SEATS - 1));
    return -1;
}

int VEH_ScrGetGunnerParam(unsigned int paramIndex, int count, bool optional, const char *method)
{
    // Parameter indices start at zero: with one argument given, index 1 is absent and gunner 0 is
    // chosen without reading it.
    if (optional && Scr_GetNumParam(SCRIPTINSTANCE_SERVER) <= paramIndex)
        return 0;
    const int index = Scr_GetInt(SCRIPTINSTANCE_SERVER, paramIndex);
    if (index >= 0 && index < count)
        return index;
    Scr_ParamErrorf(SCRIPTINSTANCE_SERVER, paramIndex, "Invalid gunner index set in %s", method);
    return -1;
}
