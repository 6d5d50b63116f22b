#pragma once
// Whether a client entity is in the local client's view: what the renderer found visible from the
// camera in the frame it drew last.
struct centity_t;

bool CG_IsEntityVisibleToView(int localClientNum, const centity_t *cent);
