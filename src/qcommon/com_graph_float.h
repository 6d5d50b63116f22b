#pragma once
// Float graphs: curves of up to 32 knots loaded from "GRAPH_FLOAT_FILE" text files, evaluated by
// game code, editable in the developer menu and saved back to their files.
#include "devgui/devgui.h"
#include "universal/q_shared.h"

enum : int {
    GRAPH_FLOAT_MAX_KNOTS = 32,
    GRAPH_FLOAT_NAME_SIZE = 64,
    GRAPH_FLOAT_MAX_REGISTERED = 8,
};

struct GraphFloat {
    char name[GRAPH_FLOAT_NAME_SIZE]; // the file name
    vec2_t knots[GRAPH_FLOAT_MAX_KNOTS]; // x rises from 0 to 1
    int knotCount;
    float scale;
    DevGraph devguiGraph;
};

// The graph of that file, loaded on the first request; null for no name or when 8 are registered.
GraphFloat *GraphFloat_Register(const char *name);
// Loads the file into the record; a missing or malformed file is a drop error.
void GraphFloat_Load(GraphFloat *graph, const char *fileName, float scale);
// Parses the text after the file's identifier; a malformed text is a drop error. The entry
// point of the graph parser.
void GraphFloat_ParseBuffer(GraphFloat *graph, const char *buffer, const char *fileName);
float GraphFloat_GetValue(const GraphFloat *graph, float fraction);
void GraphFloat_SaveToFile(const GraphFloat *graph);
void GraphFloat_AddToDevGui(GraphFloat *graph, const char *menuPath);
// Forgets the registered graphs (quit).
void GraphFloat_Shutdown();
