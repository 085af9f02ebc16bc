// The packet framer fed arbitrary bytes in arbitrary chunks. Input: byte 0 the prefix width
// (1 to 4), byte 1 the limit (in 16-byte steps), then chunks each led by its length byte.
// Every packet handed out must carry its own length and respect the limit; what is buffered
// never grows past the limit plus one chunk.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "framework/net/PacketFramer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  if (nSize < 2) return 0;
  const int nWidth = 1 + pData[0] % 4;
  const uint32_t nMax = static_cast<uint32_t>(nWidth) + 16u * pData[1];
  mosfact::PacketFramer framer(nWidth, nMax);
  size_t k = 2;
  while (k < nSize) {
    size_t nChunk = pData[k++];
    if (nChunk > nSize - k) nChunk = nSize - k;
    framer.Feed(pData + k, nChunk);
    k += nChunk;
    for (;;) {
      const uint8_t* p = nullptr;
      size_t n = 0;
      mosfact::PacketFramer::Result r = framer.Next(&p, &n);
      if (r == mosfact::PacketFramer::NEED_MORE) break;
      if (r != mosfact::PacketFramer::PACKET) return 0;  // the connection would close here
      uint32_t nLength = 0;
      for (int b = 0; b < nWidth; ++b) nLength = (nLength << 8) | p[b];
      if (nLength != n || n > nMax || n < static_cast<size_t>(nWidth)) abort();
    }
    if (framer.Buffered() > nMax + 255u) abort();
  }
  return 0;
}
