#pragma once
// The common layer's console variables: frame rate and time scale, developer switches, the
// console log, server and pause states, error texts for the menus and the bandwidth limits.
#include "qcommon/dvar.h"

extern const dvar_t *com_maxclients;
extern const dvar_t *com_freemoveScale;
extern const dvar_t *com_maxfps;
extern const dvar_t *com_report_syserrors;
extern const dvar_t *com_timescale;
extern const dvar_t *timescale;
extern const dvar_t *fixedtime;
extern const dvar_t *fixedtime_float;
extern const dvar_t *developer;
extern const dvar_t *developer_script;
extern const dvar_t *logfile;
extern const dvar_t *log_append;
extern const dvar_t *sv_paused;
extern const dvar_t *cl_paused;
extern const dvar_t *cl_paused_simple;
extern const dvar_t *sv_running;
extern const dvar_t *quit_on_error;
extern const dvar_t *long_blocking_call;
extern const dvar_t *sv_fakeServerLoad;
extern const dvar_t *sv_fakeServerLoadRand;
extern const dvar_t *masterServerName;
extern const dvar_t *authServerName;
extern const dvar_t *masterPort;
extern const dvar_t *authPort;
extern const dvar_t *ui_errorTitle;
extern const dvar_t *ui_errorMessage;
extern const dvar_t *ui_errorMessageDebug;
extern const dvar_t *band_dedicated;
extern const dvar_t *missingCommandWillError;

// Registers the common dvars; a second call keeps the values set in between.
void Com_InitDvars();
// The bandwidth a dedicated server needs ("band_dedicated").
int Com_GetDedicatedBandwidth();

// True while a map runs on the server (the read-only "sv_running").
bool Com_IsServerRunning();
