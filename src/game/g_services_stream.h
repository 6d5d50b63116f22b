#pragma once
// The zombie-barrier definition's config-string fields, as its live update parses them.
#include "universal/com_configstrings.h"

enum : int {
    ZBARRIER_FIELD_TYPE_COUNT = 19,
};

// The field table of the zombie-barrier definition and its row count.
const cspField_t *ZBarrier_GetFieldTable(int *count);
