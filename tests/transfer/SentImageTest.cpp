/*
 * Checks that a held image file is sent at exactly its announced length, whatever happens to the
 * file on disk meanwhile. The fixture writes a temporary file and hands it over with a length; the
 * tests then grow or shrink it by path, before or after CheckUnchanged, and watch what Read
 * returns.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <array>

#include "transfer/SentImage.h"

namespace zentrova::test {
namespace {

class SentImageTest : public testing::Test {
 protected:
  // Writes `content` and holds it as the transfer would, announcing `length`.
  void Hold(const QByteArray& content, std::uint64_t length) {
    // A test may call this twice on the same path, so the earlier image is let go before the file
    // is truncated and rewritten.
    m_image.Close();
    m_path = m_dir.filePath(QStringLiteral("image.img"));
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    m_image.Hold(SharedImage(
        ImageFile(QFile::encodeName(m_path).toStdString(), FileShare::Exclusive), length));
  }
  void Append(const QByteArray& more) {
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(more);
  }

  QTemporaryDir m_dir;
  QString m_path;
  SentImage m_image;
  std::array<char, 1024> m_buffer{};
};

TEST_F(SentImageTest, NeverReadsPastTheAnnouncedLength) {
  Hold(QByteArray(3000, 'a'), 3000);
  ASSERT_TRUE(m_image.CheckUnchanged());
  Append("extra");  // grows after the check: the extra bytes are not the image
  std::uint64_t total = 0;
  // Reads give 1024, 1024 and 952 bytes, then 0 twice: the end is no error.
  for (int i = 0; i < 5; ++i) {
    const std::int64_t count = m_image.Read(m_buffer.data(), m_buffer.size());
    ASSERT_GE(count, 0);
    total += static_cast<std::uint64_t>(count);
  }
  EXPECT_EQ(total, 3000u);
  EXPECT_EQ(m_image.Position(), m_image.Length());
}

TEST_F(SentImageTest, AFileThatNoLongerHasItsLengthIsRefused) {
  Hold(QByteArray(3000, 'a'), 3000);
  Append("x");
  EXPECT_FALSE(m_image.CheckUnchanged());

  Hold(QByteArray(3000, 'a'), 3000);
  ASSERT_TRUE(m_image.CheckUnchanged());
  ASSERT_EQ(m_image.Read(m_buffer.data(), m_buffer.size()), 1024);
  // 476 bytes remain beyond the 1024 already read, yet the next read must fail rather than return
  // a short count.
  ASSERT_TRUE(QFile::resize(m_path, 1500));  // shrinks while it is sent
  EXPECT_EQ(m_image.Read(m_buffer.data(), m_buffer.size()), -1);
  EXPECT_FALSE(m_image.ErrorText().isEmpty());
}

}  // namespace
}  // namespace zentrova::test
