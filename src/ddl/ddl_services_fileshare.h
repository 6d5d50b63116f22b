#pragma once
// The file-share code's transfer interceptors, until the online storage is built: each forwards
// its data, with the interceptor's user data, to the callback the file-share code registered.
#include <cstdint>

#include "Nimbrel/bdLobby/bdContentStreaming/bdHTTPWrapper.h"

using fileShareDownloadCallback = uint32_t (*)(const void *data, uint32_t size, void *userData);
using fileShareUploadCallback = int32_t (*)(void *buffer, uint32_t size, uint32_t offset, void *userData);

class fileShareDownloadInterceptor : public bdDownloadInterceptor {
public:
    fileShareDownloadInterceptor(fileShareDownloadCallback callback, void *userData)
        : m_callback(callback), m_userData(userData)
    {
    }
    uint32_t handleDownload(const void *data, uint32_t size) override;

private:
    fileShareDownloadCallback m_callback;
    void *m_userData;
};

class fileShareUploadInterceptor : public bdUploadInterceptor {
public:
    fileShareUploadInterceptor(fileShareUploadCallback callback, void *userData)
        : m_callback(callback), m_userData(userData)
    {
    }
    int32_t handleUpload(void *buffer, uint32_t size, uint32_t offset) override;

private:
    fileShareUploadCallback m_callback;
    void *m_userData;
};
