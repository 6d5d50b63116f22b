/*
 * Accepts a graph and drops it; neither argument is read.
 */
#include "devgui/devgui_services_graph.h"

void DevGui_AddGraph(const char *path, DevGraph *graph)
{
}
