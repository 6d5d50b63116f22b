/*
 * Compresses a stats blob in a single deflate call and cuts the buffer to the bytes produced.
 */
#include "support/stats_upload_writer.h"

#include <zlib.h>

std::vector<uint8_t> StatsUpload_Deflate(const std::vector<uint8_t> &blob)
{
    std::vector<uint8_t> out(blob.size() + 64);
    z_stream stream = {};
    // The negative window bits leave out zlib's header and checksum; 13 gives an 8,192-byte
    // window.
    deflateInit2(&stream, 9, Z_DEFLATED, -13, 1, Z_DEFAULT_STRATEGY);
    stream.next_in = const_cast<uint8_t *>(blob.data());
    stream.avail_in = static_cast<uInt>(blob.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}
