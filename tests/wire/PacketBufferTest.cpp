#include "wire/PacketBuffer.h"

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

namespace {

// Fills positions [first, first + n) with the byte values of their positions.
void Stamp(PacketBuffer& buffer, int nFirst, int n) {
  for (int p = nFirst; p < nFirst + n; ++p) *buffer.PointerAt(p) = static_cast<unsigned char>(p);
}

std::vector<unsigned char> Contents(const PacketBuffer& buffer) {
  std::vector<unsigned char> out(buffer.Length());
  buffer.CopyRange(out.data(), static_cast<int>(out.size()), 0, buffer.Length() - 1);
  return out;
}

std::vector<int> ChunkCapacities(const PacketBuffer& buffer) {
  std::vector<int> out;
  for (const PacketChunk& chunk : buffer.Chunks()) out.push_back(chunk.nCapacity);
  return out;
}

TEST(PacketBuffer, SmallFieldsShareTenByteChunks) {
  PacketBuffer buffer;
  EXPECT_EQ(0, buffer.Reserve(2));
  EXPECT_EQ(std::vector<int>{10}, ChunkCapacities(buffer));
  EXPECT_EQ(2, buffer.Reserve(4));
  EXPECT_EQ(std::vector<int>{10}, ChunkCapacities(buffer));
  // Only 4 bytes are left in the tail: a 5-byte field starts a new chunk.
  EXPECT_EQ(6, buffer.Reserve(5));
  EXPECT_EQ((std::vector<int>{10, 10}), ChunkCapacities(buffer));
  EXPECT_EQ(buffer.Chunks()[1].pData, buffer.PointerAt(6));
  EXPECT_EQ(11, buffer.Length());
  EXPECT_EQ(5, buffer.TailFree());
}

TEST(PacketBuffer, LargeFieldGetsAChunkOfItsOwnSize) {
  PacketBuffer buffer;
  buffer.Reserve(7);
  ASSERT_EQ(3, buffer.TailFree());
  EXPECT_EQ(7, buffer.Reserve(300));
  EXPECT_EQ((std::vector<int>{10, 300}), ChunkCapacities(buffer));
  EXPECT_EQ(0, buffer.TailFree());
}

TEST(PacketBuffer, ReserveZeroChangesNothing) {
  PacketBuffer buffer;
  EXPECT_EQ(0, buffer.Reserve(0));
  EXPECT_TRUE(buffer.Chunks().empty());
  buffer.Reserve(3);
  EXPECT_EQ(3, buffer.Reserve(0));
  EXPECT_EQ(3, buffer.Length());
  EXPECT_EQ(7, buffer.TailFree());
}

TEST(PacketBuffer, FreshBytesReadAsZero) {
  PacketBuffer buffer;
  buffer.Reserve(3);
  buffer.Reserve(40);
  for (unsigned char b : Contents(buffer)) EXPECT_EQ(0, b);
}

TEST(PacketBuffer, PointerAtStopsAtTheLength) {
  PacketBuffer buffer;
  buffer.Reserve(4);
  EXPECT_NE(nullptr, buffer.PointerAt(3));
  EXPECT_EQ(nullptr, buffer.PointerAt(4)) << "free capacity of the tail is not packet data";
  EXPECT_EQ(nullptr, buffer.PointerAt(-1));
  EXPECT_EQ(nullptr, PacketBuffer().PointerAt(0));
}

// PointerAt finds tail positions without walking the chunks; after every Reserve and DropBack
// each position must still be where the chunk list puts it.
TEST(PacketBuffer, PointerAtAgreesWithTheChunksAfterEveryStep) {
  // Positive: Reserve that many bytes; negative: DropBack that many.
  const std::vector<int> sequences[] = {
      {2, 4, 5, 3},           // small fields, a second chunk
      {7, 300, 1, -1, -300},  // a chunk of its own, dropped with the next one
      {8, 6, -6, 3, -9, 12},  // a tail emptied exactly, then reused; then dropped across
      {50, -50, 0, 60, -10},  // everything dropped, then a new start
      {10, 10, 10, -15, 5, 20},
      // The tail goes back to a chunk with abandoned space; refilled, it reaches past where
      // the dropped chunk began.
      {10, 7, 5, -8, 6},
  };
  for (const std::vector<int>& steps : sequences) {
    PacketBuffer buffer;
    for (size_t i = 0; i < steps.size(); ++i) {
      if (steps[i] >= 0) buffer.Reserve(steps[i]);
      else buffer.DropBack(-steps[i]);
      int nStart = 0;
      for (const PacketChunk& chunk : buffer.Chunks()) {
        for (int k = 0; k < chunk.nUsed; ++k)
          ASSERT_EQ(chunk.pData + k, buffer.PointerAt(nStart + k))
              << "step " << i << " position " << nStart + k;
        nStart += chunk.nUsed;
      }
      ASSERT_EQ(buffer.Length(), nStart);
      EXPECT_EQ(nullptr, buffer.PointerAt(nStart)) << "step " << i;
    }
  }
}

TEST(PacketBuffer, AddressesNeverMoveAsTheBufferGrows) {
  PacketBuffer buffer;
  const int nField = buffer.Reserve(2);
  unsigned char* pField = buffer.PointerAt(nField);
  for (int i = 0; i < 200; ++i) buffer.Reserve(1 + i % 13);
  EXPECT_EQ(pField, buffer.PointerAt(nField));
  // Back-patching through the old address lands in the packet.
  pField[0] = 0xAB;
  pField[1] = 0xCD;
  std::vector<unsigned char> bytes = Contents(buffer);
  EXPECT_EQ(0xAB, bytes[0]);
  EXPECT_EQ(0xCD, bytes[1]);
}

TEST(PacketBuffer, CopyRangeSkipsAbandonedSpace) {
  PacketBuffer buffer;
  // 8 + 5 (new chunk, 2 abandoned) + 300 (own chunk, 5 abandoned) + 1 (new chunk)
  for (int n : {8, 5, 300, 1}) Stamp(buffer, buffer.Reserve(n), n);
  ASSERT_EQ(4u, buffer.Chunks().size());
  std::vector<unsigned char> bytes = Contents(buffer);
  ASSERT_EQ(314u, bytes.size());
  for (int p = 0; p < 314; ++p) ASSERT_EQ(static_cast<unsigned char>(p), bytes[p]) << p;

  // An inner range that starts and ends inside different chunks.
  unsigned char part[12] = {};
  EXPECT_TRUE(buffer.CopyRange(part, sizeof part, 6, 17));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(6 + i, part[i]);
}

TEST(PacketBuffer, CopyRangeOnAnEmptyBufferCopiesNothing) {
  PacketBuffer buffer;
  unsigned char out[4] = {1, 2, 3, 4};
  EXPECT_FALSE(buffer.CopyRange(out, sizeof out, 0, 3));
  EXPECT_EQ(1, out[0]);
}

TEST(PacketBuffer, CopyRangeNeverWritesPastTheDestination) {
  PacketBuffer buffer;
  for (int n : {6, 7, 20}) Stamp(buffer, buffer.Reserve(n), n);
  unsigned char out[16];
  memset(out, 0xEE, sizeof out);
  EXPECT_TRUE(buffer.CopyRange(out, 10, 0, buffer.Length() - 1));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(i, out[i]);
  for (int i = 10; i < 16; ++i) EXPECT_EQ(0xEE, out[i]) << i;
}

TEST(PacketBuffer, DropBackWithinTheTailKeepsTheChunk) {
  PacketBuffer buffer;
  buffer.Reserve(8);
  buffer.Reserve(6);  // second chunk, used 6
  EXPECT_TRUE(buffer.DropBack(6));
  ASSERT_EQ(2u, buffer.Chunks().size()) << "a chunk emptied exactly stays in the list";
  EXPECT_EQ(0, buffer.Chunks()[1].nUsed);
  EXPECT_EQ(10, buffer.TailFree());
  EXPECT_EQ(8, buffer.Length());
  EXPECT_EQ(nullptr, buffer.PointerAt(8));
}

TEST(PacketBuffer, DropBackAcrossChunksRemovesTheTail) {
  PacketBuffer buffer;
  buffer.Reserve(8);
  buffer.Reserve(6);
  EXPECT_TRUE(buffer.DropBack(9));
  ASSERT_EQ(1u, buffer.Chunks().size());
  EXPECT_EQ(5, buffer.Chunks()[0].nUsed);
  EXPECT_EQ(5, buffer.Length());
  EXPECT_EQ(5, buffer.TailFree());
}

TEST(PacketBuffer, DropBackOutsideTheLengthIsClamped) {
  PacketBuffer buffer;
  buffer.Reserve(8);
  buffer.Reserve(6);
  EXPECT_TRUE(buffer.DropBack(-3));
  EXPECT_EQ(14, buffer.Length());
  EXPECT_TRUE(buffer.DropBack(100));
  EXPECT_EQ(0, buffer.Length());
  EXPECT_EQ(0, buffer.Reserve(3));
  EXPECT_EQ(3, buffer.Length());
}

// Dropping k bytes and reserving m gives the bytes before the dropped range, then the m new.
TEST(PacketBuffer, DropThenReserveReplacesTheEnd) {
  struct Case {
    std::vector<int> fields;
    int nDrop;
    int nAppend;
  };
  const Case cases[] = {
      {{4, 4}, 3, 2},                          // inside one chunk
      {{8, 6}, 6, 12},                         // empties the tail exactly, new bytes need a new chunk
      {{8, 6}, 9, 1},                          // removes the tail
      {{3, 300, 5}, 308, 50}, {{50}, 50, 60},  // everything
  };
  for (const Case& c : cases) {
    PacketBuffer buffer;
    for (int n : c.fields) Stamp(buffer, buffer.Reserve(n), n);
    std::vector<unsigned char> expected = Contents(buffer);
    expected.resize(expected.size() - c.nDrop);
    buffer.DropBack(c.nDrop);
    const int nPosition = buffer.Reserve(c.nAppend);
    EXPECT_EQ(static_cast<int>(expected.size()), nPosition);
    unsigned char* p = buffer.PointerAt(nPosition);
    for (int i = 0; i < c.nAppend; ++i) {
      p[i] = static_cast<unsigned char>(0xA0 + i);
      expected.push_back(static_cast<unsigned char>(0xA0 + i));
    }
    EXPECT_EQ(expected, Contents(buffer)) << "drop " << c.nDrop << " append " << c.nAppend;
  }
}

}  // namespace
