#pragma once
// A compiled menu expression as the base library frees it.
#include <cstdint>

struct ExpressionEntry;

struct ExpressionStatement {
    char *filename;
    int32_t line;
    int32_t numEntries;
    ExpressionEntry *entries;
};
static_assert(sizeof(ExpressionStatement) == 16);
