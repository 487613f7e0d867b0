// The compressor's output, pinned: the SHA-256 of the stream for a few hundred
// varied inputs (sizes around the window, block and item-count boundaries,
// long runs, periodic data, matches reaching to the window's far end). Any
// change of the encoder that is meant to make it faster must leave every one
// of them as it is.
//
// To record them anew (only when the stream is meant to change):
//   ZENTROVA_RECORD_GOLDEN=$PWD/tests/lzh/data/golden-sha256.txt
//     build/plain/bin/lzh_tests --gtest_filter='GoldenOutput.*'

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "TestData.h"
#include "lzh/CompressImage.h"

namespace zentrova {
namespace {

using test::Bytes;

struct GoldenInput {
  std::string name;
  Bytes bytes;
};

// A small deterministic generator, so that the inputs never depend on the
// standard library's.
class Generator {
 public:
  explicit Generator(std::uint32_t seed) : m_state(seed * 2654435761u + 1) {}
  std::uint32_t Next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
  }

 private:
  std::uint32_t m_state;
};

Bytes Runs(std::size_t size, std::uint32_t seed) {
  Generator random(seed);
  Bytes bytes;
  while (bytes.size() < size) {
    const std::size_t run = 1 + random.Next() % 600;
    bytes.insert(bytes.end(), std::min(run, size - bytes.size()),
                 static_cast<std::uint8_t>(random.Next() % 4));
  }
  return bytes;
}

Bytes Periodic(std::size_t period, std::size_t size, std::uint32_t seed) {
  return test::Repeat(test::RandomBytes(period, seed), size);
}

Bytes TextWithNoise(std::size_t size, std::uint32_t seed) {
  Bytes bytes = test::Text(size);
  Generator random(seed);
  for (std::size_t i = 0; i < bytes.size() / 50; ++i) {
    bytes[random.Next() % bytes.size()] = static_cast<std::uint8_t>(random.Next());
  }
  return bytes;
}

std::vector<GoldenInput> Inputs() {
  const std::size_t sizes[] = {0,    1,    2,     3,     4,     255,   256,   257,   8191,
                               8192, 8193, 16383, 16384, 16385, 65535, 65536, 65537, 131079};
  std::vector<GoldenInput> inputs;
  const auto add = [&inputs](const std::string& kind, std::size_t size, Bytes bytes) {
    inputs.push_back({kind + "/" + std::to_string(size), std::move(bytes)});
  };
  for (const std::size_t size : sizes) {
    const auto seed = static_cast<std::uint32_t>(size);
    add("random", size, test::RandomBytes(size, seed));
    add("zeros", size, Bytes(size, 0));
    add("text", size, test::Text(size));
    add("text-noise", size, TextWithNoise(size, seed));
    add("runs", size, Runs(size, seed));
    // Periods from the shortest match to just past the window.
    for (const std::size_t period : {3u, 7u, 256u, 8191u, 8192u, 8193u}) {
      add("period" + std::to_string(period), size,
          Periodic(period, size, seed + static_cast<std::uint32_t>(period)));
    }
  }
  // Mixed inputs of random sizes and kinds.
  Generator random(20261215);
  for (int i = 0; i < 100; ++i) {
    const std::size_t size = random.Next() % 40000;
    const std::uint32_t seed = random.Next();
    switch (random.Next() % 4) {
      case 0:
        add("mixed" + std::to_string(i) + "-random", size, test::RandomBytes(size, seed));
        break;
      case 1:
        add("mixed" + std::to_string(i) + "-text", size, TextWithNoise(size, seed));
        break;
      case 2:
        add("mixed" + std::to_string(i) + "-runs", size, Runs(size, seed));
        break;
      default:
        add("mixed" + std::to_string(i) + "-period", size, Periodic(1 + seed % 9000, size, seed));
        break;
    }
  }
  return inputs;
}

std::string Sha256(const Bytes& bytes) {
  return QCryptographicHash::hash(
             QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
             QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

QString GoldenFile() {
  // <source>/tests/data -> <source>/tests/lzh/data (tests/data need not exist).
  return QDir::cleanPath(qEnvironmentVariable("ZENTROVA_TEST_DATA") +
                         QStringLiteral("/../lzh/data/golden-sha256.txt"));
}

TEST(GoldenOutput, EveryPinnedStreamIsUnchanged) {
  const std::vector<GoldenInput> inputs = Inputs();
  std::map<std::string, std::string> actual;
  for (const GoldenInput& input : inputs) {
    const std::optional<Bytes> compressed = CompressImageBytes(input.bytes);
    ASSERT_TRUE(compressed.has_value()) << input.name;
    actual[input.name] = Sha256(*compressed);
  }

  if (const QString record = qEnvironmentVariable("ZENTROVA_RECORD_GOLDEN"); !record.isEmpty()) {
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
    for (const auto& [name, digest] : actual) file.write((name + " " + digest + "\n").c_str());
    GTEST_SKIP() << "recorded " << actual.size() << " digests into " << record.toStdString();
  }

  QFile file(GoldenFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << GoldenFile().toStdString();
  std::map<std::string, std::string> pinned;
  while (!file.atEnd()) {
    const QList<QByteArray> fields = file.readLine().trimmed().split(' ');
    if (fields.size() == 2) pinned[fields[0].toStdString()] = fields[1].toStdString();
  }
  EXPECT_EQ(pinned.size(), actual.size()) << "the pinned inputs are not the generated ones";
  for (const auto& [name, digest] : actual) {
    EXPECT_EQ(digest, pinned[name]) << name;
  }
}

}  // namespace
}  // namespace zentrova
