#pragma once
// What the collision map asks of the renderer's materials before they exist: opening a
// material's loose file.
#include "qcommon/files.h"

// Opens "materials/<name>"; its size, negative when the file is missing.
int Material_OpenFile(const char *materialName, fileHandle_t *handle);
