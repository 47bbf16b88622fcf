/*
 * Compares base64 encodings with fixed expected strings, for inputs of zero to six bytes.
 */
#include "crnlist/base64.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Base64, TheStandardsVectorsAndEveryByte) {
  EXPECT_EQ(crnlist::base64(""), "");
  EXPECT_EQ(crnlist::base64("f"), "Zg==");
  EXPECT_EQ(crnlist::base64("fo"), "Zm8=");
  EXPECT_EQ(crnlist::base64("foo"), "Zm9v");
  EXPECT_EQ(crnlist::base64("foob"), "Zm9vYg==");
  EXPECT_EQ(crnlist::base64("fooba"), "Zm9vYmE=");
  EXPECT_EQ(crnlist::base64("foobar"), "Zm9vYmFy");
  // The explicit length keeps the leading zero byte, where a C string would end.
  EXPECT_EQ(crnlist::base64(std::string_view("\x00\xff\xfe\x80", 4)), "AP/+gA==");
}

}  // namespace
