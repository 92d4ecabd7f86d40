#include "output/colour_registers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace chromaline {
namespace {

// The chip's addresses, and the register each byte of a colour record goes to, as the editor
// file numbers them and the executable stores into them.
TEST(ColourRegistersTest, AddressesAndRecordLayoutsAreTheChips) {
  EXPECT_EQ(reg::Address(reg::kColpm0), 0xD012);
  EXPECT_EQ(reg::Address(reg::kColpf0), 0xD016);
  EXPECT_EQ(reg::Address(reg::kColpf1), 0xD017);
  EXPECT_EQ(reg::Address(reg::kColpf2), 0xD018);
  EXPECT_EQ(reg::Address(reg::kColpf3), 0xD019);
  EXPECT_EQ(reg::Address(reg::kColbk), 0xD01A);
  EXPECT_EQ(reg::Address(reg::kPrior), 0xD01B);
  EXPECT_EQ(reg::Address(reg::kNoColor), 0xD01E);
  const auto registers = [](std::size_t size) {
    const auto r = reg::RecordRegisters(size);
    return std::vector<int>(r.begin(), r.end());
  };
  EXPECT_EQ(registers(4), (std::vector<int>{22, 23, 24, 26}));
  EXPECT_EQ(registers(9), (std::vector<int>{18, 19, 20, 21, 22, 23, 24, 25, 26}));
  EXPECT_EQ(registers(1), (std::vector<int>{26}));
}

}  // namespace
}  // namespace chromaline
