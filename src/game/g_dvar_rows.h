/*
 * Builds the compile-time values and domains of a registration row and registers arrays of rows in
 * order; each helper sets one member, which has to match the row's DVAR_TYPE.
 */
#pragma once
// Values and domains of the game's dvar registration rows.
#include <cstddef>
#include <cstdint>

#include "qcommon/dvar_table.h"

namespace dvar_rows {

constexpr DvarLimits NO_DOMAIN = {.integer = {0, 0}};

constexpr DvarValue Bool(bool value)
{
    return {.enabled = value};
}
constexpr DvarValue Int(int value)
{
    return {.integer = value};
}
constexpr DvarValue Float(float value)
{
    return {.value = value};
}
constexpr DvarValue String(const char *value)
{
    return {.string = value};
}
constexpr DvarLimits IntRange(int min, int max)
{
    return {.integer = {min, max}};
}
constexpr DvarLimits FloatRange(float min, float max)
{
    return {.value = {min, max}};
}

template <size_t N> constexpr DvarLimits Enum(const char *(&names)[N])
{
    // N counts the closing nullptr, so {"all", "AI only", "vehicle only", nullptr} gives N = 4 and
    // a stored count of 3.
    return {.enumeration = {static_cast<int32_t>(N - 1), names}};
}

template <size_t N> void RegisterRows(const EngineDvarRow (&rows)[N])
{
    for (const EngineDvarRow &row : rows)
        Dvar_RegisterRow(row);
}

} // namespace dvar_rows
