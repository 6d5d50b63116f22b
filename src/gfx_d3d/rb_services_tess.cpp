#include "gfx_d3d/rb_services_tess.h"

namespace {

int s_vertexCount;
int s_indexCount;

} // namespace

bool RB_ReserveTess(int vertexCount, int indexCount)
{
    // A request past the buffer's size cannot be drawn at all.
    if (vertexCount < 0 || indexCount < 0 || vertexCount > RB_TESS_MAX_VERTICES || indexCount > RB_TESS_MAX_INDICES)
        return false;
    // Drawing out has no device to go to: the buffer just empties.
    if (s_vertexCount + vertexCount > RB_TESS_MAX_VERTICES || s_indexCount + indexCount > RB_TESS_MAX_INDICES) {
        s_vertexCount = 0;
        s_indexCount = 0;
    }
    s_vertexCount += vertexCount;
    s_indexCount += indexCount;
    return true;
}
