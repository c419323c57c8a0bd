// wsprintfA writes at most 1024 bytes, its terminator included, into the
// game's 1024-byte text buffers.
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <string>

#include "platform/win32/win32.h"

namespace {

struct Case {
  std::size_t length;  // characters the format asks for
  std::size_t kept;    // characters written before the terminator
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.length << " characters"; }

class Wsprintf : public testing::TestWithParam<Case> {};

TEST_P(Wsprintf, StaysWithinTheBufferAndCutsAt1023Characters) {
  const Case& c = GetParam();
  // A guard after the 1024 bytes catches a write past them.
  char buffer[1024 + 16];
  std::memset(buffer, '#', sizeof buffer);
  const std::string text(c.length, 'x');
  const int n = wsprintfA(buffer, "%s", text.c_str());
  EXPECT_EQ(n, static_cast<int>(c.kept));
  EXPECT_EQ(std::strlen(buffer), c.kept);
  EXPECT_EQ(std::string(buffer), text.substr(0, c.kept));
  for (std::size_t i = 1024; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << "byte " << i << " written";
}

INSTANTIATE_TEST_SUITE_P(Lengths, Wsprintf,
                         testing::Values(Case{0, 0}, Case{1023, 1023}, Case{1024, 1023}, Case{1025, 1023},
                                         Case{5000, 1023}),
                         [](const testing::TestParamInfo<Case>& info) {
                           return "Chars" + std::to_string(info.param.length);
                         });

// The game's own use: a number padded to its field.
TEST(WsprintfFormats, PaddedNumbersAsTheScoresUseThem) {
  char buffer[1024];
  EXPECT_EQ(wsprintfA(buffer, "%09d", 1234), 9);
  EXPECT_STREQ(buffer, "000001234");
  EXPECT_EQ(wsprintfA(buffer, "%02d", 7), 2);
  EXPECT_STREQ(buffer, "07");
}

}  // namespace
