/*
 * Accepts a beam and discards it without reading the record.
 */
#include "EffectsCore/fx_services_beam.h"

void FX_Beam_Add(const FxBeam *)
{
}
