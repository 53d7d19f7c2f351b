/*
 * Checks the MD5 code against known digests and against itself, over strings, pieces, streams,
 * files and the queued BackgroundMd5. Md5Hex is first held to the reference vectors and then
 * serves as the expected value for inputs that have no published digest. Both Md5 and
 * BackgroundMd5 take bytes through Update and give the digest through FinishHex, after which the
 * same object starts a new digest.
 */
#include "platform/codec/md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/testing/temp_folder.h"

namespace platform::codec {
namespace {

// The input must be free of zero bytes, because the tests find its end by the terminator.
struct Vector {
  const char* input;
  const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
constexpr Vector kRfcVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, MatchesTheReferenceVectorsWholeAndInPieces) {
  for (const auto& v : kRfcVectors) {
    EXPECT_EQ(Md5Hex(v.input), v.digest) << v.input;
    Md5 md5;
    for (const char* p = v.input; *p; ++p) md5.Update(p, 1);
    EXPECT_EQ(md5.FinishHex(), v.digest) << v.input;
    std::istringstream stream(v.input);
    EXPECT_EQ(Md5HexOfStream(stream), v.digest) << v.input;
  }
}

TEST(Md5, StartsOverAfterFinish) {
  Md5 md5;
  md5.Update("abc");
  md5.FinishHex();
  // If the state were kept, this would give the digest of "abca" and not that of "a".
  md5.Update("a");
  EXPECT_EQ(md5.FinishHex(), "0cc175b9c0f1b6a831c399e269772661");
}

// Each test process gets a folder of its own: ctest runs the cases of this file side by side.
class Md5File : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(path_, std::ios::binary) << "XYZmessage digest"; }
  // The folder is declared before the path because members are initialised in that order and the
  // path is built from the folder.
  testing::TempFolder folder_;
  std::filesystem::path path_ = folder_ / "message.bin";
};

TEST_F(Md5File, DigestsFromAnOffsetToTheEnd) {
  EXPECT_EQ(Md5HexOfFile(path_, 3), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(Md5HexOfFile(path_), Md5Hex("XYZmessage digest"));
  // The offset lies beyond the 17 bytes of the file, which counts as empty input and not as an
  // error.
  EXPECT_EQ(Md5HexOfFile(path_, 1000), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(Md5File, StreamDigestStartsAtTheCurrentPosition) {
  std::ifstream in(path_, std::ios::binary);
  in.seekg(3);
  EXPECT_EQ(Md5HexOfStream(in), "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST(Md5, MissingFileThrows) { EXPECT_THROW(Md5HexOfFile("/nonexistent/qev/file.bin"), std::runtime_error); }

TEST(Md5, LargeInputSpanningSeveralReadBuffers) {
  // The extra 17 bytes make the length odd, so the last read cannot fill a buffer of even size.
  std::string data(3 * (1 << 20) + 17, 'q');
  std::istringstream stream(data);
  EXPECT_EQ(Md5HexOfStream(stream), Md5Hex(data));
}

TEST(BackgroundMd5, GivesTheDigestOfWhatItWasFedWhateverThePieces) {
  std::string data(2 * BackgroundMd5::kQueueBytes + 12345, '\0');
  // The first term alone repeats every 256 bytes; the second shifts the pattern every 4093 bytes,
  // so that pieces swapped or taken twice change the digest.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 131 + i / 4093) & 0xFF);
  struct Row {
    const char* name;
    size_t piece;
  };
  const Row rows[] = {
      {"bytes one by one at the start, then large pieces", 0},
      {"pieces of 64 KiB", 64 << 10},
      {"pieces of 1 MiB", 1 << 20},
      {"pieces larger than the queue", BackgroundMd5::kQueueBytes + 1},
      {"all at once", data.size()},
  };
  BackgroundMd5 md5;  // one object for every row: each digest starts over
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    size_t at = 0;
    // A piece size of 0 marks the row that feeds 1000 single bytes and then goes on in pieces of 3
    // MiB.
    if (row.piece == 0)
      for (; at < 1000; ++at) md5.Update(&data[at], 1);
    const size_t piece = row.piece ? row.piece : 3 << 20;
    for (; at < data.size(); at += piece) md5.Update(&data[at], std::min(piece, data.size() - at));
    EXPECT_EQ(md5.FinishHex(), Md5Hex(data));
  }
  // Nothing was fed since the last finish, so the digest is that of empty input.
  EXPECT_EQ(md5.FinishHex(), Md5Hex(""));
  for (const auto& v : kRfcVectors) {
    md5.Update(v.input, std::strlen(v.input));
    EXPECT_EQ(md5.FinishHex(), v.digest) << v.input;
  }
}

// FinishHex is left out on purpose and nothing is asserted: the test passes when each destructor
// returns, and a thread that never stops would show as a hang.
TEST(BackgroundMd5, DestroyedWithBytesStillQueuedStopsItsThread) {
  const std::string data(BackgroundMd5::kQueueBytes, 'z');
  for (int i = 0; i < 4; ++i) {
    BackgroundMd5 md5;
    md5.Update(data.data(), data.size());
    md5.Update(data.data(), data.size());
  }
}

}  // namespace
}  // namespace platform::codec
