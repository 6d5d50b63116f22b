/*
 * Answers no to both bad-place queries; the frame and draw steps do nothing.
 */
#include "game/badplace_services_query.h"

bool BadPlace_SegmentCrossesCylinder(const vec3_t, const vec3_t, int)
{
    return false;
}

bool BadPlace_PointInAny(const vec3_t)
{
    return false;
}

void BadPlace_RunFrame()
{
}

void BadPlace_Draw()
{
}
