/*
 * Holds one table of challenge rows that a caller replaces as a whole and the lookups scan from
 * the front, so the first of any duplicate rows wins. The lookups return pointers into the table,
 * which stop being valid once new rows are set. Emblem layer reset stands apart and shares no
 * state with the table.
 */
#include "client/cl_services_challenges.h"

#include <cstring>
#include <vector>

namespace {

std::vector<challengeTableRow_t> s_challengeRows;

} // namespace

void CL_SetChallengeRows(const challengeTableRow_t *rows, int count)
{
    // A negative count is taken as 0 and empties the table. The rows are copied but their statName
    // pointers are not, so those strings must outlive the table.
    s_challengeRows.assign(rows, rows + (count > 0 ? count : 0));
}

const challengeTableRow_t *CL_GetChallengeRow(int challengeIndex)
{
    if (challengeIndex < 0 || challengeIndex >= MAX_CHALLENGE_ROWS)
        return nullptr;
    for (const challengeTableRow_t &row : s_challengeRows) {
        if (row.challengeIndex == challengeIndex)
            return &row;
    }
    return nullptr;
}

const challengeTableRow_t *CL_FindItemOptionChallengeRow(int item, int option)
{
    for (const challengeTableRow_t &row : s_challengeRows) {
        if (row.itemIndex == item && row.optionIndex == option)
            return &row;
    }
    return nullptr;
}

const char *CL_GetChallengeStatName(const challengeTableRow_t *row, int item)
{
    (void)item;
    if (!row || !row->statName)
        return nullptr;
    static const char prefix[] = "lifetime_";
    // The result points into the row's own string, past the nine prefix characters: with the flag
    // set, "lifetime_kills" yields "kills".
    if ((row->flags & CHALLENGE_FLAG_STAT_VALUE) && !std::strncmp(row->statName, prefix, sizeof(prefix) - 1))
        return row->statName + sizeof(prefix) - 1;
    return row->statName;
}

void CL_Compositing_ResetLayer(CompositeEmblemLayer *layer)
{
    std::memset(layer, 0, sizeof(*layer));
    // The -1 and the scales must follow the memset, which would otherwise zero them.
    layer->iconIndex = -1;
    layer->scale[0] = 1.0f;
    layer->scale[1] = 1.0f;
}
