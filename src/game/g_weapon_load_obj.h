#pragma once
// The accuracy graphs of AI and bots, read from loose files for each weapon definition the
// weapon loader reads: "accuracy/aivsai/<name>" and "accuracy/aivsplayer/<name>".
struct WeaponDef;

enum : int {
    ACCURACY_GRAPH_MAX_KNOTS = 16,
    ACCURACY_GRAPH_MAX_TEXT = 20480,
};

struct AccuracyGraph {
    float knots[ACCURACY_GRAPH_MAX_KNOTS][2]; // distance fraction, accuracy
    int knotCount;
};

// A whole graph file as read: the "WEAPONACCUFILE" header, then the knot count and the pairs.
// False, warned with the file's name, when it is no valid graph.
bool G_ParseAccuracyGraphFile(const char *fileName, const char *data, int size, AccuracyGraph *graph);
// Both graphs of the definition; false when one fails to load.
bool G_ParseWeaponAccurayGraphs(WeaponDef *weapDef);
