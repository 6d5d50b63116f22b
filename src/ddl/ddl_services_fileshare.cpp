/*
 * Passes each transfer call to its callback; without one, downloads return 0 and uploads return
 * -1.
 */
#include "ddl/ddl_services_fileshare.h"

uint32_t fileShareDownloadInterceptor::handleDownload(const void *data, uint32_t size)
{
    return m_callback ? m_callback(data, size, m_userData) : 0;
}

int32_t fileShareUploadInterceptor::handleUpload(void *buffer, uint32_t size, uint32_t offset)
{
    return m_callback ? m_callback(buffer, size, offset, m_userData) : -1;
}
