// The common layer's dvars, registered after the command line's first "set" pass and again
// when a latched dvar changed during start-up; registering again keeps the values.
#include "qcommon/com_dvars.h"

#include <climits>

#include "game/g_dvars.h"
#include "qcommon/com_sessionmode.h"
#include "win32/win_identity.h"

// These pointers are null until Com_InitDvars has run, so code that may run earlier has to test
// them, as the two getters at the end do. Dvars registered without a pointer here are reached by
// name, which makes the spelling of their names part of the interface.
const dvar_t *com_maxclients;
const dvar_t *com_freemoveScale;
const dvar_t *com_maxfps;
const dvar_t *com_report_syserrors;
// Two separate dvars with the same range and default. This one is also read-only and reset at game
// init, while timescale can be changed where cheats are allowed.
const dvar_t *com_timescale;
const dvar_t *timescale;
const dvar_t *fixedtime;
const dvar_t *fixedtime_float;
const dvar_t *developer;
const dvar_t *developer_script;
const dvar_t *logfile;
const dvar_t *log_append;
const dvar_t *sv_paused;
const dvar_t *cl_paused;
const dvar_t *cl_paused_simple;
const dvar_t *sv_running;
const dvar_t *quit_on_error;
const dvar_t *long_blocking_call;
const dvar_t *sv_fakeServerLoad;
const dvar_t *sv_fakeServerLoadRand;
const dvar_t *masterServerName;
const dvar_t *authServerName;
const dvar_t *masterPort;
const dvar_t *authPort;
const dvar_t *ui_errorTitle;
const dvar_t *ui_errorMessage;
const dvar_t *ui_errorMessageDebug;
// Set by Com_RegisterBandwidthDvars, the only one of the bandwidth dvars whose pointer is kept.
const dvar_t *band_dedicated;
const dvar_t *missingCommandWillError;

static const uint32_t NO_FLAGS = DVAR_NOFLAG;

// Zombies doubles the defaults for 2 to 8 players and leaves the larger sizes alone. Four players
// get 128000 in the other modes, 32000 each, and 256000 in zombies, 64000 each. The zombies value
// for 8 players, 512000, is thus above the 384000 for 12, but Com_InitDvars sets a zombies server
// to 8 clients, so the larger sizes are meant for the other modes.
static void Com_RegisterBandwidthDvars(bool zombies)
{
    Dvar_RegisterInt("band_demosystem", 64000, 0, INT_MAX, DVAR_CONFIG, "demo system bandwidth req'd");
    Dvar_RegisterInt("band_2players", zombies ? 128000 : 64000, 0, INT_MAX, DVAR_CONFIG, "2 player bandwidth req'd");
    Dvar_RegisterInt("band_4players", zombies ? 256000 : 128000, 0, INT_MAX, DVAR_CONFIG, "4 player bandwidth req'd");
    Dvar_RegisterInt("band_6players", zombies ? 384000 : 192000, 0, INT_MAX, DVAR_CONFIG, "8 player bandwidth req'd");
    Dvar_RegisterInt("band_8players", zombies ? 512000 : 256000, 0, INT_MAX, DVAR_CONFIG, "8 player bandwidth req'd");
    Dvar_RegisterInt("band_12players", 384000, 0, INT_MAX, DVAR_CONFIG, "12 player bandwidth req'd");
    Dvar_RegisterInt("band_18players", 580000, 0, INT_MAX, DVAR_CONFIG, "18 player bandwidth req'd");
    // No config flag here, unlike the sizes above. Com_GetDedicatedBandwidth reads this value.
    band_dedicated = Dvar_RegisterInt("band_dedicated", 2048000, 0, INT_MAX, NO_FLAGS, ">18 player bandwidth req'd");
}

// The order matters in a few places: a dvar has to be registered before its value is forced, and a
// forced value is written again on each call, so it replaces what the command line or an earlier
// call left there.
void Com_InitDvars()
{
    // Read once for the whole registration, so the session mode has to be settled before this
    // call. It decides the client count, the zombies menu dvars and the bandwidth defaults.
    const bool zombies = Com_SessionMode_IsZombiesGame();

    com_maxclients = Dvar_RegisterInt("com_maxclients", 18, 1, 18, DVAR_SERVERINFO,
                                      "Maximum amount of clients on the server");
    // Written as a value and not given as the default, because a value set on the command line
    // would win over a default. The upper bound stays 18, so this does not narrow the range for
    // later changes.
    if (zombies)
        Dvar_SetInt(com_maxclients, 8);
    com_freemoveScale = Dvar_RegisterFloat("com_freemoveScale", 1.0f, 0.0f, 5.0f, DVAR_CHEAT,
                                           "Scale how fast you move in com_freemove mode");
    Dvar_RegisterString("disconnected_ctrls", "", NO_FLAGS, "String representing the disconnected controllers");
    // The default of 60 gives frames of about 16.7 ms. COM_DEVHOST_WAIT_MSEC in com_devhost.cpp is
    // 16 to match one such frame, so a new default here calls for a look at that wait as well.
    com_maxfps = Dvar_RegisterInt("com_maxfps", 60, 0, 1000, DVAR_ARCHIVE, "Cap frames per second");
    Dvar_RegisterBool("grenade_indicators_enabled", true, DVAR_EXTERNAL, "Enables grenade indicators");
    Dvar_RegisterBool("throwback_enabled", true, DVAR_EXTERNAL, "Enables throwbacks");
    Dvar_RegisterBool("disable_vcs", false, DVAR_CONFIG, "Disables VCS");
    Dvar_RegisterBool("disable_vcs_viewmodel", false, DVAR_CONFIG, "Disables VCS viewmodel in the VCS UI menu");
    Dvar_RegisterInt("vcs_timelimit", 120, 0, INT_MAX, DVAR_CONFIG, "Sets the timelimit for the VCS easter egg");
    com_report_syserrors = Dvar_RegisterBool("com_report_syserrors", true, DVAR_CONFIG, "Enable syserror reporting");
    Dvar_RegisterBool("gts_validation_enabled", false, DVAR_CONFIG,
                      "Enables gametype settings validation in online modes");
    Dvar_RegisterBool("lui_checksum_enabled", false, DVAR_CONFIG, "Enables LUI checksums");
    Dvar_RegisterBool("lui_error_report", true, DVAR_CONFIG, "Enable LUI error reporting");
    // In milliseconds, so the default is one second.
    Dvar_RegisterInt("lui_error_report_delay", 1000, 0, INT_MAX, DVAR_CONFIG,
                     "Number of ms to wait for error report to send before restarting the EXE");
    // The lower bound of 0.001 lets the animation slow down to a thousandth of its speed but never
    // stop or run backwards; a scale of 0 is out of range. The two game timescales below use the
    // same bounds.
    Dvar_RegisterFloat("lui_timescale", 1.0f, 0.001f, 10.0f, DVAR_CHEAT, "Scale time of each frame of LUI animation");
    Dvar_RegisterBool("lui_disable_blur", false, NO_FLAGS, "Disable LUI blur");
    Dvar_RegisterBool("tu7_restoreBlur", true, DVAR_CONFIG, "Restore blur on com_error");
    // The zombie path dvars are registered in every mode, unlike the zombies menu dvars further
    // down, so code can look them up without asking for the mode first.
    Dvar_RegisterFloat("zombiemode_path_minz_bias", 50.0f, 0.0f, 200.0f, DVAR_GAME_INIT_RESET,
                       "Bias to prevent missing valid cells below the origin");
    Dvar_RegisterString("zombie_devgui", "", NO_FLAGS, "");
    Dvar_RegisterBool("zombie_useOldPathFallback", false, DVAR_GAME_INIT_RESET | DVAR_EXTERNAL,
                      "Whether to use the old method of finding closest node when pathfind fails");
    Dvar_RegisterBool("zombie_double_wide_checks", false, DVAR_GAME_INIT_RESET | DVAR_EXTERNAL,
                      "Whether to do double wide checks when finding a start node for a pathfinding check");
    Dvar_RegisterBool("spmode", false, DVAR_GAME_INFO, "Current game is a sp game");
    // These mode flags start as false, and nothing in this function turns them on.
    Dvar_RegisterBool("onlinegame", false, NO_FLAGS,
                      "Current game is an online game with stats, custom classes, unlocks");
    Dvar_RegisterBool("xblive_rankedmatch", false, NO_FLAGS, "Current game is a ranked match");
    Dvar_RegisterBool("xblive_privatematch", false, NO_FLAGS, "Current game is a private match");
    sv_fakeServerLoad = Dvar_RegisterInt("sv_fakeServerLoad", 0, 0, 500, NO_FLAGS,
                                         "Artificially load the server by this time in MS");
    sv_fakeServerLoadRand = Dvar_RegisterInt("sv_fakeServerLoadRand", 0, 0, 500, NO_FLAGS,
                                             "Additional server load to add randomly each frame");
    Dvar_RegisterBool("sv_forceunranked", false, NO_FLAGS, "");

    // A platform dvar exists only where it is true; nothing here registers a "false" version. Code
    // that looks one up has to take a missing dvar as a no, and one that is found holds the text
    // "true", not a bool.
    if (Com_IsConsoleClientPlatform())
        Dvar_RegisterString("consoleGame", "true", DVAR_READ_ONLY, "True if running on a console");
    // The platform is a single value, so at most one of the three names below is registered, next
    // to the general consoleGame.
    const int platform = Com_GetClientPlatform();
    if (platform == CLIENT_PLATFORM_XENON)
        Dvar_RegisterString("xenonGame", "true", DVAR_READ_ONLY, "True if running on XBox 360");
    if (platform == CLIENT_PLATFORM_PS3)
        Dvar_RegisterString("ps3Game", "true", DVAR_READ_ONLY, "True if running on PS3");
    if (platform == CLIENT_PLATFORM_WIIU)
        Dvar_RegisterString("wiiuGame", "true", DVAR_READ_ONLY, "True if running on WiiU");

    // The operator names the listing and authentication servers; none is built in.
    masterServerName = Dvar_RegisterString("masterServerName", "", DVAR_CHEAT,
                                           "Master server name for listing public inet games");
    authServerName = Dvar_RegisterString("authServerName", "", DVAR_CHEAT,
                                         "Authentication server name for listing public inet games");
    // The range is that of a 16-bit port number.
    masterPort = Dvar_RegisterInt("masterPort", 20810, 0, 65535, DVAR_CHEAT, "Master server port");
    authPort = Dvar_RegisterInt("authPort", 20800, 0, 65535, DVAR_CHEAT, "Auth server port");

    // Registered with 0 as the default but forced to 1 a few lines down. A command line that sets
    // developer to 2 therefore ends up with 1 here, and a higher level has to be set after this
    // function has run.
    developer = Dvar_RegisterInt("developer", 0, 0, 2, NO_FLAGS, "Enable development options");
    developer_script = Dvar_RegisterBool("developer_script", false, NO_FLAGS, "Enable developer script comments");
    // Development options are on in this configuration.
    Dvar_SetBool(developer_script, true);
    Dvar_SetInt(developer, 1);
    // The check below raises only 0: a command line that asks for 2, the synchronous write, keeps
    // it.
    logfile = Dvar_RegisterInt("logfile", 1, 0, 2, NO_FLAGS,
                               "Write to log file - 0 = disabled, 1 = async file write, 2 = Sync every write");
    // The console log cannot be switched off before start-up ends.
    if (Dvar_GetInt(logfile) == 0)
        Dvar_SetInt(logfile, 1);
    Dvar_RegisterBool("com_statmon", false, NO_FLAGS, "Draw stats monitor");
    com_timescale = Dvar_RegisterFloat("com_timescale", 1.0f, 0.001f, 10.0f,
                                       DVAR_CHEAT | DVAR_READ_ONLY | DVAR_GAME_INFO | DVAR_GAME_INIT_RESET,
                                       "Scale time of each frame");
    timescale = Dvar_RegisterFloat("timescale", 1.0f, 0.001f, 10.0f, DVAR_CHEAT | DVAR_GAME_INFO,
                                   "Scale time of each frame");
    // Both fixed rates start at 0 and go up to 1000. The float one takes steps the integer one
    // cannot hold, such as 16.67.
    fixedtime = Dvar_RegisterInt("fixedtime", 0, 0, 1000, DVAR_CHEAT, "Use a fixed time rate for each frame");
    fixedtime_float = Dvar_RegisterFloat("fixedtime_float", 0.0f, 0.0f, 1000.0f, DVAR_CHEAT,
                                         "Use a fixed time rate for each frame");
    long_blocking_call = Dvar_RegisterBool("long_blocking_call", false, NO_FLAGS, "Enable SCR_DrawPleaseWait dialog");
    // The pause dvars are integers from 0 to 2 and not bools, so a test for exactly 1 misses the
    // third state. Only the server's is read-only.
    sv_paused = Dvar_RegisterInt("sv_paused", 0, 0, 2, DVAR_READ_ONLY, "Pause the server");
    cl_paused = Dvar_RegisterInt("cl_paused", 0, 0, 2, NO_FLAGS, "Pause the client");
    cl_paused_simple = Dvar_RegisterBool("cl_paused_simple", false, NO_FLAGS,
                                         "Toggling pause won't do any additional special processing if true.");
    // Read-only, so neither a typed "set" nor the developer host tool can claim that a server is
    // running; the engine's code changes it. It starts as false and is what Com_IsServerRunning
    // reports.
    sv_running = Dvar_RegisterBool("sv_running", false, DVAR_READ_ONLY, "Server is running");
    Dvar_RegisterInt("com_voip_resume_time", 0, 0, INT_MAX, NO_FLAGS, "Time at which voip can resume");
    Dvar_RegisterBool("com_introPlayed", true, NO_FLAGS, "Intro movie has been played");
    Dvar_RegisterInt("com_desiredMenu", 0, 0, INT_MAX, NO_FLAGS, "Target menu to navigate to when possible");
    Dvar_RegisterBool("com_skipMovies", false, NO_FLAGS, "Skip intro movies");
    // hiDef and wideScreen are fixed to true as defaults here and do not follow the real video
    // mode at this point.
    Dvar_RegisterBool("hiDef", true, DVAR_READ_ONLY, "True if the game video is running in high-def.");
    Dvar_RegisterBool("wideScreen", true, DVAR_READ_ONLY,
                      "True if the game video is running in 16x9 aspect, false if 4x3.");
    Dvar_RegisterBool("doublesided_raycasts", false, DVAR_CHEAT, "turn on double sided ray casts");
    log_append = Dvar_RegisterBool("log_append", false, DVAR_ARCHIVE, "Open log file in append mode");
    Dvar_RegisterString("ui_mapname", "", DVAR_EXTERNAL, "Current map name");
    Dvar_RegisterString("ui_gametype", "", NO_FLAGS, "Current game type");
    // The default is also the upper bound, so a level set after 2020 needs a wider range before
    // its year can be stored.
    Dvar_RegisterInt("ui_levelEra", 2020, 0, 2020, NO_FLAGS,
                     "Int for the year/era of the current level. Default is 2020.");
    // In the other modes these two names are not registered here, so a lookup by name may find
    // nothing.
    if (zombies) {
        Dvar_RegisterString("ui_zm_mapstartlocation", "", NO_FLAGS, "Current zombie map start location");
        Dvar_RegisterBool("tu6_startMovieEarly", true, DVAR_CONFIG, "start zm_highrise load movie earlier");
    }
    // The only dvar here that accepts negative values; the other integers start at 0 or 1.
    Dvar_RegisterInt("ui_combatCurrScrollBarPos", 0, INT_MIN, INT_MAX, NO_FLAGS, "");
    Dvar_RegisterString("ui_deadquote", "", DVAR_EXTERNAL, "");
    Dvar_RegisterInt("ui_mapCount", 0, 0, INT_MAX, NO_FLAGS, "Number of maps the player has");
    Dvar_RegisterInt("uiscript_debug", 0, 0, 2, NO_FLAGS, "spam debug info for the ui script");
    // The three error texts are read-only for the console and are kept as pointers, so that the
    // code reporting an error can fill them without a lookup.
    ui_errorTitle = Dvar_RegisterString("ui_errorTitle", "", DVAR_READ_ONLY, "Title of the most recent error message");
    ui_errorMessage = Dvar_RegisterString("ui_errorMessage", "", DVAR_READ_ONLY, "Most recent error message");
    ui_errorMessageDebug = Dvar_RegisterString("ui_errorMessageDebug", "", DVAR_READ_ONLY,
                                               "Most recent debug error message");
    Dvar_RegisterBool("ui_autoContinue", false, NO_FLAGS, "Automatically 'click to continue' after loading a level");
    Dvar_RegisterFloat("creditsScrollScale", 1.0f, 0.0f, 100.0f, NO_FLAGS, "credits scroll speed");
    Dvar_RegisterInt("ui_drawSpinnerAfterMovie", 0, 0, 1, NO_FLAGS, "True");
    Dvar_RegisterInt("all_players_are_connected", 0, 0, INT_MAX, DVAR_EXTERNAL, "");
    Dvar_RegisterBool("scr_hostmigrationtest", false, NO_FLAGS, "");
    quit_on_error = Dvar_RegisterBool("quit_on_error", false, NO_FLAGS, "");
    // The pointer is kept only for the forced value at the end of this block. The default stays 0,
    // but the dvar leaves this function at 1 on each call.
    const dvar_t *debugShowViewpos = Dvar_RegisterInt("debug_show_viewpos", 0, 0, 1, NO_FLAGS, "");
    Dvar_RegisterInt("scr_wagerTier", 0, 0, INT_MAX, NO_FLAGS, "");
    Dvar_RegisterInt("scr_killcam", 0, 0, INT_MAX, NO_FLAGS, "");
    Dvar_RegisterInt("scr_numLives", 0, 0, INT_MAX, NO_FLAGS, "");
    Dvar_RegisterString("debug_protocol", "", NO_FLAGS, "");
    Dvar_RegisterString("nextarena", "", NO_FLAGS, "");
    Dvar_RegisterBool("ClickToContinue", false, NO_FLAGS, "");
    Dvar_RegisterString("demoname", "", NO_FLAGS, "");
    Dvar_RegisterString("createfx", "", NO_FLAGS, "");
    Dvar_RegisterString("saved_gameskill", "", DVAR_EXTERNAL, "");
    Dvar_RegisterString("war_sb", "", NO_FLAGS, "");
    Dvar_RegisterString("scr_allies", "", NO_FLAGS, "");
    Dvar_RegisterString("scr_axis", "", NO_FLAGS, "");
    Dvar_RegisterInt("scr_wagerBet", 0, 0, INT_MAX, NO_FLAGS, "");
    Dvar_RegisterBool("miniscoreboardhide", false, NO_FLAGS, "");
    Dvar_RegisterString("war_a", "", NO_FLAGS, "");
    Dvar_RegisterString("war_b", "", NO_FLAGS, "");
    Dvar_RegisterString("war_c", "", NO_FLAGS, "");
    Dvar_RegisterString("war_d", "", NO_FLAGS, "");
    Dvar_RegisterString("war_e", "", NO_FLAGS, "");
    Dvar_SetInt(debugShowViewpos, 1);

    Com_RegisterBandwidthDvars(zombies);
    // The path dvars of the game module are registered along with the common ones, so they too are
    // registered again whenever this function runs a second time.
    G_RegisterPathDvars();
    missingCommandWillError = Dvar_RegisterBool("missingCommandWillError", false, DVAR_CONFIG,
                                                "When true a missing command or config file will cause an ERR_DROP.");
}

// Gives 0 before Com_InitDvars has registered the dvar. A caller cannot tell that from a
// configured 0, which the range allows.
int Com_GetDedicatedBandwidth()
{
    return band_dedicated ? Dvar_GetInt(band_dedicated) : 0;
}

// Can be asked at any time: before registration the pointer is null, the second test is skipped
// and the answer is false.
bool Com_IsServerRunning()
{
    return sv_running && Dvar_GetBool(sv_running);
}
