/*
 * Loads the HTTP library at run time and hands its calls out as a table of function pointers. The
 * first Sys_Curl call runs LoadCurl, which opens the library and fills s_curl; later calls reuse
 * that outcome, whether it was success or failure.
 */
#include "win32/win_curl.h"

#include <dlfcn.h>

#include <mutex>

#include "qcommon/com_print.h"

namespace {
SysCurl s_curl;
bool s_curlLoaded;
std::once_flag s_curlOnce;

// Stores the address even when it is null, so a failed load can leave s_curl partly filled.
// Sys_Curl therefore goes by s_curlLoaded and not by the table.
template <typename T> bool Bind(void *library, T *slot, const char *name)
{
    *slot = reinterpret_cast<T>(dlsym(library, name));
    return *slot != nullptr;
}

bool LoadCurl()
{
    void *library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "The HTTP library could not be loaded: %s\n", dlerror());
        return false;
    }
    SysCurl &c = s_curl;
    // The chain stops at the first missing name, so dlerror below still describes that one.
    const bool bound = Bind(library, &c.global_init, "curl_global_init") &&
                       Bind(library, &c.global_init_mem, "curl_global_init_mem") &&
                       Bind(library, &c.global_cleanup, "curl_global_cleanup") &&
                       Bind(library, &c.easy_init, "curl_easy_init") &&
                       Bind(library, &c.easy_setopt, "curl_easy_setopt") &&
                       Bind(library, &c.easy_perform, "curl_easy_perform") &&
                       Bind(library, &c.easy_getinfo, "curl_easy_getinfo") &&
                       Bind(library, &c.easy_strerror, "curl_easy_strerror") &&
                       Bind(library, &c.easy_cleanup, "curl_easy_cleanup") &&
                       Bind(library, &c.slist_append, "curl_slist_append") &&
                       Bind(library, &c.slist_free_all, "curl_slist_free_all") &&
                       Bind(library, &c.multi_init, "curl_multi_init") &&
                       Bind(library, &c.multi_add_handle, "curl_multi_add_handle") &&
                       Bind(library, &c.multi_remove_handle, "curl_multi_remove_handle") &&
                       Bind(library, &c.multi_perform, "curl_multi_perform") &&
                       Bind(library, &c.multi_poll, "curl_multi_poll") &&
                       Bind(library, &c.multi_info_read, "curl_multi_info_read") &&
                       Bind(library, &c.multi_cleanup, "curl_multi_cleanup");
    if (!bound) {
        // Printed before dlclose, which could replace the pending error text.
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "The HTTP library lacks a call the program needs: %s\n", dlerror());
        dlclose(library);
        return false;
    }
    // Kept loaded for the life of the process: its global state outlives any one user.
    return true;
}
} // namespace

const SysCurl *Sys_Curl()
{
    // Threads that arrive during the load wait here until it is done. A failed load is not tried
    // again.
    std::call_once(s_curlOnce, [] { s_curlLoaded = LoadCurl(); });
    return s_curlLoaded ? &s_curl : nullptr;
}
