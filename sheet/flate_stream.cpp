#include "sheet/flate_stream.h"

#include <zlib.h>

#include <stdexcept>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace korvash {

QPDFObjectHandle NewCompactStream(QPDF& pdf, const std::string& data) {
  if (data.size() < kPlainStreamLimit) {
    auto stream = QPDFObjectHandle::newStream(&pdf);
    stream.replaceStreamData(data, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    return stream;
  }
  // A window larger than the data finds no longer matches; the hash table
  // follows the window (zlib's default pairing is window 15, level 8).
  int windowBits = 9;
  while (windowBits < 15 && (size_t{1} << windowBits) < data.size()) ++windowBits;
  const int memLevel = windowBits - 7;
  // The fastest level: the streams made here are a field's few hundred bytes
  // or a page of text, where a stronger level saves a few bytes per stream
  // at twice the time.
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, windowBits, memLevel, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("cannot compress a stream: out of memory");
  std::string compressed(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(compressed.data());
  z.avail_out = static_cast<uInt>(compressed.size());
  const int result = deflate(&z, Z_FINISH);
  compressed.resize(z.total_out);
  deflateEnd(&z);
  // deflateBound is enough for one call to finish.
  if (result != Z_STREAM_END) throw std::runtime_error("cannot compress a stream");
  auto stream = QPDFObjectHandle::newStream(&pdf);
  stream.replaceStreamData(compressed, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
  return stream;
}

}  // namespace korvash
