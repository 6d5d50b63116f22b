/*
 * Turns the accuracy graphs a weapon definition names into knot arrays the definition points to.
 * Each named file is read whole, checked for its header, parsed into a graph on the stack and,
 * once valid, copied to the hunk. The parse helpers share one text cursor, so the knot count has
 * to be read before the pairs. A failure is printed with the file name and travels up as false.
 */
#include "game/g_weapon_load_obj.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons_def.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

namespace {

constexpr char kHeader[] = "WEAPONACCUFILE";
constexpr int kHeaderLength = sizeof(kHeader) - 1;

// One number of the list; false at its end (nothing more, "}" or a word that is no number).
bool NextNumber(const char **text, float *out)
{
    const char *token = Com_Parse(text);
    if (!*token || !std::strcmp(token, "}"))
        return false;
    char *end = nullptr;
    *out = std::strtof(token, &end);
    // The whole token has to be a number: "0.5" passes, while "0.5x" ends the list just as a
    // closing brace does.
    return end != token && !*end;
}

// The knot count; -1 when it is no whole number a graph could have.
long KnotCount(const char **text)
{
    const char *token = Com_Parse(text);
    char *end = nullptr;
    const long count = std::strtol(token, &end, 10);
    // -1 never equals a knot total, so a bad count fails the comparison in ParseKnots. 17 passes
    // here, yet no file can satisfy it, since at most 16 knots are stored.
    return end != token && !*end && count >= 0 && count <= ACCURACY_GRAPH_MAX_KNOTS + 1 ? count : -1;
}

bool ParseKnots(const char *fileName, const char *text, AccuracyGraph *graph)
{
    const long count = KnotCount(&text);
    graph->knotCount = 0;
    for (;;) {
        float x = 0.0f, y = 0.0f;
        if (!NextNumber(&text, &x) || !NextNumber(&text, &y))
            break;
        if (graph->knotCount == ACCURACY_GRAPH_MAX_KNOTS) {
            Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: \"%s\" has too many graph knots\n", fileName);
            return false;
        }
        graph->knots[graph->knotCount][0] = x;
        graph->knots[graph->knotCount][1] = y;
        ++graph->knotCount;
    }
    if (graph->knotCount != count) {
        Com_PrintError(CON_CHANNEL_SERVER, "ERROR: \"%s\" Error in parsing an ai weapon accuracy file\n", fileName);
        return false;
    }
    // A count of 0 without pairs gets past the comparison above, so the empty test must come first
    // to keep the index from becoming -1.
    if (!graph->knotCount || graph->knots[graph->knotCount - 1][0] != 1.0f) {
        Com_PrintError(CON_CHANNEL_SERVER, "ERROR: \"%s\" Range must be 0.0 to 1.0\n", fileName);
        return false;
    }
    return true;
}

// A graph name from a weapon file names a file under its accuracy folder, nothing outside it.
bool SafeGraphName(const char *name)
{
    return !std::strstr(name, "..") && !std::strchr(name, ':') && name[0] != '/' && name[0] != '\\';
}

bool LoadGraph(const char *folder, const char *name, AccuracyGraph *graph)
{
    char fileName[MAX_QPATH];
    std::snprintf(fileName, sizeof(fileName), "accuracy/%s/%s", folder, name);
    void *data = nullptr;
    // A refused name takes the size of a failed read, so no file is opened and one warning covers
    // both.
    const int size = SafeGraphName(name) ? FS_ReadFile(fileName, &data) : -1;
    if (size < 0 || !data) {
        Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: Could not load ai weapon accuracy file '%s'\n", fileName);
        return false;
    }
    const bool parsed = G_ParseAccuracyGraphFile(fileName, static_cast<const char *>(data), size, graph);
    FS_FreeFile(data);
    return parsed;
}

// The definition keeps its own copy of the knots, working and original alike.
void StoreGraph(const AccuracyGraph &graph, void **knots, void **original, int32_t *count)
{
    // A knot is two floats, 8 bytes, so 3 knots take 24. Both pointers get the same block: a write
    // through one shows through the other.
    const int bytes = graph.knotCount * static_cast<int>(sizeof(graph.knots[0]));
    void *block = Hunk_Alloc(bytes, "G_ParseWeaponAccurayGraphs", TRACK_MISC);
    std::memcpy(block, graph.knots, bytes);
    *knots = block;
    *original = block;
    *count = graph.knotCount;
}

} // namespace

bool G_ParseAccuracyGraphFile(const char *fileName, const char *data, int size, AccuracyGraph *graph)
{
    if (size < kHeaderLength || std::memcmp(data, kHeader, kHeaderLength)) {
        Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: \"%s\" does not appear to be an ai weapon accuracy file\n",
                         fileName);
        return false;
    }
    const int length = size - kHeaderLength;
    // An equal length is refused too, because the terminator needs the last byte: at most 20479
    // characters may follow the header.
    if (length >= ACCURACY_GRAPH_MAX_TEXT) {
        Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: \"%s\" Is too long of an ai weapon accuracy file to parse\n",
                         fileName);
        return false;
    }
    char text[ACCURACY_GRAPH_MAX_TEXT];
    std::memcpy(text, data + kHeaderLength, length);
    text[length] = '\0';
    Com_BeginParseSession(fileName);
    const bool parsed = ParseKnots(fileName, text, graph);
    Com_EndParseSession();
    return parsed;
}

bool G_ParseWeaponAccurayGraphs(WeaponDef *weapDef)
{
    const int type = weapDef->weaponType;
    if (type != WEAPTYPE_BULLET && type != WEAPTYPE_PROJECTILE && type != WEAPTYPE_GAS)
        return true;
    struct GraphSlot {
        const char *folder;
        const char *name;
        void **knots;
        void **original;
        int32_t *count;
    };
    const GraphSlot slots[] = {
        {"aivsai", weapDef->aiVsAiAccuracyGraph, &weapDef->aiVsAiAccuracyGraphKnots,
         &weapDef->originalAiVsAiAccuracyGraphKnots, &weapDef->aiVsAiAccuracyGraphKnotCount},
        {"aivsplayer", weapDef->aiVsPlayerAccuracyGraph, &weapDef->aiVsPlayerAccuracyGraphKnots,
         &weapDef->originalAiVsPlayerAccuracyGraphKnots, &weapDef->aiVsPlayerAccuracyGraphKnotCount},
    };
    for (const GraphSlot &slot : slots) {
        // An unnamed graph is no failure; its pointers and count stay untouched.
        if (!slot.name || !*slot.name)
            continue;
        AccuracyGraph graph;
        if (!LoadGraph(slot.folder, slot.name, &graph))
            return false;
        StoreGraph(graph, slot.knots, slot.original, slot.count);
    }
    return true;
}
