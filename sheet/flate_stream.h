#pragma once
// New streams of a PDF document, compressed as they are made when that pays.

#include <cstddef>
#include <string>

class QPDF;
class QPDFObjectHandle;

namespace korvash {

// A stream of pdf holding data, compressed with Flate (/Filter /FlateDecode)
// unless it is shorter than kPlainStreamLimit. The compressor's window and
// hash table are sized to the data: zlib's default state (a quarter of a
// megabyte, allocated and cleared for every stream) cost the fill more than
// all the rest of its work. Most of the filler's streams are a field's
// appearance of a hundred or two bytes, which Flate hardly shortens while
// its Huffman tables alone cost some 40,000 instructions a stream: those
// are stored as they are, and the sheet is smaller for it, since each saves
// its /Filter entry. The writer must then be told not to compress streams
// (QPDFWriter::setCompressStreams(false)), or it packs them with its own
// default state after all.
inline constexpr std::size_t kPlainStreamLimit = 512;
QPDFObjectHandle NewCompactStream(QPDF& pdf, const std::string& data);

}  // namespace korvash
