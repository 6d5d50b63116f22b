/*
 * Loads rumble definitions and strength graphs from files named by config strings, keeps a table
 * of playing rumbles per client, and turns it into the gamepad's two motor strengths.
 * CG_RegisterRumbles has to load a name before CG_PlayRumble can use it. Playing takes a slot and
 * applies the motors at once; afterwards CG_UpdateRumble first expires or restarts slots, then
 * applies the strongest values that count for the receiver. CG_SetRumbleReceiver supplies the
 * position that distances are measured from. Developer-menu entries point into the loaded records,
 * so a reload removes them first.
 */
#include "cgame/cg_rumble.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_pmove.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "cgame/cg_scripts.h"
#include "client/cl_gamestate.h"
#include "client/cl_scrplace.h"
#include "demo/demo.h"
#include "game/g_debug_draw.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_rawfile.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_configstrings.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"
#include "ui/ui_draw.h"
#include "ui/ui_fonts.h"
#include "win32/win_gamepad.h"

namespace {

// Loops over the rumbles run from 1 to this value, so index 0 is not used for a definition.
constexpr int kLastRumbleIndex = 47;
constexpr float kRumbleTextColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// One local client's rumble data. Definitions point into graphs and active entries point into
// infos, so both arrays must stay in place while those pointers are in use.
struct RumbleState {
    RumbleInfo infos[CG_MAX_RUMBLES];
    RumbleGraph graphs[CG_MAX_RUMBLE_GRAPHS];
    ActiveRumble active[CG_MAX_ACTIVE_RUMBLES];
    // Where the player feels rumbles from; the reach and fading of broadcast rumbles are measured
    // against it.
    vec3_t receiverPos;
    int receiverClientNum;
    // Motor values of the last pass in which some rumble counted, before clamping; kept for the
    // debug text.
    float lastLow;
    float lastHigh;
    // Definitions were loaded that have no developer-menu entries yet.
    bool devguiPending;
    // The definition whose graph the developer menu showed last.
    const RumbleInfo *devguiShown;
    // The developer-menu entry of each rumble index, empty while none.
    char devguiEntries[CG_MAX_RUMBLES][DEVGUI_MAX_PATH];
};

RumbleState s_rumble[MAX_LOCAL_CLIENTS];

// The unsigned cast turns -1 into a huge number, so one comparison covers both ends. Where the
// assertion does not stop the program, an index out of range gets client 0's state.
RumbleState &State(int localClientNum)
{
    ASSERT((unsigned)localClientNum < (unsigned)MAX_LOCAL_CLIENTS);
    return s_rumble[(unsigned)localClientNum < (unsigned)MAX_LOCAL_CLIENTS ? localClientNum : 0];
}

// What a rumble info file gives, before it goes into the definition.
struct RumbleInfoFile {
    // In seconds, while the definition stores milliseconds.
    float duration;
    float range;
    int32_t fadeWithDistance;
    int32_t broadcast;
    char highRumbleFile[CG_RUMBLE_NAME_SIZE];
    char lowRumbleFile[CG_RUMBLE_NAME_SIZE];
};

// Ties each key of the info file to a member of RumbleInfoFile by offset. A new key needs a member
// there and a row here, with a field type that fits the member's size.
const cspField_t s_rumbleFields[] = {
    {"duration", offsetof(RumbleInfoFile, duration), CSPFT_FLOAT},
    {"range", offsetof(RumbleInfoFile, range), CSPFT_FLOAT},
    {"fadeWithDistance", offsetof(RumbleInfoFile, fadeWithDistance), CSPFT_QBOOLEAN},
    {"broadcast", offsetof(RumbleInfoFile, broadcast), CSPFT_QBOOLEAN},
    {"highRumbleFile", offsetof(RumbleInfoFile, highRumbleFile), CSPFT_STRING_MAX_QPATH},
    {"lowRumbleFile", offsetof(RumbleInfoFile, lowRumbleFile), CSPFT_STRING_MAX_QPATH},
};

// Keeps the begin and end of a parse session paired by scope. Copying is deleted because a copy
// would end the session a second time.
class RumbleParseSession {
public:
    explicit RumbleParseSession(const char *fileName) { Com_BeginParseSession(fileName); }
    ~RumbleParseSession() { Com_EndParseSession(); }
    RumbleParseSession(const RumbleParseSession &) = delete;
    RumbleParseSession &operator=(const RumbleParseSession &) = delete;
};

void RefuseRumble(const char *name)
{
    Com_Error(ERR_DROP, "\x15" "couldn't register rumble '%s' -- see console\n", name);
}

// An empty token means the text ran out, so a list without a closing brace ends the same way as
// one that has it.
bool IsListEnd(const char *token)
{
    return !token[0] || !std::strcmp(token, "}");
}

// The evaluator's contract: at least two knots, x finite and rising to exactly 1, y in [0, 1].
bool KnotsValid(const RumbleGraph *graph)
{
    // The count is tested first, because an empty graph would otherwise read the knot at index -1.
    if (graph->knotCount < 2 || graph->knots[graph->knotCount - 1][0] != 1.0f)
        return false;
    for (int i = 0; i < graph->knotCount; ++i) {
        const float x = graph->knots[i][0];
        const float y = graph->knots[i][1];
        // The range test on y is negated so that a NaN fails as well. Equal x values pass, so a
        // sudden step such as (0.5, 0) followed by (0.5, 1) is allowed.
        if (!std::isfinite(x) || !(y >= 0.0f && y <= 1.0f) || (i && x < graph->knots[i - 1][0]))
            return false;
    }
    return true;
}

// The pairs up to the end of the text or a closing brace; one more than the room when too many.
int ReadKnots(RumbleGraph *graph, const char **text)
{
    int read = 0;
    for (;;) {
        const char *x = Com_Parse(text);
        if (IsListEnd(x))
            return read;
        const float knotX = static_cast<float>(std::atof(x));
        const char *y = Com_Parse(text);
        // An x without its y is not counted: a file that announces 3 knots but breaks off inside
        // the third yields 2, and the caller's count check then refuses it.
        if (IsListEnd(y))
            return read;
        // At most CG_RUMBLE_GRAPH_MAX_KNOTS - 1 pairs are stored. One more pair returns the
        // maximum itself without writing it, which the caller takes as the sign of too many.
        if (read == CG_RUMBLE_GRAPH_MAX_KNOTS - 1)
            return read + 1;
        graph->knots[read][0] = knotX;
        graph->knots[read][1] = static_cast<float>(std::atof(y));
        ++read;
    }
}

void LoadRumbleGraph(RumbleGraph *graph, const char *rumbleFileName)
{
    ASSERT((graph));
    ASSERT((rumbleFileName));
    char path[CG_PATH_SIZE + 8];
    snprintf(path, sizeof(path), "rumble/%s", rumbleFileName);
    Com_Printf(CON_CHANNEL_RUMBLE, "Parsing rumble graph file \"%s\"...\n", path);
    char loadBuffer[INFO_STRING_FILE_BUFFER_SIZE];
    const char *text = Com_LoadInfoString(path, "rumble graph file", "RUMBLEGRAPHFILE", loadBuffer);
    CG_ParseRumbleGraph(graph, text, path);
    // The name is kept without the folder, because FindGraph compares it with the bare names given
    // in info files.
    I_strlcpy(graph->name, rumbleFileName, sizeof(graph->name));
}

// Graphs are shared by file name, ignoring case. The search stops at the first record without
// knots, so used records have to stay packed from index 0.
int FindGraph(const RumbleState &state, const char *name)
{
    for (int i = 0; i < CG_MAX_RUMBLE_GRAPHS && state.graphs[i].knotCount; ++i) {
        if (!I_stricmp(state.graphs[i].name, name))
            return i;
    }
    return -1;
}

// A record counts as free while its knot count is 0, so it is taken only once its graph has been
// parsed. Running out of records raises a drop error.
int FindFreeGraph(const RumbleState &state, int from)
{
    for (int i = from; i < CG_MAX_RUMBLE_GRAPHS; ++i) {
        if (!state.graphs[i].knotCount)
            return i;
    }
    Com_Error(ERR_DROP, "\x15" "No more room to allocate anymore rumble graphs");
    return -1;
}

void LoadRumbleGraphs(RumbleState &state, RumbleInfo *info, const char *highName, const char *lowName)
{
    int high = FindGraph(state, highName);
    int low = FindGraph(state, lowName);
    if (high < 0) {
        high = FindFreeGraph(state, 0);
        LoadRumbleGraph(&state.graphs[high], highName);
        // When both motors name the same file, the record just loaded serves both and the file is
        // read once.
        if (!I_stricmp(highName, lowName))
            low = high;
    }
    if (low < 0) {
        // Used records are packed from 0, so no free one can lie before the high graph's record
        // and the search may begin behind it.
        low = FindFreeGraph(state, high + 1);
        LoadRumbleGraph(&state.graphs[low], lowName);
    }
    info->highRumbleGraph = &state.graphs[high];
    info->lowRumbleGraph = &state.graphs[low];
}

// Reads and checks one info file, then fills the definition. The record is not touched until the
// file's values have passed the checks; false makes the caller refuse the rumble.
bool LoadRumbleInfo(int localClientNum, int rumbleIndex, const char *name)
{
    RumbleState &state = State(localClientNum);
    char path[CG_PATH_SIZE + 8];
    snprintf(path, sizeof(path), "rumble/%s", name);
    char loadBuffer[INFO_STRING_FILE_BUFFER_SIZE];
    const char *text = Com_LoadInfoString(path, "rumble info file", "RUMBLE", loadBuffer);
    // Zeroed, so a key the file leaves out reads as 0: a missing duration is refused below, while
    // a missing range is accepted for a rumble that does not broadcast.
    RumbleInfoFile file{};
    if (!ParseConfigStringToStruct(reinterpret_cast<uint8_t *>(&file), s_rumbleFields,
                                   sizeof(s_rumbleFields) / sizeof(s_rumbleFields[0]), text,
                                   CSPFT_NUM_BASE_FIELD_TYPES, nullptr, nullptr))
        return false;
    // The duration divides the elapsed time and the range the distance: both must be usable.
    if (!(file.duration > 0.0f && std::isfinite(file.duration)) || !(file.range >= 0.0f && std::isfinite(file.range)))
        return false;
    if (file.broadcast && file.range == 0.0f)
        Com_Error(ERR_DROP, "\x15" "Rumble info file [%s] cannot have broadcast set to true and range set to 0\n",
                  path);
    // Graph names come from the file: they stay inside the rumble folder.
    if (!CG_IsSafeServerFileName(file.highRumbleFile) || !CG_IsSafeServerFileName(file.lowRumbleFile))
        return false;
    RumbleInfo *info = &state.infos[rumbleIndex];
    // Converted to the milliseconds of the client-game time: 0.5 in the file becomes 500.
    info->duration = file.duration * 1000.0f;
    info->range = file.range;
    info->fadeWithDistance = file.fadeWithDistance;
    info->broadcast = file.broadcast;
    LoadRumbleGraphs(state, info, file.highRumbleFile, file.lowRumbleFile);
    // A non-zero index marks the definition as loaded. It is the full config string number, which
    // lets CG_StopRumble look the name up again.
    info->index = CG_RUMBLE_FIRST_CONFIGSTRING + rumbleIndex;
    state.devguiPending = true;
    return true;
}

void RumbleName(int rumbleIndex, char *name, int size)
{
    CL_GetConfigString(CG_RUMBLE_FIRST_CONFIGSTRING + rumbleIndex, name, size);
}

// The first loaded definition that plays the graph.
const RumbleInfo *InfoOfGraph(const RumbleState &state, const RumbleGraph *graph)
{
    for (const RumbleInfo &info : state.infos) {
        if (info.index && (info.highRumbleGraph == graph || info.lowRumbleGraph == graph))
            return &info;
    }
    return nullptr;
}

// Showing a definition's graph puts its duration into the menu's duration dvar, the loop off;
// while it stays shown a changed duration goes back into the definition.
void RumbleDevGuiEvent(const DevGraph *devguiGraph, int event, int localClientNum)
{
    if (event != DEVGUI_GRAPH_EVENT_DRAW)
        return;
    RumbleState &state = State(localClientNum);
    RumbleInfo *info = const_cast<RumbleInfo *>(InfoOfGraph(state, static_cast<const RumbleGraph *>(devguiGraph->data)));
    // The dvars are set by CG_RegisterRumbleDevGui; a definition without them has nothing to
    // exchange with the menu.
    if (!info || !info->devguiDuration || !info->devguiLoop)
        return;
    const float seconds = Dvar_GetFloat(info->devguiDuration);
    // One pair of dvars serves all definitions. A newly shown one must first put its own duration
    // into the dvar, or the value left by the previous rumble would be written into it.
    if (state.devguiShown != info) {
        state.devguiShown = info;
        Dvar_SetBool(info->devguiLoop, false);
        Dvar_SetFloat(info->devguiDuration, info->duration * 0.001f);
    } else if (seconds * 1000.0f != info->duration) {
        // A menu value of 2.5 seconds is stored as 2500.
        info->duration = seconds * 1000.0f;
    }
}

void RumbleDevGuiText(const DevGraph *devguiGraph, float x, float y, char *text, int textSize)
{
    const RumbleGraph *graph = static_cast<const RumbleGraph *>(devguiGraph->data);
    float seconds = x;
    // The callback is not told the client, so the states are searched for an owner of the graph.
    // At x = 0.5, a 2000 ms rumble shows 1.000 sec; without an owner the plain x is shown.
    for (const RumbleState &state : s_rumble) {
        if (const RumbleInfo *info = InfoOfGraph(state, graph)) {
            seconds = x * info->duration * 0.001f;
            break;
        }
    }
    snprintf(text, textSize, "Time: %.3f sec, Rumble Value: %.3f", seconds, y);
}

// The menu receives pointers to the graph's own knots and count, not copies, so the record must
// stay in place for as long as the entry exists.
void AddGraphToDevGui(const char *rumbleName, RumbleGraph *graph)
{
    DevGraph &devguiGraph = graph->devguiGraph;
    devguiGraph = DevGraph{};
    devguiGraph.knots = graph->knots;
    devguiGraph.knotCount = &graph->knotCount;
    devguiGraph.knotCountMax = CG_RUMBLE_GRAPH_MAX_KNOTS;
    devguiGraph.eventCallback = RumbleDevGuiEvent;
    devguiGraph.textCallback = RumbleDevGuiText;
    devguiGraph.data = graph;
    char path[DEVGUI_MAX_PATH * 2];
    snprintf(path, sizeof(path), "Rumble/%s/%s", rumbleName, graph->name);
    DevGui_AddGraph(path, &devguiGraph);
}

bool IsEntityNumber(int entityNum)
{
    return entityNum >= 0 && entityNum < CG_MAX_ENTITIES;
}

const centity_t *EntityInSnapshot(int localClientNum, int entityNum)
{
    if (!IsEntityNumber(entityNum))
        return nullptr;
    const centity_t *cent = CG_GetEntity(localClientNum, entityNum);
    // A number in range does not prove that the entity is current; without the flag it is treated
    // as absent.
    return (cent->flags & CENT_FLAG_NEXT_VALID) ? cent : nullptr;
}

bool ValidSourceType(int type)
{
    return type == RUMBLESOURCE_ENTITY || type == RUMBLESOURCE_POS;
}

// Slots are tested with startTime <= 0, so the -1 set here and the 0 set by CG_StopAllRumbles both
// mean free.
void FreeRumble(ActiveRumble *ar)
{
    ar->rumbleInfo = nullptr;
    ar->startTime = -1;
}

// True while the next snapshot shows the local client's own player, not a spectator or another
// client's view, and no demo is playing. A true result also proves that nextSnap is set, which the
// slot search relies on.
bool CanPlayRumbles(const CgameGlobals *cgameGlob)
{
    return cgameGlob && cgameGlob->nextSnap && cgameGlob->nextSnap->ps.clientNum == cgameGlob->clientNum &&
           cgameGlob->nextSnap->ps.pm_type != PM_SPECTATOR && !Demo_IsPlaying();
}

// A request is a duplicate only if the definition, loop flag and source match and it began at this
// very time. The same rumble requested one millisecond later gets its own slot.
bool IsRumbleActive(const RumbleState &state, const RumbleInfo *info, int now, bool loop, int sourceType,
                    int entityNum, const float *pos)
{
    for (const ActiveRumble &ar : state.active) {
        if (ar.rumbleInfo != info || ar.startTime != now || (ar.loop != 0) != loop || ar.sourceType != sourceType)
            continue;
        if (sourceType == RUMBLESOURCE_ENTITY ? ar.entityNum == entityNum
                                              : (ar.pos[0] == pos[0] && ar.pos[1] == pos[1] && ar.pos[2] == pos[2]))
            return true;
    }
    return false;
}

// Picks the slot for a new rumble: a free one, otherwise the one furthest through its duration,
// sparing loops and rumbles on the local player. If none qualifies, slot 0 is taken whatever it
// holds. Callers must have a next snapshot.
ActiveRumble *FindClosestToDyingActiveRumble(RumbleState &state, const CgameGlobals *cgameGlob)
{
    for (ActiveRumble &ar : state.active) {
        if (ar.startTime <= 0)
            return &ar;
    }
    ActiveRumble *best = nullptr;
    float bestFraction = 0.0f;
    const int player = cgameGlob->nextSnap->ps.clientNum;
    for (ActiveRumble &ar : state.active) {
        ASSERT((ar.rumbleInfo));
        ASSERT(ValidSourceType(ar.sourceType));
        if (ar.loop || (ar.sourceType == RUMBLESOURCE_ENTITY && ar.entityNum == player))
            continue;
        // At time 1500, a 1000 ms rumble begun at 1100 scores 0.4 and a 2000 ms one begun at 500
        // scores 0.5, so the second gives way. One begun at the current time scores 0 and is not
        // chosen by this comparison.
        const float fraction = static_cast<float>(cgameGlob->time - ar.startTime) / ar.rumbleInfo->duration;
        if (fraction > bestFraction) {
            bestFraction = fraction;
            best = &ar;
        }
    }
    if (best)
        return best;
    Com_Printf(CON_CHANNEL_RUMBLE, "FindClosestToDyingActiveRumble(): Couldn't find a suitable rumble to stop, "
                                   "defaulting to index zero.\n");
    return &state.active[0];
}

// Entity rumbles other than broadcast ones play only on players; a position takes only broadcast.
bool SourceAccepts(int localClientNum, const char *name, const RumbleInfo *info, int sourceType, int entityNum,
                   const float *pos)
{
    // For a broadcast, the entity number just has to be in range; the entity need not be in the
    // snapshot or be a player.
    if (info->broadcast)
        return sourceType == RUMBLESOURCE_POS || IsEntityNumber(entityNum);
    if (sourceType == RUMBLESOURCE_ENTITY) {
        const centity_t *cent = EntityInSnapshot(localClientNum, entityNum);
        if (!cent)
            return false;
        if (cent->nextState.eType != ET_PLAYER) {
            Com_PrintError(CON_CHANNEL_RUMBLE,
                           "Non-player entity #%i of type %i at (%.0f, %.0f, %.0f) is trying to play "
                           "non-broadcasting rumble \"%s\" on themselves.\n",
                           entityNum, cent->nextState.eType, cent->pose.origin[0], cent->pose.origin[1],
                           cent->pose.origin[2], name);
            return false;
        }
        return true;
    }
    Com_PrintError(CON_CHANNEL_RUMBLE,
                   "Rumble \"%s\" is being played on position (%.0f, %.0f, %.0f), but is not a broadcast type.\n",
                   name, pos[0], pos[1], pos[2]);
    return false;
}

// An entity's origin is read afresh on each call, so its rumble moves with it, while a position
// rumble stays where it was played. False leaves out unwritten.
bool SourcePosition(int localClientNum, const ActiveRumble &ar, vec3_t out)
{
    if (ar.sourceType == RUMBLESOURCE_POS) {
        out[0] = ar.pos[0];
        out[1] = ar.pos[1];
        out[2] = ar.pos[2];
        return true;
    }
    if (!IsEntityNumber(ar.entityNum))
        return false;
    const centity_t *cent = CG_GetEntity(localClientNum, ar.entityNum);
    out[0] = cent->pose.origin[0];
    out[1] = cent->pose.origin[1];
    out[2] = cent->pose.origin[2];
    return true;
}

float GraphValue(const RumbleGraph *graph, float fraction)
{
    return Com_EvaluateKnotGraph(graph->knotCount, graph->knots, fraction);
}

// The motors of one active rumble; false when it does not count for the receiver.
bool RumbleContribution(int localClientNum, const CgameGlobals *cgameGlob, const ActiveRumble &ar,
                        const float *receiverPos, float *high, float *low)
{
    const RumbleInfo *info = ar.rumbleInfo;
    // The share of the duration that has passed picks the point on both graphs: 250 ms into a 1000
    // ms rumble reads them at 0.25. Clamping keeps a late call at the last knot.
    const float fraction = Clamp01(static_cast<float>(cgameGlob->time - ar.startTime) / info->duration);
    float scale = 1.0f;
    if (info->broadcast) {
        vec3_t source;
        if (!SourcePosition(localClientNum, ar, source))
            return false;
        const float d = std::sqrt((source[0] - receiverPos[0]) * (source[0] - receiverPos[0]) +
                                  (source[1] - receiverPos[1]) * (source[1] - receiverPos[1]) +
                                  (source[2] - receiverPos[2]) * (source[2] - receiverPos[2]));
        // A distance equal to the range still counts, and the negated test turns a NaN distance
        // away.
        if (!(d <= info->range))
            return false;
        if (info->fadeWithDistance) {
            ASSERT((info->range));
            // Fades linearly: at 150 units of a 600-unit range the scale is 0.75, and at the full
            // range it is 0.
            scale = 1.0f - Clamp01(d / info->range);
        }
    } else if (ar.sourceType != RUMBLESOURCE_ENTITY || !cgameGlob->nextSnap ||
               ar.entityNum != cgameGlob->nextSnap->ps.clientNum) {
        // A rumble that does not broadcast is felt only by the player it was played on.
        return false;
    }
    *high = scale * GraphValue(info->highRumbleGraph, fraction);
    *low = scale * GraphValue(info->lowRumbleGraph, fraction);
    return true;
}

} // namespace

// Expects the number of knots followed by that many x y pairs. A graph that fails a check ends
// with a knot count of 0 and a drop error.
void CG_ParseRumbleGraph(RumbleGraph *graph, const char *text, const char *fileName)
{
    int count;
    int read;
    {
        // The inner scope ends the parse session before either error below is raised, so ending it
        // does not depend on the error unwinding the stack.
        RumbleParseSession session(fileName);
        const char *cursor = text;
        count = std::atoi(Com_Parse(&cursor));
        read = ReadKnots(graph, &cursor);
    }
    if (read >= CG_RUMBLE_GRAPH_MAX_KNOTS) {
        // Cleared before the error, so the record stays free and cannot be found by name.
        graph->knotCount = 0;
        Com_Error(ERR_DROP, "\x15\"%s\" has too many graph knots", fileName);
    }
    graph->knotCount = read;
    // The announced number guards against truncated files: 5 announced but 4 pairs read is an
    // error even if the 4 would form a valid graph.
    if (read != count || !KnotsValid(graph)) {
        graph->knotCount = 0;
        Com_Error(ERR_DROP, "\x15\"%s\" Error in parsing a rumble graph file", fileName);
    }
}

// Rebuilds the client's definitions from the config strings. Menu entries are removed before the
// records are zeroed, because they hold pointers to the graphs' knots.
void CG_RegisterRumbles(int localClientNum)
{
    RumbleState &state = State(localClientNum);
    // The menu's graphs point into the records about to be loaded again: their entries go too.
    for (char *entry : state.devguiEntries) {
        if (entry[0])
            DevGui_RemovePath(entry);
        entry[0] = 0;
    }
    state.devguiShown = nullptr;
    std::memset(state.infos, 0, sizeof(state.infos));
    // A knot count of 0 is what marks a graph record as free, so this also makes room for the
    // graphs loaded below.
    std::memset(state.graphs, 0, sizeof(state.graphs));
    for (int r = 1; r <= kLastRumbleIndex; ++r) {
        char name[CG_PATH_SIZE];
        RumbleName(r, name, sizeof(name));
        if (!name[0])
            continue;
        // The name comes from the server: it stays inside the rumble folder.
        if (!CG_IsSafeServerFileName(name) || !LoadRumbleInfo(localClientNum, r, name))
            RefuseRumble(name);
    }
}

// Looks through the config strings, not the loaded definitions, and case matters. A name found
// here may still lack a definition, so CG_PlayRumble checks the record's index as well. An empty
// name would match an empty config string.
int CG_GetRumbleIndex(int localClientNum, const char *rumbleName)
{
    (void)localClientNum;
    ASSERT((rumbleName));
    for (int r = 1; r <= kLastRumbleIndex; ++r) {
        char name[CG_PATH_SIZE];
        RumbleName(r, name, sizeof(name));
        if (!std::strcmp(name, rumbleName))
            return r;
    }
    return -1;
}

void CG_PlayRumble(int localClientNum, const char *rumbleName, bool loop, int sourceType, int entityNum,
                   const float *pos)
{
    ASSERT(ValidSourceType(sourceType));
    // Events name rumbles by config string: an empty one names none.
    if (!rumbleName || !rumbleName[0]) {
        Com_PrintError(CON_CHANNEL_RUMBLE, "A rumble without a name is not played\n");
        return;
    }
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Tested before the name is looked up, so a spectator or a playing demo returns quietly
    // instead of raising the error for an unregistered rumble.
    if (!CanPlayRumbles(cgameGlob))
        return;
    RumbleState &state = State(localClientNum);
    const int r = CG_GetRumbleIndex(localClientNum, rumbleName);
    if (r < 0)
        Com_Error(ERR_DROP,
                  "\x15" "Could not play rumble '%s' because it was not registered and loaded.  Make sure to "
                  "\"precacheRumble\" before playing from script.",
                  rumbleName);
    const RumbleInfo *info = &state.infos[r];
    if (!info->index)
        Com_Error(ERR_DROP, "\x15" "Could not play rumble asset '%s' because it was not registered and loaded.",
                  rumbleName);
    const float zero[3] = {};
    if (sourceType == RUMBLESOURCE_POS)
        ASSERT((pos));
    // Entity rumbles pass a null position, but the duplicate test and the slot both take three
    // floats.
    const float *where = pos ? pos : zero;
    if (IsRumbleActive(state, info, cgameGlob->time, loop, sourceType, entityNum, where))
        return;
    // Choosing a slot changes nothing in it, so a source refused below leaves the table as it was.
    ActiveRumble *slot = FindClosestToDyingActiveRumble(state, cgameGlob);
    if (!SourceAccepts(localClientNum, rumbleName, info, sourceType, entityNum, where))
        return;
    slot->sourceType = sourceType;
    slot->entityNum = sourceType == RUMBLESOURCE_ENTITY ? entityNum : 0;
    slot->pos[0] = where[0];
    slot->pos[1] = where[1];
    slot->pos[2] = where[2];
    slot->startTime = cgameGlob->time;
    slot->loop = loop ? 1 : 0;
    slot->rumbleInfo = info;
    // Applied at once with the receiver position last set, so the motors respond without waiting
    // for the next CG_UpdateRumble.
    CG_ApplyRumbles(localClientNum, state.active, state.receiverPos);
}

void CG_PlayRumbleOnEntity(int localClientNum, const char *rumbleName, int entnum)
{
    CG_PlayRumble(localClientNum, rumbleName, false, RUMBLESOURCE_ENTITY, entnum, nullptr);
}

void CG_PlayRumbleOnPosition(int localClientNum, const char *rumbleName, const float *position)
{
    CG_PlayRumble(localClientNum, rumbleName, false, RUMBLESOURCE_POS, 0, position);
}

void CG_PlayRumbleLoopOnEntity(int localClientNum, const char *rumbleName, int entnum)
{
    CG_PlayRumble(localClientNum, rumbleName, true, RUMBLESOURCE_ENTITY, entnum, nullptr);
}

void CG_PlayRumbleLoopOnPosition(int localClientNum, const char *rumbleName, const float *position)
{
    CG_PlayRumble(localClientNum, rumbleName, true, RUMBLESOURCE_POS, 0, position);
}

void CG_PlayRumbleOnLocalPlayer(int localClientNum, const char *rumbleName)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT((cgameGlob && cgameGlob->nextSnap));
    if (cgameGlob && cgameGlob->nextSnap)
        CG_PlayRumbleOnEntity(localClientNum, rumbleName, cgameGlob->nextSnap->ps.clientNum);
}

void CG_PlayRumbleLoopOnLocalPlayer(int localClientNum, const char *rumbleName)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT((cgameGlob && cgameGlob->nextSnap));
    if (cgameGlob && cgameGlob->nextSnap)
        CG_PlayRumbleLoopOnEntity(localClientNum, rumbleName, cgameGlob->nextSnap->ps.clientNum);
}

// Stops the first rumble of that name on the entity and leaves further ones running; rumbles
// played on a position are passed over. The motors keep their strength until the next
// CG_ApplyRumbles.
void CG_StopRumble(int localClientNum, const char *rumbleName, int entnum)
{
    if (!rumbleName)
        return;
    for (ActiveRumble &ar : State(localClientNum).active) {
        if (ar.startTime <= 0 || !ar.rumbleInfo || ar.sourceType != RUMBLESOURCE_ENTITY || ar.entityNum != entnum)
            continue;
        char name[CG_PATH_SIZE];
        CL_GetConfigString(ar.rumbleInfo->index, name, sizeof(name));
        if (!std::strcmp(name, rumbleName)) {
            FreeRumble(&ar);
            return;
        }
    }
}

// Empties the table and, unlike CG_StopRumble, silences the motors and resets the debug values
// right away.
void CG_StopAllRumbles(int localClientNum)
{
    RumbleState &state = State(localClientNum);
    for (ActiveRumble &ar : state.active) {
        ar.rumbleInfo = nullptr;
        ar.startTime = 0;
    }
    GPad_SetLowRumble(0, 0.0f);
    GPad_SetHighRumble(0, 0.0f);
    GPad_StopRumble(0);
    state.lastLow = 0.0f;
    state.lastHigh = 0.0f;
}

void CG_SetRumbleReceiver(int localClientNum, int clientNum, const float *origin)
{
    RumbleState &state = State(localClientNum);
    state.receiverClientNum = clientNum;
    state.receiverPos[0] = origin[0];
    state.receiverPos[1] = origin[1];
    state.receiverPos[2] = origin[2];
}

// Ages the table without touching the motors; CG_ApplyRumbles has to follow for the change to be
// felt.
void CG_UpdateActiveRumbles(int localClientNum, ActiveRumble *activeRumbles)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    for (int i = 0; i < CG_MAX_ACTIVE_RUMBLES; ++i) {
        ActiveRumble &ar = activeRumbles[i];
        if (!ar.rumbleInfo || ar.startTime <= 0)
            continue;
        ASSERT(ValidSourceType(ar.sourceType));
        // A loop on an entity lasts while the entity is in the snapshot and carries
        // EF_LOOP_RUMBLE; losing either frees the slot, even in the middle of its duration.
        if (ar.loop && ar.sourceType == RUMBLESOURCE_ENTITY) {
            const centity_t *cent = EntityInSnapshot(localClientNum, ar.entityNum);
            const bool ownPlayer = cgameGlob->nextSnap && ar.entityNum == cgameGlob->nextSnap->ps.clientNum;
            // For the snapshot's own player the flag is read from the player state, for others
            // from the entity state.
            const int flags = !cent ? 0 : ownPlayer ? cgameGlob->nextSnap->ps.eFlags : cent->nextState.lerp.eFlags;
            if (!cent || !(flags & EF_LOOP_RUMBLE)) {
                FreeRumble(&ar);
                continue;
            }
        }
        // A rumble started at 1000 with a duration of 500 is due at 1500. A loop then takes the
        // current time as its new start and runs its graphs from the beginning; any other gives up
        // its slot.
        if (static_cast<float>(cgameGlob->time) >= static_cast<float>(ar.startTime) + ar.rumbleInfo->duration) {
            if (ar.loop)
                ar.startTime = cgameGlob->time;
            else
                FreeRumble(&ar);
        }
    }
}

// Drives the motors from the table and returns the controller, or -1 without a controller or
// client game. Rumbles are not added up: each motor takes its strongest value, so high 0.6 with
// low 0.2 and high 0.3 with low 0.5 give high 0.6 and low 0.5.
int CG_ApplyRumbles(int localClientNum, ActiveRumble *activeRumbles, const float *receiverPos)
{
    const int controller = Com_LocalClient_GetControllerIndex(localClientNum);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (controller == -1 || !cgameGlob)
        return -1;
    float maxHigh = -1.0f;
    float maxLow = -1.0f;
    bool counted = false;
    for (int i = 0; i < CG_MAX_ACTIVE_RUMBLES; ++i) {
        const ActiveRumble &ar = activeRumbles[i];
        if (!ar.rumbleInfo || ar.startTime <= 0)
            continue;
        ASSERT(ValidSourceType(ar.sourceType));
        float high;
        float low;
        if (!RumbleContribution(localClientNum, cgameGlob, ar, receiverPos, &high, &low))
            continue;
        // Tracked apart from the values, because a rumble that contributes 0 still counts and
        // updates the debug values.
        counted = true;
        maxHigh = high > maxHigh ? high : maxHigh;
        maxLow = low > maxLow ? low : maxLow;
    }
    if (!counted) {
        // The debug print keeps showing what the last counted rumbles drove.
        GPad_SetLowRumble(controller, 0.0f);
        GPad_SetHighRumble(controller, 0.0f);
        return controller;
    }
    GPad_SetLowRumble(controller, Clamp01(maxLow));
    GPad_SetHighRumble(controller, Clamp01(maxHigh));
    RumbleState &state = State(localClientNum);
    state.lastLow = maxLow;
    state.lastHigh = maxHigh;
    return controller;
}

void CG_DrawRumbleDebug(int localClientNum, const ActiveRumble *activeRumbles)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    const float up[3] = {0.0f, 0.0f, 1.0f};
    const float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < CG_MAX_ACTIVE_RUMBLES; ++i) {
        const ActiveRumble &ar = activeRumbles[i];
        if (!ar.rumbleInfo || ar.startTime <= 0 || !(ar.rumbleInfo->range > 0.0f))
            continue;
        vec3_t source;
        if (!SourcePosition(localClientNum, ar, source))
            continue;
        const float elapsed = static_cast<float>(cgameGlob->time - ar.startTime) / ar.rumbleInfo->duration;
        G_DebugCircleEx(source, ar.rumbleInfo->range, up, color, false, 0);
        // The outer circle shows the reach, and this one shrinks as time passes: a range of 400 at
        // half the duration draws 200.
        G_DebugCircleEx(source, ar.rumbleInfo->range * (1.0f - elapsed), up, color, false, 0);
    }
}

// Adds menu entries for the loaded definitions and gives them the shared dvars. It has to run
// after CG_RegisterRumbles, since the entries point at the graphs loaded there.
void CG_RegisterRumbleDevGui(int localClientNum)
{
    RumbleState &state = State(localClientNum);
    const dvar_t *duration =
        Dvar_RegisterFloat("cg_rumble_devgui_duration", 1.0f, 0.01f, 10.0f, 0, "Duration of rumble");
    const dvar_t *loop = Dvar_RegisterBool("cg_rumble_devgui_loop", false, 0, "Enable a looping rumble");
    for (int r = 1; r <= kLastRumbleIndex; ++r) {
        RumbleInfo &info = state.infos[r];
        if (!info.index)
            continue;
        char name[CG_PATH_SIZE];
        RumbleName(r, name, sizeof(name));
        char path[DEVGUI_MAX_PATH * 2];
        snprintf(path, sizeof(path), "Rumble/%s", name);
        // A path that already exists is skipped and not recorded, so this client will not later
        // remove an entry it did not add.
        if (DevGui_PathExists(path))
            continue;
        // Remembered so that the next CG_RegisterRumbles can remove the whole branch of this
        // rumble.
        I_strlcpy(state.devguiEntries[r], path, sizeof(state.devguiEntries[r]));
        AddGraphToDevGui(name, info.highRumbleGraph);
        // One graph may serve both motors; adding it twice would use the same path again.
        if (info.lowRumbleGraph != info.highRumbleGraph)
            AddGraphToDevGui(name, info.lowRumbleGraph);
        info.devguiDuration = duration;
        info.devguiLoop = loop;
        snprintf(path, sizeof(path), "Rumble/%s/Duration", name);
        DevGui_AddDvar(path, duration);
        snprintf(path, sizeof(path), "Rumble/%s/Loop", name);
        DevGui_AddDvar(path, loop);
    }
    // Keeps CG_UpdateRumble from registering again until another definition is loaded.
    state.devguiPending = false;
}

bool CG_IsRumbleDevGuiPending(int localClientNum)
{
    return State(localClientNum).devguiPending;
}

void CG_DrawRumbleValues(int localClientNum)
{
    const RumbleState &state = State(localClientNum);
    char text[64];
    snprintf(text, sizeof(text), "Rumble: Low %.3f, High %.3f\n", state.lastLow, state.lastHigh);
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    if (const Font *font = UI_GetFontHandle(placement, 0, 0.25f))
        UI_DrawText(placement, text, 0x7fffffff, font, 0.0f, 300.0f, 0, 0, 0.25f, kRumbleTextColour, 3,
                    localClientNum);
}

// The per-frame step. Slots are aged before they are applied, so a rumble that has just run out no
// longer drives the motors.
void CG_UpdateRumble(int localClientNum)
{
    if (State(localClientNum).devguiPending)
        CG_RegisterRumbleDevGui(localClientNum);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    RumbleState &state = State(localClientNum);
    // CanPlayRumbles is also false without a next snapshot; testing for that first keeps the table
    // running through such a gap instead of releasing its slots.
    if (!cgameGlob->nextSnap || CanPlayRumbles(cgameGlob)) {
        CG_UpdateActiveRumbles(localClientNum, state.active);
        CG_ApplyRumbles(localClientNum, state.active, state.receiverPos);
        if (CG_DvarBool("cg_drawrumbledebug", false))
            CG_DrawRumbleDebug(localClientNum, state.active);
        return;
    }
    // Only the leading run of used slots is released; the walk ends at the first free one.
    for (ActiveRumble &ar : state.active) {
        if (ar.startTime <= 0)
            break;
        FreeRumble(&ar);
        ar.sourceType = RUMBLESOURCE_INVALID;
    }
    // CG_ApplyRumbles does not run on this path, so the motors have to be silenced here or they
    // would hold their last strength.
    const int controller = Com_LocalClient_GetControllerIndex(localClientNum);
    if (controller != -1) {
        GPad_SetLowRumble(controller, 0.0f);
        GPad_SetHighRumble(controller, 0.0f);
    }
}

// Null only for an index outside the table. An index without a loaded definition yields a record
// whose index field is 0.
const RumbleInfo *CG_GetRumbleInfo(int localClientNum, int rumbleIndex)
{
    return rumbleIndex >= 0 && rumbleIndex < CG_MAX_RUMBLES ? &State(localClientNum).infos[rumbleIndex] : nullptr;
}

// Hands out the live table, so changes made through the pointer affect the next update.
ActiveRumble *CG_GetActiveRumbles(int localClientNum)
{
    return State(localClientNum).active;
}

const RumbleGraph *CG_GetRumbleGraphs(int localClientNum)
{
    return State(localClientNum).graphs;
}

// Gives the values before clamping, as of the last pass in which a rumble counted, so they can be
// non-zero while the motors are silent.
void CG_GetLastRumbleValues(int localClientNum, float *low, float *high)
{
    *low = State(localClientNum).lastLow;
    *high = State(localClientNum).lastHigh;
}

void CG_Rumble_RegisterStaticBuffers()
{
    track_static_alloc(s_rumble, sizeof(s_rumble), "rumbleGlobArray", TRACK_MISC);
}
