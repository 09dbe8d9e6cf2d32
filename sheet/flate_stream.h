#pragma once
// New streams of a PDF document, compressed as they are made.

#include <string>

class QPDF;
class QPDFObjectHandle;

namespace korvash {

// A stream of pdf holding data compressed with Flate (/Filter /FlateDecode).
// The compressor's window and hash table are sized to the data: most of the
// filler's streams are a field's appearance of a few hundred bytes, and
// zlib's default state (a quarter of a megabyte, allocated and cleared for
// every stream, then given back to the system) cost the fill more than all
// the rest of its work. The writer copies such a stream as it is.
QPDFObjectHandle NewFlateStream(QPDF& pdf, const std::string& data);

}  // namespace korvash
