// The upload of a crash record to the crash-collection service as a multipart form. The record
// holds process memory (which may hold the service key and passwords): it goes out only when
// "sys_dumpUpload" is set, only to the host of "sys_dumpUploadHost", and over HTTPS unless that
// host is given as http://.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "qcommon/dvar.h"
#include "universal/q_shared.h"
#include "win32/win_minidump.h"
#include "win32/win_curl.h"
#include "win32/win_minidump_local.h"

enum : int {
    UPLOAD_URL_SIZE = 1024,
    UPLOAD_TOKEN_MAX = 256,
    UPLOAD_READ_BLOCK = 1024,
    UPLOAD_CONNECT_TIMEOUT_S = 10,
    UPLOAD_TIMEOUT_S = 60,
};

static const char *const UPLOAD_AGENT = "dedorove";
static const char *const UPLOAD_PATH = "/qa/dumps/upload/";
static const char *const FORM_BOUNDARY = "--MULTI-PARTS-FORM-DATA-BOUNDARY";
static const char *const DEFAULT_FORM_TOKEN = "3f0a7c19e2b84d6605c9a1f7b3e28d40";
static const char *const DEFAULT_SUBMITTER = "diraz";

static const dvar_t *sys_dumpUpload;
static const dvar_t *sys_dumpUploadHost;
static const dvar_t *sys_dumpUploadToken;
static char s_submitter[SYS_UPLOAD_SUBMITTER_SIZE];

void Sys_RegisterMinidumpDvars()
{
    sys_dumpUpload = Dvar_RegisterBool("sys_dumpUpload", false, DVAR_NOFLAG,
                                       "Upload crash dumps (they hold process memory) to sys_dumpUploadHost");
    sys_dumpUploadHost = Dvar_RegisterString("sys_dumpUploadHost", "", DVAR_NOFLAG,
                                             "Crash-collection host for dump uploads (host or host:port); HTTPS unless given as \"http://host\"");
    sys_dumpUploadToken = Dvar_RegisterString("sys_dumpUploadToken", DEFAULT_FORM_TOKEN, DVAR_NOFLAG,
                                              "Form token of the crash-collection service");
}

// The account the process runs as, looked up once.
static const char *Sys_GetSubmitterName()
{
    if (s_submitter[0])
        return s_submitter;
    passwd entry;
    passwd *found = nullptr;
    char buffer[1024];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found && found->pw_name[0])
        I_strlcpy(s_submitter, found->pw_name, sizeof(s_submitter));
    else
        I_strlcpy(s_submitter, DEFAULT_SUBMITTER, sizeof(s_submitter));
    return s_submitter;
}

// The HTTP library is loaded and started only while uploads are on: a server that uploads nothing
// keeps it and its TLS stack out of memory.
static const SysCurl *Sys_StartUploadLibrary()
{
    static bool started;
    const SysCurl *api = Sys_Curl();
    if (api && !started)
        started = api->global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return started ? api : nullptr;
}

void Sys_PrepareMinidumpUpload()
{
    if (sys_dumpUpload && Dvar_GetBool(sys_dumpUpload))
        Sys_StartUploadLibrary();
    Sys_GetSubmitterName();
}

// Quotes and line ends would end a form field early.
static void Sys_CopyFormValue(char *out, const char *text, int size)
{
    I_strlcpy(out, text, size);
    for (char *p = out; *p; ++p) {
        if (*p == '"' || *p == '\r' || *p == '\n')
            *p = '_';
    }
}

// The upload address from the host setting; false when uploads are off or the host is unusable.
static bool Sys_BuildUploadUrl(char *url, int size)
{
    if (!sys_dumpUpload || !Dvar_GetBool(sys_dumpUpload) || !sys_dumpUploadHost)
        return false;
    const char *host = Dvar_GetString(sys_dumpUploadHost);
    if (!host[0])
        return false;
    for (const char *p = host; *p; ++p) {
        if (static_cast<unsigned char>(*p) <= ' ' || *p == 0x7F)
            return false;
    }
    const bool hasScheme = !I_strnicmp(host, "https://", 8) || !I_strnicmp(host, "http://", 7);
    char base[UPLOAD_URL_SIZE];
    I_snprintf(base, sizeof(base), "%s%s", hasScheme ? "" : "https://", host);
    int length = static_cast<int>(std::strlen(base));
    while (length > 0 && base[length - 1] == '/')
        base[--length] = 0;
    return I_snprintf(url, size, "%s%s", base, UPLOAD_PATH) < size;
}

// The token and submitter fields, the file field with the dump, and the closing line; the
// length, or -1.
static int Sys_BuildUploadBody(const char *path, int fd, char *body, int size)
{
    const char *token = sys_dumpUploadToken ? Dvar_GetString(sys_dumpUploadToken) : DEFAULT_FORM_TOKEN;
    if (std::strlen(token) > UPLOAD_TOKEN_MAX)
        return -1;
    char tokenValue[UPLOAD_TOKEN_MAX + 1], submitter[SYS_UPLOAD_SUBMITTER_SIZE], fileName[SYS_DUMP_PATH_SIZE];
    Sys_CopyFormValue(tokenValue, token, sizeof(tokenValue));
    Sys_CopyFormValue(submitter, Sys_GetSubmitterName(), sizeof(submitter));
    Sys_CopyFormValue(fileName, path, sizeof(fileName));
    const char *fieldFormat = "--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n%s\r\n";
    int pos = 0;
    I_snprintfAppend(body, size, &pos, fieldFormat, FORM_BOUNDARY, "csrfmiddlewaretoken", tokenValue);
    I_snprintfAppend(body, size, &pos, fieldFormat, FORM_BOUNDARY, "submitter", submitter);
    I_snprintfAppend(body, size, &pos,
                     "--%s\r\nContent-Disposition: form-data; name=\"%s\"; filename=\"%s\"\r\nContent-Type: %s\r\n\r\n",
                     FORM_BOUNDARY, "file", fileName, "application/octet-stream");
    const int tailSize = 2 + 2 + static_cast<int>(std::strlen(FORM_BOUNDARY)) + 2 + 1;
    for (;;) {
        const int room = size - pos - tailSize;
        const ssize_t got = room > 0 ? read(fd, body + pos, room < UPLOAD_READ_BLOCK ? room : UPLOAD_READ_BLOCK) : 0;
        if (got <= 0)
            break;
        pos += static_cast<int>(got);
    }
    std::memcpy(body + pos, "\r\n", 2);
    pos += 2;
    pos += I_snprintf(body + pos, size - pos, "--%s--\r", FORM_BOUNDARY);
    return pos;
}

struct UploadReply {
    char location[SYS_UPLOAD_LOCATION_SIZE];
};

static size_t Sys_UploadHeader(char *data, size_t size, size_t count, void *user)
{
    UploadReply *reply = static_cast<UploadReply *>(user);
    const size_t length = size * count;
    if (length > 9 && !I_strnicmp(data, "Location:", 9)) {
        size_t start = 9;
        while (start < length && (data[start] == ' ' || data[start] == '\t'))
            ++start;
        size_t end = length;
        while (end > start && (data[end - 1] == '\r' || data[end - 1] == '\n'))
            --end;
        const size_t copy = end - start < sizeof(reply->location) - 1 ? end - start : sizeof(reply->location) - 1;
        std::memcpy(reply->location, data + start, copy);
        reply->location[copy] = 0;
    }
    return length;
}

static size_t Sys_UploadDiscard(char *, size_t size, size_t count, void *)
{
    return size * count;
}

// The page of the stored dump is shown as text (only printable characters); nothing opens it.
static void Sys_ReportUploadLocation(const char *location)
{
    char text[SYS_UPLOAD_LOCATION_SIZE + 96];
    int pos = I_snprintf(text, sizeof(text), "Dump uploaded: Your crash dump was successfully uploaded to '");
    for (const char *p = location; *p && pos < static_cast<int>(sizeof(text)) - 2; ++p)
        text[pos++] = *p >= ' ' && *p < 0x7F ? *p : '?';
    text[pos++] = '\'';
    text[pos] = 0;
    Sys_ShowCrashMessage(text);
}

static bool Sys_PostUpload(const char *url, const char *body, int bodyLength)
{
    const SysCurl *api = Sys_StartUploadLibrary();
    CURL *curl = api ? api->easy_init() : nullptr;
    if (!curl)
        return false;
    char contentLength[64];
    I_snprintf(contentLength, sizeof(contentLength), "Content-Length: %d", bodyLength);
    curl_slist *headers = api->slist_append(nullptr, "Accept: */*");
    headers = api->slist_append(headers, "Content-Type: multipart/form-data; boundary=--MULTI-PARTS-FORM-DATA-BOUNDARY");
    headers = api->slist_append(headers, contentLength);
    headers = api->slist_append(headers, "Expect:");
    UploadReply reply = {};
    api->easy_setopt(curl, CURLOPT_URL, url);
    api->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    api->easy_setopt(curl, CURLOPT_USERAGENT, UPLOAD_AGENT);
    api->easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    api->easy_setopt(curl, CURLOPT_POST, 1L);
    api->easy_setopt(curl, CURLOPT_POSTFIELDS, body);
    api->easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(bodyLength));
    api->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    api->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(UPLOAD_CONNECT_TIMEOUT_S));
    api->easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(UPLOAD_TIMEOUT_S));
    api->easy_setopt(curl, CURLOPT_HEADERFUNCTION, Sys_UploadHeader);
    api->easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
    api->easy_setopt(curl, CURLOPT_WRITEFUNCTION, Sys_UploadDiscard);
    const CURLcode result = api->easy_perform(curl);
    long status = 0;
    api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    api->slist_free_all(headers);
    api->easy_cleanup(curl);
    if (result != CURLE_OK || status < 200 || status >= 400)
        return false;
    if (status >= 300 && reply.location[0])
        Sys_ReportUploadLocation(reply.location);
    return true;
}

bool Sys_UploadMinidump(const char *path)
{
    char url[UPLOAD_URL_SIZE];
    if (!Sys_BuildUploadUrl(url, sizeof(url)))
        return false;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_size < 0 || info.st_size > 0x40000000) {
        close(fd);
        return false;
    }
    const int size = static_cast<int>(info.st_size) + SYS_UPLOAD_BODY_EXTRA;
    char *body = static_cast<char *>(std::calloc(size, 1));
    if (!body) {
        close(fd);
        return false;
    }
    const int bodyLength = Sys_BuildUploadBody(path, fd, body, size);
    close(fd);
    const bool uploaded = bodyLength > 0 && Sys_PostUpload(url, body, bodyLength);
    std::free(body);
    return uploaded;
}
