#pragma once
// Every zone's key/value pairs forgotten, as in a fresh process: for a registry a test starts
// afresh without unloading its zones.
#include <algorithm>
#include <iterator>

#include "qcommon/com_keyvaluepairs.h"

inline void KeyValuePairsTest_Reset()
{
    std::fill(std::begin(g_keyValuePairs), std::end(g_keyValuePairs), nullptr);
    g_keyValuePairsLastAddedZone = -1;
}
