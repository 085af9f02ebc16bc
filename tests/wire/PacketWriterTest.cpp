#include "wire/PacketWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<unsigned char> Contents(const PacketBuffer& buffer) {
  std::vector<unsigned char> out(buffer.Length());
  buffer.CopyRange(out.data(), static_cast<int>(out.size()), 0, buffer.Length() - 1);
  return out;
}

TEST(PacketWriter, NumbersAreBigEndianExceptTheLittleEndianOne) {
  PacketBuffer buffer;
  PacketWriter w(buffer);
  w.U8(0x01);
  w.U16(0x0203);
  w.U32(0x04050607);
  w.U32LittleEndian(0x08090A0B);
  EXPECT_EQ((std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 0x0B, 0x0A, 9, 8}), Contents(buffer));
}

TEST(PacketWriter, LengthFieldsCountWhatFollowsThemOrTheWholePacket) {
  PacketBuffer buffer;
  PacketWriter w(buffer);
  PacketWriter::LengthField total = w.ReserveTotalLength(2);
  w.U8(0xAA);
  PacketWriter::LengthField outer = w.ReserveLength(2);
  PacketWriter::LengthField inner = w.ReserveLength(1);
  w.Bytes("abc", 3);
  EXPECT_EQ(3, w.Patch(inner));
  w.Zeros(300);  // forces a chunk of its own between the fields and the end
  // Outer counts inner's own byte, the 3 letters and the 300 zeros: 304, or 0x0130. Total also
  // takes in its own 2 bytes, 0xAA and outer's 2 bytes: 309, or 0x0135.
  EXPECT_EQ(304, w.Patch(outer));
  EXPECT_EQ(309, w.Patch(total));
  EXPECT_TRUE(w.Ok());
  std::vector<unsigned char> bytes = Contents(buffer);
  ASSERT_EQ(309u, bytes.size());
  EXPECT_EQ((std::vector<unsigned char>{0x01, 0x35, 0xAA, 0x01, 0x30, 3, 'a', 'b', 'c'}),
            std::vector<unsigned char>(bytes.begin(), bytes.begin() + 9));
}

// A count that its field cannot hold is never cut to its low bits.
TEST(PacketWriter, ACountTooLargeForItsFieldFailsTheWriter) {
  struct Case {
    int nWidth;
    int nContent;
    bool bFits;
  };
  for (const Case& c :
       {Case{1, 255, true}, Case{1, 256, false}, Case{2, 65535, true}, Case{2, 65536, false}}) {
    PacketBuffer buffer;
    PacketWriter w(buffer);
    PacketWriter::LengthField field = w.ReserveLength(c.nWidth);
    w.Zeros(c.nContent);
    EXPECT_EQ(c.bFits ? c.nContent : -1, w.Patch(field)) << c.nWidth << "/" << c.nContent;
    EXPECT_EQ(c.bFits, w.Ok());
  }
}

}  // namespace
