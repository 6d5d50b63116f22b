/*
 * Loads curves from text files into a fixed array, evaluates them and lets the developer menu edit
 * and save them. Registering looks a name up first, and on a miss loads the file, parses and
 * checks its knots and adds the graph to the menu. The menu works directly on the record's knots
 * and count, so edits show in the next evaluation. Knot heights stay within 0 to 1, and the
 * record's scale turns them into the values callers receive.
 */
#include "qcommon/com_graph_float.h"

#include <cstdlib>
#include <cstring>

#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_rawfile.h"
#include "qcommon/files.h"
#include "universal/assertive.h"
#include "universal/com_quat.h"
#include "universal/q_parse.h"
#include "win32/win_shared.h"

static const char GRAPH_FLOAT_IDENT[] = "GRAPH_FLOAT_FILE";

// Callers and the developer menu hold pointers into this array, so a record must stay in its slot
// once registered.
static GraphFloat s_graphs[GRAPH_FLOAT_MAX_REGISTERED];
static int s_graphCount;

// Ends the parse session also when the parser raises.
class GraphParseSession {
public:
    explicit GraphParseSession(const char *fileName) { Com_BeginParseSession(fileName); }
    ~GraphParseSession() { Com_EndParseSession(); }
    GraphParseSession(const GraphParseSession &) = delete;
    GraphParseSession &operator=(const GraphParseSession &) = delete;
};

static bool GraphFloat_IsListEnd(const char *token)
{
    return !token[0] || !std::strcmp(token, "}");
}

// The knots must suit the evaluator: at least two, x rising to exactly 1, y within [0, 1].
static bool GraphFloat_KnotsValid(const GraphFloat *graph)
{
    if (graph->knotCount < 2 || graph->knots[graph->knotCount - 1][0] != 1.0f)
        return false;
    for (int i = 0; i < graph->knotCount; ++i) {
        const float y = graph->knots[i][1];
        // The negated range test also rejects a NaN height. Equal x values pass: 0, 0.5, 0.5, 1 is
        // accepted, while 0, 0.5, 0.4, 1 is not.
        if (!(y >= 0.0f && y <= 1.0f) || (i && graph->knots[i][0] < graph->knots[i - 1][0]))
            return false;
    }
    return true;
}

// Reads the knot pairs up to the end of the text or a closing brace; the number read.
static int GraphFloat_ReadKnots(GraphFloat *graph, const char **text)
{
    int read = 0;
    for (;;) {
        const char *x = Com_Parse(text);
        if (GraphFloat_IsListEnd(x))
            return read;
        // Converted before the next Com_Parse call, so the first token need not outlive it.
        const float knotX = static_cast<float>(std::atof(x));
        const char *y = Com_Parse(text);
        // An x without its y is dropped, so "2" followed by "0 0 1" yields one knot and then fails
        // the caller's count check.
        if (GraphFloat_IsListEnd(y))
            return read;
        // A 33rd complete pair is not stored; the result of 33 tells the caller there were too
        // many, as opposed to exactly 32.
        if (read == GRAPH_FLOAT_MAX_KNOTS)
            return read + 1;
        graph->knots[read][0] = knotX;
        graph->knots[read][1] = static_cast<float>(std::atof(y));
        ++read;
    }
}

void GraphFloat_ParseBuffer(GraphFloat *graph, const char *buffer, const char *fileName)
{
    // Set first because the error messages below print it; it also serves as the lookup key and as
    // the path for saving.
    I_strlcpy(graph->name, fileName, sizeof(graph->name));
    int count;
    int read;
    {
        GraphParseSession session(fileName);
        const char *text = buffer;
        count = std::atoi(Com_Parse(&text));
        read = GraphFloat_ReadKnots(graph, &text);
    }
    // Checked before the count is stored, so knotCount never exceeds the array. The parse session
    // has already been closed by the inner block.
    if (read > GRAPH_FLOAT_MAX_KNOTS)
        Com_Error(ERR_DROP, "\x15GraphFloat_ParseBuffer: File [%s] has too many knots.  Max is [%d]\n", graph->name,
                  static_cast<int>(GRAPH_FLOAT_MAX_KNOTS));
    graph->knotCount = read;
    // The count written at the top of the file must equal the pairs found, which catches a cut-off
    // list as well as surplus knots.
    if (read != count || !GraphFloat_KnotsValid(graph))
        Com_Error(ERR_DROP, "\x15GraphFloat_ParseBuffer: Error parsing graph file [%s]", graph->name);
}

void GraphFloat_Load(GraphFloat *graph, const char *fileName, float scale)
{
    std::memset(graph, 0, sizeof(*graph));
    char loadBuffer[INFO_STRING_FILE_BUFFER_SIZE];
    const char *text = Com_LoadInfoString(fileName, "graph file", GRAPH_FLOAT_IDENT, loadBuffer);
    // Knots are copied out as numbers, so the record keeps nothing that points into the stack
    // buffer.
    GraphFloat_ParseBuffer(graph, text, fileName);
    graph->scale = scale;
}

float GraphFloat_GetValue(const GraphFloat *graph, float fraction)
{
    ASSERT_MSG((0.0f) <= (fraction) && (fraction) <= (1.0f), "fraction not in [0.0f, 1.0f]\n\t%g not in [%g, %g]",
               fraction, 0.0f, 1.0f);
    // Written as a negation so that NaN also becomes 0. The clamp keeps the evaluator in range
    // even where the assertion does not stop execution.
    if (!(fraction >= 0.0f))
        fraction = 0.0f;
    else if (fraction > 1.0f)
        fraction = 1.0f;
    // A knot height of 0.25 with a scale of 200 gives 50.
    return Com_EvaluateKnotGraph(graph->knotCount, graph->knots, fraction) * graph->scale;
}

void GraphFloat_SaveToFile(const GraphFloat *graph)
{
    const fileHandle_t file = FS_FOpenTextFileWrite(graph->name);
    if (!file) {
        Com_PrintError(CON_CHANNEL_AI, "GraphFloat_SaveToFile: Could not save file [%s].\n", graph->name);
        return;
    }
    ASSERT((graph->knotCount));
    // Identifier, count, then pairs: the order the loader expects. The scale is not written, and
    // knots are rounded to four decimals, so 0.33333 comes back as 0.3333.
    FS_Printf(file, "%s\n\n%d\n", GRAPH_FLOAT_IDENT, graph->knotCount);
    for (int i = 0; i < graph->knotCount; ++i)
        FS_Printf(file, "%.4f %.4f\n", graph->knots[i][0], graph->knots[i][1]);
    FS_FCloseFile(file);
    Com_Printf(CON_CHANNEL_AI, "^7GraphFloat_SaveToFile: Successfully saved file [%s\\%s].\n", Sys_GetExeDirectory(),
               graph->name);
}

static void GraphFloat_DevGuiEvent(const DevGraph *devguiGraph, int event, int)
{
    // Other menu events need no action, because the menu has already changed the shared knots.
    if (event == DEVGUI_GRAPH_EVENT_SAVE)
        GraphFloat_SaveToFile(static_cast<const GraphFloat *>(devguiGraph->data));
}

static void GraphFloat_DevGuiText(const DevGraph *devguiGraph, float fraction, float value, char *text, int textSize)
{
    const GraphFloat *graph = static_cast<const GraphFloat *>(devguiGraph->data);
    // The menu passes the unscaled height; scaling it here shows the same number
    // GraphFloat_GetValue would return.
    I_snprintf(text, textSize, "Fraction: %.3f, Value: %.3f", fraction, value * graph->scale);
}

void GraphFloat_AddToDevGui(GraphFloat *graph, const char *menuPath)
{
    DevGraph &devguiGraph = graph->devguiGraph;
    devguiGraph.knots = graph->knots;
    // Passed by address so that the menu can change the number of knots as well as their
    // positions.
    devguiGraph.knotCount = &graph->knotCount;
    devguiGraph.knotCountMax = GRAPH_FLOAT_MAX_KNOTS;
    devguiGraph.eventCallback = GraphFloat_DevGuiEvent;
    devguiGraph.textCallback = GraphFloat_DevGuiText;
    devguiGraph.data = graph;
    DevGui_AddGraph(menuPath, &devguiGraph);
}

GraphFloat *GraphFloat_Register(const char *name)
{
    if (!name || !name[0])
        return nullptr;
    for (int i = 0; i < s_graphCount; ++i) {
        if (!I_stricmp(s_graphs[i].name, name))
            return &s_graphs[i];
    }
    if (s_graphCount == GRAPH_FLOAT_MAX_REGISTERED)
        return nullptr;
    GraphFloat *graph = &s_graphs[s_graphCount];
    GraphFloat_Load(graph, name, 1.0f);
    // Counted only after loading succeeds, so a file that raises an error leaves the slot free for
    // the next request.
    ++s_graphCount;
    GraphFloat_AddToDevGui(graph, va("Graphs/%s", name));
    return graph;
}

void GraphFloat_Shutdown()
{
    // Clears the records in place; a pointer obtained earlier then sees a zeroed graph, so graphs
    // must be registered again before use.
    std::memset(s_graphs, 0, sizeof(s_graphs));
    s_graphCount = 0;
}
