#pragma once
// What the model-instance registry asks of the skeleton cache before it exists: forgetting an
// instance's computed bones so that they are computed again on next use.
struct DObj;

// The instance's lock must be held. Keeps the time stamp and the matrix buffer.
void DObjSkelClear(DObj *obj);
