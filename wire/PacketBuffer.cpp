#include "wire/PacketBuffer.h"

#include <string.h>

#include <algorithm>

unsigned char* PacketBuffer::TakeRoom(int n) {
  if (nBlockFree < n) {
    const int nBlock = std::max(n, kBlockBytes);
    lstBlocks.push_back(std::make_unique<unsigned char[]>(nBlock));
    pBlockNext = lstBlocks.back().get();
    nBlockFree = nBlock;
  }
  unsigned char* pRoom = pBlockNext;
  pBlockNext += n;
  nBlockFree -= n;
  return pRoom;
}

int PacketBuffer::ReserveInNewChunk(int n) {
  n = std::max(n, 0);
  if (nTailFree < n) {
    // A 2-byte field opens a 10-byte chunk, leaving 8 bytes for the fields that follow.
    const int nCapacity = std::max(n, kMinChunk);
    if (lstChunks.empty()) lstChunks.reserve(32);  // a request's fields, without regrowing
    lstChunks.push_back(PacketChunk{nCapacity, 0, TakeRoom(nCapacity)});
    nTailFree = nCapacity;
    // nLength has not grown yet, so it is the position of the new chunk's first byte.
    nTailStart = nLength;
  }
  const int nPosition = nLength;
  if (n > 0) {
    nTailFree -= n;
    lstChunks.back().nUsed += n;
    nLength += n;
  }
  return nPosition;
}

unsigned char* PacketBuffer::FindPointer(int nPosition) const {
  if (nPosition < 0) return nullptr;
  int nStart = 0;
  for (const PacketChunk& chunk : lstChunks) {
    // Positions run over used bytes, not capacity, so space abandoned in an older chunk has no
    // position.
    if (nPosition < nStart + chunk.nUsed) return chunk.pData + (nPosition - nStart);
    nStart += chunk.nUsed;
  }
  return nullptr;
}

bool PacketBuffer::CopyRange(unsigned char* pDst, int nDstCapacity, int nFirst, int nLast) const {
  bool bTookPart = false;
  int nStart = 0;
  int nCopied = 0;
  for (const PacketChunk& chunk : lstChunks) {
    // Starts only grow: no chunk after one that starts beyond the range takes part.
    if (nStart > nLast) break;
    const int nEnd = nStart + chunk.nUsed;
    if (nFirst <= nEnd) {
      bTookPart = true;
      const int nFrom = std::max(nFirst, nStart) - nStart;
      const int nTo = std::min(nLast, nEnd - 1) - nStart;
      const int nCount = std::min(nTo - nFrom + 1, nDstCapacity - nCopied);
      if (nCount > 0) {
        memcpy(pDst + nCopied, chunk.pData + nFrom, nCount);
        nCopied += nCount;
      }
    }
    nStart = nEnd;
  }
  return bTookPart;
}

bool PacketBuffer::DropBack(int n) {
  n = std::min(std::max(n, 0), nLength);
  int nLeft = n;
  while (!lstChunks.empty()) {
    PacketChunk& tail = lstChunks.back();
    // A chunk emptied exactly stays as the tail. Dropping 10 bytes from chunks using 6 and 4
    // removes the last one and keeps the first with nUsed 0.
    if (nLeft > tail.nUsed) {
      nLeft -= tail.nUsed;
      lstChunks.pop_back();
      continue;
    }
    tail.nUsed -= nLeft;
    nTailFree = tail.nCapacity - tail.nUsed;
    nLength -= n;
    nTailStart = nLength - tail.nUsed;
    break;
  }
  return true;
}
