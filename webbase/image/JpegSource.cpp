#include "webbase/image/JpegSource.h"

#include <jerror.h>

namespace {
struct MemorySource {
  jpeg_source_mgr pub;
  FILE* infile;  // always null: the data are in memory
  const JOCTET* start;
  boolean start_of_file;
};

// What a decoder that runs past the data is fed: an end-of-image marker.
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

// The whole data are in the buffer from the start, so only data that are
// empty from the start are an empty file.
void init_source(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
  src->start_of_file = src->pub.bytes_in_buffer == 0 ? TRUE : FALSE;
}

// All the data were handed over at once, so a refill means the decoder ran
// past the end: as libjpeg's own file source does, an empty input is an
// error, and a truncated one gets a warning and an end-of-image marker.
boolean fill_input_buffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
  if (src->start_of_file) ERREXIT(cinfo, JERR_INPUT_EMPTY);
  WARNMS(cinfo, JWRN_JPEG_EOF);
  src->pub.next_input_byte = kEndOfImage;
  src->pub.bytes_in_buffer = sizeof kEndOfImage;
  src->start_of_file = FALSE;
  return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long num_bytes) {
  if (num_bytes <= 0) return;
  auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
  while (static_cast<size_t>(num_bytes) > src->pub.bytes_in_buffer) {
    num_bytes -= static_cast<long>(src->pub.bytes_in_buffer);
    fill_input_buffer(cinfo);
  }
  src->pub.next_input_byte += num_bytes;
  src->pub.bytes_in_buffer -= static_cast<size_t>(num_bytes);
}

void term_source(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
  src->pub.next_input_byte = nullptr;
  src->start = nullptr;
}
}  // namespace

void jpeg_readin_src(j_decompress_ptr cinfo, const unsigned char* data, long n) {
  if (!cinfo->src) {
    cinfo->src = static_cast<jpeg_source_mgr*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemorySource)));
  }
  auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
  src->pub.init_source = init_source;
  src->pub.fill_input_buffer = fill_input_buffer;
  src->pub.skip_input_data = skip_input_data;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = term_source;
  src->infile = nullptr;
  src->start = data;
  src->pub.next_input_byte = data;
  src->pub.bytes_in_buffer = n > 0 ? static_cast<size_t>(n) : 0;
  src->start_of_file = FALSE;
}
