// RecordReader: reads inside its span only, numbers from any address.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include "wire/RecordReader.h"

namespace {

TEST(RecordReader, ReadsOnlyInsideItsSpan) {
  unsigned char record[16] = {};
  const RecordReader reader(record, sizeof record);
  const struct {
    size_t nOffset, nSize;
    bool bInside;
  } cases[] = {
      {0, 16, true},        {15, 1, true},        {16, 0, true},
      {16, 1, false},       {15, 2, false},       {0, 17, false},
      {SIZE_MAX, 1, false}, {1, SIZE_MAX, false}, {SIZE_MAX, SIZE_MAX, false},
  };
  for (const auto& c : cases) {
    const unsigned char* p = reader.Bytes(c.nOffset, c.nSize);
    EXPECT_EQ(c.bInside, p != nullptr) << c.nOffset << "+" << c.nSize;
    if (p) {
      EXPECT_EQ(record + c.nOffset, p);
    }
  }
}

TEST(RecordReader, NumbersInHostOrderAtAnyAddress) {
  unsigned char record[12] = {};
  const uint32_t dwValue = 0x11223344;
  const uint16_t ushValue = 0xA1B2;
  memcpy(record + 1, &dwValue, sizeof dwValue);  // neither is aligned for its type
  memcpy(record + 7, &ushValue, sizeof ushValue);
  const RecordReader reader(record, sizeof record);
  uint32_t dw = 0;
  uint16_t ush = 0;
  EXPECT_TRUE(reader.Number(1, dw));
  EXPECT_EQ(dwValue, dw);
  EXPECT_TRUE(reader.Number(7, ush));
  EXPECT_EQ(ushValue, ush);
  // A number running past the end is refused and leaves the destination alone.
  dw = 5;
  EXPECT_FALSE(reader.Number(9, dw));
  EXPECT_EQ(5u, dw);
}

TEST(RecordReader, PartsAreBoundedByThemselves) {
  unsigned char record[16] = {};
  const RecordReader reader(record, sizeof record);
  const RecordReader part = reader.Part(4, 8);
  EXPECT_EQ(record + 4, part.Bytes(0, 8));
  EXPECT_EQ(nullptr, part.Bytes(0, 9));  // inside the record, past the part
  // A part that does not fit, and a null record, read nothing.
  EXPECT_EQ(nullptr, reader.Part(12, 8).Bytes(0, 1));
  EXPECT_EQ(nullptr, RecordReader(nullptr, 16).Bytes(0, 1));
}

}  // namespace
