#include <gtest/gtest.h>

#include "transfer/Sha256.h"

namespace zentrova {
namespace {

// The published SHA-256 test vectors, each fed in pieces of every size from
// one byte up, with a result read between pieces: a digest taken part way
// must not disturb the one that goes on.
TEST(Sha256, GivesThePublishedDigestsHoweverTheBytesArePieced) {
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* hex;
  };
  const Case cases[] = {
      {"empty", QByteArray(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", QByteArray("abc"),
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"two blocks", QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"a million a", QByteArray(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Sha256::HexOf(c.bytes), c.hex);
    Sha256 pieced;
    pieced.Add(QByteArrayView("left over"));
    pieced.Reset();
    qsizetype at = 0;
    for (qsizetype piece = 1; at < c.bytes.size(); piece = piece * 3 + 1) {
      const qsizetype size = std::min(piece, c.bytes.size() - at);
      pieced.Add(QByteArrayView(c.bytes).sliced(at, size));
      at += size;
      if (at < c.bytes.size()) {
        EXPECT_NE(pieced.HexResult(), c.hex);
      }
    }
    EXPECT_EQ(pieced.HexResult(), c.hex);
  }
}

}  // namespace
}  // namespace zentrova
