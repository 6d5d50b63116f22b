#pragma once
// What the collision model's static models ask of the renderer before its world exists: the
// name under which a placed model is loaded. The renderer's fix-up table of static models is
// filled with its world; with none loaded no smid is marked, so every model keeps its name.

enum : int {
    STATIC_MODEL_NAME_SIZE = 1024,
};

// The name to load for a placed model of that smid: "%s/%s" with a folder for a marked smid,
// else the model name as written.
void R_GetStaticModelName(char *out, int size, const char *modelName, int smid);
