// A fast zlib stream for the rows of a picture (the PNG writer's image data).
//
// A formula's picture is mostly background with a little ink, and a general
// compressor spends most of its time looking for matches that pictures do not
// have. This one looks only where a picture repeats: the byte before (a run),
// the pixel before (two bytes back, a run of grey-and-alpha pixels) and the
// same place in the row above; each block gets Huffman codes of its own. The
// stream is standard deflate in the zlib wrapper (RFC 1950/1951), read by any
// PNG reader.
#pragma once

#include <cstddef>
#include <string>

// Appends the zlib stream of n bytes to *out; rowBytes is the distance to the
// row above (0: none). False only when memory runs out.
bool ZlibPictureStream(const unsigned char* data, size_t n, size_t rowBytes, std::string* out);
