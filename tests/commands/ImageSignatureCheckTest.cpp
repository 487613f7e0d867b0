// The check of a chosen file's signature over its private copy, whether the
// copy is held in memory or read from its file a piece at a time, with keys
// and signatures made by the real minisign program.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <string>
#include <variant>

#include "commands/SignedImage.h"
#include "trust/PublicKey.h"

namespace zentrova::test {
namespace {

TEST(ImageSignatureCheck, ACopyInMemoryOrInAFileIsCheckedByTheSameBytes) {
  if (QStandardPaths::findExecutable(QStringLiteral("minisign")).isEmpty()) {
    GTEST_SKIP() << "minisign is not installed";
  }
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto path = [&dir](const char* name) { return dir.filePath(QLatin1String(name)); };
  QFile image(path("fw.img"));
  ASSERT_TRUE(image.open(QIODevice::WriteOnly));
  const QByteArray signedBytes((3 << 20) / 2, 'f');
  image.write(signedBytes);
  image.close();
  ASSERT_EQ(QProcess::execute(QStringLiteral("minisign"),
                              {"-G", "-W", "-p", path("k.pub"), "-s", path("k.key")}),
            0);
  ASSERT_EQ(QProcess::execute(QStringLiteral("minisign"),
                              {"-S", "-s", path("k.key"), "-m", path("fw.img"), "-t", "release"}),
            0);
  ImageTrust trust;
  auto key = ReadPublicKeyFile(QFile::encodeName(path("k.pub")).toStdString());
  ASSERT_TRUE(std::holds_alternative<PublicKey>(key));
  trust.keys.push_back(std::get<PublicKey>(key));
  const std::string chosen = QFile::encodeName(path("fw.img")).toStdString();

  QByteArray changedBytes = signedBytes;
  changedBytes[(5 << 20) / 4] = 'x';  // past the first piece of a file read in pieces
  for (const QByteArray& bytes : {signedBytes, changedBytes}) {
    QFile copyFile(path("copy.img"));
    ASSERT_TRUE(copyFile.open(QIODevice::WriteOnly));
    copyFile.write(bytes);
    copyFile.close();
    const SharedImage inMemory(bytes);
    const SharedImage inFile(
        ImageFile(QFile::encodeName(copyFile.fileName()).toStdString(), FileShare::Shared),
        static_cast<std::uint64_t>(bytes.size()));
    for (const SharedImage* copy : {&inMemory, &inFile}) {
      SCOPED_TRACE(copy->InMemory() ? "in memory" : "in a file");
      const auto checked = CheckImageSignature(trust, chosen, *copy);
      if (bytes == signedBytes) {
        ASSERT_TRUE(std::holds_alternative<ImageSigner>(checked));
        EXPECT_EQ(std::get<ImageSigner>(checked).trustedComment, QStringLiteral("release"));
      } else {
        ASSERT_TRUE(std::holds_alternative<Outcome>(checked));
        EXPECT_EQ(std::get<Outcome>(checked).ending, Ending::SignatureInvalid);
      }
    }
  }
}

}  // namespace
}  // namespace zentrova::test
