/*
 * Holds at most one table of config strings, the current map's, with its checksum, in two
 * file-level variables that loading and clearing set as a pair. The row and text lookups read that
 * table, and the getter hands out the checksum. The comparison takes both checksums as arguments
 * and reads no stored state. A checksum of 0 stands for "no table", which lets the comparison tell
 * an absent table from a different one.
 */
#include "universal/com_constantconfigstrings.h"

#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "universal/assertive.h"
#include "universal/com_stringtable.h"
#include "universal/q_shared.h"

static const StringTable *s_constantConfigStrings;
static int s_constantConfigStringsChecksum;

void CCS_LoadConstantConfigStrings(const char *mapName, const char *gameType)
{
    ASSERT(mapName && mapName[0]);
    ASSERT(gameType && gameType[0]);
    char filename[256];
    // The path depends on the map alone: map "abc" gives "mp/configStrings/configStrings_abc.csv".
    I_snprintf(filename, sizeof(filename), "%s/configStrings/configStrings_%s.csv", "mp", mapName);
    const StringTable *table = nullptr;
    StringTable_GetAsset(filename, &table);
    // A map without a table (a missing CSV file reads as an empty one) has no constant strings.
    s_constantConfigStrings = table && table->rowCount ? table : nullptr;
    s_constantConfigStringsChecksum = s_constantConfigStrings ? StringTable_Checksum(s_constantConfigStrings, 0) : 0;
    Com_DPrintf(CON_CHANNEL_NETWORK, "CCS: CCS_LoadConstantConfigStrings %s: %d\n", filename,
                s_constantConfigStringsChecksum);
}

void CCS_Clear()
{
    s_constantConfigStrings = nullptr;
    s_constantConfigStringsChecksum = 0;
    Com_DPrintf(CON_CHANNEL_NETWORK, "CCS: Cleared\n");
}

int CCS_GetChecksum()
{
    Com_DPrintf(CON_CHANNEL_NETWORK, "CCS: CCS_GetChecksum: %d\n", s_constantConfigStringsChecksum);
    return s_constantConfigStringsChecksum;
}

static const char *CCS_OnOff(bool on)
{
    return on ? "on" : "off";
}

void CCS_ValidateChecksum(int serverChecksum, int ourChecksum)
{
    // Equality covers 0 and 0 as well: when neither side has a table there is nothing to disagree
    // about.
    if (serverChecksum == ourChecksum)
        return;
    const char *online = CCS_OnOff(Com_SessionMode_IsOnlineGame());
    const char *systemLink = CCS_OnOff(Com_SessionMode_IsMode(SESSIONMODE_SYSTEMLINK));
    // The branches have no return after Com_Error and count on it not coming back; otherwise the
    // next message would be raised too. Past this test exactly one of the two checksums is 0.
    if (serverChecksum && ourChecksum) {
        Com_PrintError(CON_CHANNEL_CLIENT, "Our config string checksum %i doesn't match the server's checksum %i\n",
                       ourChecksum, serverChecksum);
        Com_Error(ERR_DROP, "EXE_CONFIGSTRINGMISMATCH");
    }
    if (serverChecksum) {
        Com_PrintError(CON_CHANNEL_CLIENT,
                       "The server sent us a config checksum (%i) but we have don't have one, (onlinegame is %s)"
                       "(systemlink is %s)\n",
                       serverChecksum, online, systemLink);
        Com_Error(ERR_DROP, "EXE_CONFIGSTRINGMISMATCH3");
    }
    Com_PrintError(CON_CHANNEL_CLIENT,
                   "The server did not send us a config checksum but we have one (%i), (onlinegame is %s)"
                   "(systemlink is %s)\n",
                   ourChecksum, online, systemLink);
    Com_Error(ERR_DROP, "EXE_CONFIGSTRINGMISMATCH2");
}

const char *CCS_GetConstConfigString(int row)
{
    if (!s_constantConfigStrings)
        return "";
    return StringTable_GetColumnValueForRow(s_constantConfigStrings, row, 0);
}

int CCS_FindConstConfigString(const char *text, int previousRow)
{
    ASSERT(previousRow >= 0);
    if (!s_constantConfigStrings)
        return -1;
    const int row = StringTable_FindNextRowForValue(s_constantConfigStrings, 0, text, previousRow);
    // A row before the starting point counts as not found, and so does -1, since previousRow is at
    // least 0: starting at 5, a result of 2 gives -1.
    return row < previousRow ? -1 : row;
}
