#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "transfer/PrivateImage.h"
#include "transfer/SentImage.h"

namespace zentrova::test {
namespace {

class PrivateImageTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    // The nameless copies of large images go to the temporary folder: a
    // private one shows that nothing is left there with a name.
    m_previousTmp = qgetenv("TMPDIR");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("tmp")));
    qputenv("TMPDIR", QFile::encodeName(m_dir.filePath(QStringLiteral("tmp"))));
  }
  void TearDown() override { qputenv("TMPDIR", m_previousTmp); }

  ImageFile Open(const QByteArray& content) {
    QFile file(ImagePath());
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    return ImageFile(QFile::encodeName(ImagePath()).toStdString(), FileShare::Exclusive);
  }
  QString ImagePath() const { return m_dir.filePath(QStringLiteral("image.img")); }
  // Rewrites the image in place, as `dd conv=notrunc` does: same inode, same length.
  void RewriteInPlace(char with) {
    QFile file(ImagePath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(QByteArray(file.size(), with));
  }
  // What a transfer handed the copy would send.
  static QByteArray Sent(const PrivateImage& copy) {
    SentImage sent;
    sent.Hold(copy.Image());
    EXPECT_TRUE(sent.CheckUnchanged());
    QByteArray bytes;
    char chunk[4096];
    for (std::int64_t n; (n = sent.Read(chunk, sizeof chunk)) > 0;) bytes.append(chunk, n);
    return bytes;
  }

  QTemporaryDir m_dir;
  QByteArray m_previousTmp;
};

TEST_F(PrivateImageTest, AChangeToTheFileAfterTheCopyReachesNothing) {
  // Longer than one piece of the copy, so that a digest taken while copying
  // spans pieces.
  const QByteArray image = QByteArray(70000, 'a') + QByteArray((1 << 20) + 30000, 'b');
  const QByteArray digest = QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex();
  struct Case {
    const char* name;
    std::uint64_t largestInMemory;
    PrivateImage::Digest digest;
    bool inMemory;
  };
  for (const Case& c :
       {Case{"in memory", PrivateImage::kLargestInMemory, PrivateImage::Digest::Later, true},
        Case{"in memory, hashed while copying", PrivateImage::kLargestInMemory,
             PrivateImage::Digest::WhileCopying, true},
        Case{"in a nameless file", 4096, PrivateImage::Digest::Later, false},
        Case{"in a nameless file, hashed while copying", 4096, PrivateImage::Digest::WhileCopying,
             false}}) {
    SCOPED_TRACE(c.name);
    ImageFile file = Open(image);
    PrivateImage copy = PrivateImage::Take(file, static_cast<std::uint64_t>(image.size()),
                                           c.largestInMemory, c.digest);
    ASSERT_TRUE(copy.Ok());
    EXPECT_EQ(copy.InMemory(), c.inMemory);
    RewriteInPlace('x');
    EXPECT_EQ(copy.Sha256Hex(), digest);
    ImageHeader header;
    int error = 0;
    ASSERT_TRUE(copy.ReadHeader(header, error));
    EXPECT_EQ(header.Buffer()[0], 'a');
    EXPECT_EQ(Sent(copy), image);
    EXPECT_TRUE(QDir(m_dir.filePath(QStringLiteral("tmp"))).isEmpty());
  }
}

TEST_F(PrivateImageTest, TwoReadersOfOneCopyInItsNamelessFileEachReadTheWholeImage) {
  // Two transfers sending one copy at their own pace, their reads
  // interleaved in chunks of different sizes: each reads by its own position,
  // so neither moves the other's place in the shared file.
  QByteArray image(100000, Qt::Uninitialized);
  for (qsizetype i = 0; i < image.size(); ++i)
    image[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  ImageFile file = Open(image);
  const PrivateImage copy =
      PrivateImage::Take(file, static_cast<std::uint64_t>(image.size()), 4096);
  ASSERT_TRUE(copy.Ok());
  ASSERT_FALSE(copy.InMemory());
  SentImage first;
  SentImage second;
  first.Hold(copy.Image());
  second.Hold(copy.Image());
  ASSERT_TRUE(first.CheckUnchanged());
  ASSERT_TRUE(second.CheckUnchanged());
  QByteArray readFirst;
  QByteArray readSecond;
  char chunk[4096];
  while (first.Position() < first.Length() || second.Position() < second.Length()) {
    const std::int64_t a = first.Read(chunk, 4096);
    ASSERT_GE(a, 0);
    readFirst.append(chunk, a);
    const std::int64_t b = second.Read(chunk, 1000);
    ASSERT_GE(b, 0);
    readSecond.append(chunk, b);
  }
  EXPECT_EQ(readFirst, image);
  EXPECT_EQ(readSecond, image);
  EXPECT_EQ(copy.Image().Holders(), 3);
  first.Close();
  second.Close();
  EXPECT_EQ(copy.Image().Holders(), 1);
}

TEST_F(PrivateImageTest, AFileThatNoLongerHasTheProbedLengthIsNotCopied) {
  struct Case {
    const char* name;
    std::uint64_t probed;
  };
  for (const Case& c : {Case{"shorter than probed", 5000}, Case{"longer than probed", 3000}}) {
    SCOPED_TRACE(c.name);
    ImageFile file = Open(QByteArray(4000, 'a'));
    for (std::uint64_t largest : {PrivateImage::kLargestInMemory, std::uint64_t{1024}}) {
      const PrivateImage copy = PrivateImage::Take(file, c.probed, largest);
      ASSERT_FALSE(copy.Ok());
      EXPECT_TRUE(copy.GetFailure().changed);
    }
  }
}

}  // namespace
}  // namespace zentrova::test
