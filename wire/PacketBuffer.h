// The scratch buffer one packet is assembled in.
//
// Bytes once written never move: storage grows by whole chunks, so the address of a position
// stays valid until that position is dropped or the buffer is destroyed. That is what lets
// an encoder reserve a length field, write what it counts, and go back to fill it in. The
// bytes of one Reserve always lie in one chunk. Fresh chunks are zero-filled.
#pragma once

#include <memory>
#include <vector>

struct PacketChunk {
  int nCapacity;         // bytes allocated
  int nUsed;             // bytes of the packet held, from the chunk's first byte
  unsigned char* pData;  // owned by the buffer; valid while the buffer lives
};

class PacketBuffer {
 public:
  PacketBuffer() = default;
  virtual ~PacketBuffer() = default;
  PacketBuffer(const PacketBuffer&) = delete;
  PacketBuffer& operator=(const PacketBuffer&) = delete;

  // Appends n bytes (zero when fresh) and returns the position of the first. A field larger
  // than the tail's free space gets a chunk of its own size (at least kMinChunk); what was
  // left free in the old tail is abandoned. n < 0 counts as 0.
  // A field that fits the tail, the common case, is handed out inline.
  int Reserve(int n) {
    if (n <= 0 || n > nTailFree) return ReserveInNewChunk(n);
    const int nPosition = nLength;
    nTailFree -= n;
    lstChunks.back().nUsed += n;
    nLength += n;
    return nPosition;
  }
  // Address of the byte at a position, or null when no chunk holds it (position >= length).
  // A position in the tail, where fields are written, is found without a walk.
  unsigned char* PointerAt(int nPosition) const {
    if (nPosition >= nTailStart && nPosition < nLength)
      return lstChunks.back().pData + (nPosition - nTailStart);
    return FindPointer(nPosition);
  }
  // Copies the packet bytes first..last (inclusive) to pDst, never more than nDstCapacity
  // bytes. True when at least one chunk took part (false for an empty buffer).
  bool CopyRange(unsigned char* pDst, int nDstCapacity, int nFirst, int nLast) const;
  // Removes the last n bytes (n is clamped to 0..length); the positions are handed out
  // again by the next Reserve, with their old bytes still in place.
  bool DropBack(int n);

  int Length() const { return nLength; }
  int TailFree() const { return nTailFree; }
  const std::vector<PacketChunk>& Chunks() const { return lstChunks; }

  static constexpr int kMinChunk = 10;

 private:
  // Reserve when the field does not fit the tail chunk (or n <= 0).
  int ReserveInNewChunk(int n);
  // PointerAt by a walk from the first chunk.
  unsigned char* FindPointer(int nPosition) const;
  // Room for a new chunk. Chunks are carved out of blocks that never move, the first of them
  // inside the buffer itself: a packet of many small fields then costs next to no
  // allocations. Blocks are zero-filled when made and room is never handed out twice (room of
  // dropped chunks is not reused before the buffer goes), so fresh room is zero.
  unsigned char* TakeRoom(int n);

  static constexpr int kFirstBlockBytes = 512;
  static constexpr int kBlockBytes = 4096;

  int nLength = 0;
  int nTailFree = 0;
  int nTailStart = 0;                                       // position of the tail chunk's first byte
  std::vector<PacketChunk> lstChunks;                       // oldest first; the last one is the tail chunk
  std::vector<std::unique_ptr<unsigned char[]>> lstBlocks;  // the blocks after the first
  alignas(8) unsigned char aFirstBlock[kFirstBlockBytes] = {};
  unsigned char* pBlockNext = aFirstBlock;
  int nBlockFree = kFirstBlockBytes;
};
