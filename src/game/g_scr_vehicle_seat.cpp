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
