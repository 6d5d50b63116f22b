#include "support/zip_writer.h"

#include <minizip/zip.h>
#include <zlib.h>

bool ZipWriter_Write(const std::string &path, const std::vector<ZipWriterEntry> &entries)
{
    zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    bool ok = true;
    for (const ZipWriterEntry &entry : entries) {
        zip_fileinfo info = {};
        const int method = entry.compress ? Z_DEFLATED : 0;
        const int level = entry.compress ? Z_BEST_COMPRESSION : 0;
        if (zipOpenNewFileInZip(zf, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, level) != ZIP_OK) {
            ok = false;
            break;
        }
        if (!entry.data.empty() &&
            zipWriteInFileInZip(zf, entry.data.data(), static_cast<unsigned>(entry.data.size())) != ZIP_OK)
            ok = false;
        zipCloseFileInZip(zf);
        if (!ok)
            break;
    }
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}
