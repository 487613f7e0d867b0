// The checks of a signed image, against signatures the signer's own program
// (minisign) makes in the test: each way an image, its signature or the
// trusted keys can differ from what was signed ends with its own verdict,
// in the order the checks are made.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "tests/image/TestFiles.h"
#include "tests/trust/TrustTexts.h"
#include "trust/Base64.h"
#include "trust/ImageSignature.h"
#include "trust/PublicKey.h"
#include "trust/SignatureCheck.h"

namespace zentrova {
namespace {

using test::Base64;
using test::LineOf;
using test::WithLine;

// Has the minisign program make key pairs and signatures in a temporary folder, reads them through
// the key and signature readers and passes the result to VerifyImage or VerifyImageDigest, then
// compares verdict, key id and trusted comment. The fixture's SetUp makes the keys and fw.img that
// Sign and Key later use by file name. The table of changes gives each row its own copy of one
// signed state, alters it and verifies again. The first test uses only texts kept in the sources,
// and the last one expects refusals from the readers and verifies nothing.
std::span<const std::uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A refusal is recorded as a failure but does not end the test: gtest's ASSERT macros need a
// function returning void, so EXPECT is used and the caller goes on with a default-made Value.
template <typename Value>
Value Parsed(const std::variant<Value, TrustFileRejection>& read) {
  EXPECT_TRUE(std::holds_alternative<Value>(read)) << "refused";
  return std::holds_alternative<Value>(read) ? std::get<Value>(read) : Value{};
}

// The kept samples verify with no signer at hand: the checks agree with the
// signer's program on what it signed, in both forms.
TEST(SignatureCheck, KeptSamplesVerify) {
  const std::vector<PublicKey> trusted{Parsed(PublicKeyFromText(test::kSampleKeyFile))};
  for (const std::string_view text :
       {test::kSamplePrehashedSignature, test::kSampleLegacySignature}) {
    SCOPED_TRACE(LineOf(text, 2));
    const ImageSignature signature = Parsed(ImageSignatureFromText(text));
    const Verification verification = VerifyImage(trusted, signature, BytesOf(test::kSampleImage));
    EXPECT_EQ(verification.verdict, Verdict::Verified);
    EXPECT_EQ(verification.keyId.Text(), test::kSampleKeyId);
    EXPECT_EQ(verification.trustedComment, "release 3.0.1");
  }
}

// A temporary folder with two key pairs the signer's program made ("k",
// trusted; "other", not), an image and its signatures.
class MinisignTest : public test::TempDirTest {
 protected:
  // GTEST_SKIP returns from SetUp, and gtest then leaves the test body out, so without minisign
  // these tests count as skipped and not as failed.
  void SetUp() override {
    TempDirTest::SetUp();
    m_minisign = QStandardPaths::findExecutable(QStringLiteral("minisign"));
    if (m_minisign.isEmpty()) {
      GTEST_SKIP() << "minisign is not installed (scripts/install-deps.sh installs it)";
    }
    // A fatal failure in MakeKeys returns from MakeKeys only, so the lines after it still run;
    // gtest then leaves out the test body.
    MakeKeys("k");
    MakeKeys("other");
    // Other tests lean on this size: one flips the byte at index 150'000, another offers the image
    // as a key file and expects TooLarge. Being odd, it also leaves a partial last hash block.
    m_image.resize(300'001);
    std::mt19937 generator(28);
    for (std::uint8_t& byte : m_image) byte = static_cast<std::uint8_t>(generator());
    Write("fw.img", std::string(m_image.begin(), m_image.end()));
  }

  // Runs minisign in the folder; false (and a failure) unless it exits 0.
  bool Minisign(const QStringList& arguments, QByteArray* out = nullptr) {
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(m_dir.string()));
    process.start(m_minisign, arguments);
    // Ends the program's standard input, so that a question it asks meets end of file instead of
    // waiting out the time limit.
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(60000);
    if (!finished) process.kill();
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << "minisign " << arguments.join(u' ').toStdString() << ": "
        << process.readAllStandardError().toStdString();
    if (out) *out = process.readAllStandardOutput();
    return finished && process.exitCode() == 0;
  }

  // Writes `name`.pub and `name`.key. With -W the secret key has no password, so neither this call
  // nor a later signing has to ask for one.
  void MakeKeys(const std::string& name) {
    const QString base = QString::fromStdString(name);
    QByteArray out;
    ASSERT_TRUE(Minisign({"-G", "-W", "-p", base + ".pub", "-s", base + ".key"}, &out));
    m_generated[name] = out.toStdString();
  }

  // Signs `file` with key "k" into `file`.minisig (prehashed) or
  // `file`.legacy.minisig, and gives the signature file's text.
  std::string Sign(const std::string& file, SignatureAlgorithm algorithm,
                   const std::string& trustedComment = "release 3.0.1") {
    const QString name = QString::fromStdString(file);
    const QString signature =
        name + (algorithm == SignatureAlgorithm::Legacy ? ".legacy.minisig" : ".minisig");
    QStringList arguments{"-S",      "-s", "k.key",
                          "-m",      name, "-x",
                          signature, "-t", QString::fromStdString(trustedComment)};
    // Index 1 is right after -S, so the flag does not part an option from its value.
    if (algorithm == SignatureAlgorithm::Legacy) arguments.insert(1, QStringLiteral("-l"));
    if (!Minisign(arguments)) return {};
    return Text(signature.toStdString());
  }

  std::string Text(const std::string& name) const {
    const auto bytes = ReadBytes(PathOf(name));
    return {bytes.begin(), bytes.end()};
  }
  PublicKey Key(const std::string& name) const { return Parsed(ReadPublicKeyFile(PathOf(name))); }

  QString m_minisign;
  std::vector<std::uint8_t> m_image;
  std::map<std::string, std::string> m_generated;  // what minisign -G printed, by key name
};

TEST_F(MinisignTest, KeyIdIsTheOneTheSignerShows) {
  for (const std::string& name : {std::string("k"), std::string("other")}) {
    SCOPED_TRACE(name);
    const std::string file = Text(name + ".pub");
    const PublicKey key = Key(name + ".pub");
    // The id is compared as text, so byte order, letter case and the dropping of leading zeros
    // must all match what minisign wrote.
    EXPECT_EQ(LineOf(file, 1), "untrusted comment: minisign public key " + key.keyId.Text());
    // -G prints the key line to verify with; the key read is that one.
    EXPECT_NE(m_generated[name].find("-P " + LineOf(file, 2)), std::string::npos)
        << m_generated[name];
  }
}

TEST_F(MinisignTest, BothFormsVerifyWithTheirKeyIdAndTrustedComment) {
  Write("empty.img", "");
  const struct {
    const char* name;
    SignatureAlgorithm algorithm;
    std::string file;
    std::vector<std::uint8_t> image;
  } cases[] = {
      {"prehashed", SignatureAlgorithm::Prehashed, "fw.img", m_image},
      {"legacy", SignatureAlgorithm::Legacy, "fw.img", m_image},
      {"prehashed, an empty image", SignatureAlgorithm::Prehashed, "empty.img", {}},
      {"legacy, an empty image", SignatureAlgorithm::Legacy, "empty.img", {}},
  };
  // The key that did not sign stands first: VerifyImage has to pass over an entry with another id
  // to reach trusted[1], the one that signed.
  const std::vector<PublicKey> trusted{Key("other.pub"), Key("k.pub")};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ImageSignature signature =
        Parsed(ImageSignatureFromText(Sign(c.file, c.algorithm, "release 3.0.1 for site A")));
    EXPECT_EQ(signature.algorithm, c.algorithm);
    const Verification verification = VerifyImage(trusted, signature, c.image);
    EXPECT_EQ(verification.verdict, Verdict::Verified);
    EXPECT_EQ(verification.keyId, trusted[1].keyId);
    EXPECT_EQ(verification.trustedComment, "release 3.0.1 for site A");
  }
}

// What a case starts from: the image, its signature file's text and the
// trusted keys, as minisign made them.
struct Signed {
  std::vector<std::uint8_t> image;
  std::string signatureText;
  // VerifyImage is given this list only. `k` and `other` are stock for the cases, and changing one
  // counts only once it is put in here.
  std::vector<PublicKey> trusted;
  PublicKey k;      // the key that signed
  PublicKey other;  // a key that did not
};

// Line `number` of the signature decoded, `change`d and written again.
template <typename Change>
void ChangeLineBytes(Signed& s, int number, Change change) {
  std::vector<std::uint8_t> bytes = DecodeBase64(LineOf(s.signatureText, number)).value();
  change(bytes);
  // Encoding the bytes again keeps the line well formed, so the change reaches the verification
  // instead of being refused by the reader.
  s.signatureText = WithLine(s.signatureText, number, Base64(bytes));
}

TEST_F(MinisignTest, EachChangeHasItsOwnVerdict) {
  struct Case {
    const char* name;
    void (*change)(Signed&);
    Verdict verdict;
  };
  const Case cases[] = {
      {"as signed", [](Signed&) {}, Verdict::Verified},
      {"the untrusted comment changed",
       [](Signed& s) { s.signatureText = WithLine(s.signatureText, 1, "untrusted comment: x"); },
       Verdict::Verified},
      {"no trusted key", [](Signed& s) { s.trusted.clear(); }, Verdict::KeyNotTrusted},
      {"only another key trusted", [](Signed& s) { s.trusted = {s.other}; },
       Verdict::KeyNotTrusted},
      {"a byte of the image changed", [](Signed& s) { s.image[150'000] ^= 0x01; },
       Verdict::ImageSignatureInvalid},
      {"the image cut by its last byte", [](Signed& s) { s.image.pop_back(); },
       Verdict::ImageSignatureInvalid},
      {"a byte added to the image", [](Signed& s) { s.image.push_back(0); },
       Verdict::ImageSignatureInvalid},
      {"another key under the signer's key id",
       [](Signed& s) {
         // The id now matches but the key bytes do not, so a key is found and the signature fails
         // under it, which is not KeyNotTrusted.
         s.other.keyId = s.k.keyId;
         s.trusted = {s.other};
       },
       Verdict::ImageSignatureInvalid},
      {"the right key after another under its key id",
       [](Signed& s) {
         // Two trusted keys share an id here. VerifyImage must try the second after the first
         // fails, since an id alone does not prove the key.
         s.other.keyId = s.k.keyId;
         s.trusted = {s.other, s.k};
       },
       Verdict::Verified},
      {"a bit of the signature changed",
       [](Signed& s) { ChangeLineBytes(s, 2, [](auto& bytes) { bytes[40] ^= 0x10; }); },
       Verdict::ImageSignatureInvalid},
      {"the other form's algorithm",
       [](Signed& s) {
         // Turns ED into Ed or back. The signature made over the digest is then checked over the
         // image itself, or the reverse, and does not match.
         ChangeLineBytes(s, 2, [](auto& bytes) { bytes[1] = bytes[1] == 'D' ? 'd' : 'D'; });
       },
       Verdict::ImageSignatureInvalid},
      {"the key id changed",
       [](Signed& s) { ChangeLineBytes(s, 2, [](auto& bytes) { bytes[2] ^= 0x01; }); },
       Verdict::KeyNotTrusted},
      {"the trusted comment changed",
       [](Signed& s) {
         s.signatureText = WithLine(s.signatureText, 3, "trusted comment: release 3.0.2");
       },
       Verdict::TrustedCommentInvalid},
      {"the trusted comment emptied",
       [](Signed& s) { s.signatureText = WithLine(s.signatureText, 3, "trusted comment: "); },
       Verdict::TrustedCommentInvalid},
      {"a bit of the global signature changed",
       [](Signed& s) { ChangeLineBytes(s, 4, [](auto& bytes) { bytes[10] ^= 0x04; }); },
       Verdict::TrustedCommentInvalid},
      {"the image and the trusted comment changed: the image is checked first",
       [](Signed& s) {
         s.image[0] ^= 0xFF;
         s.signatureText = WithLine(s.signatureText, 3, "trusted comment: release 3.0.2");
       },
       Verdict::ImageSignatureInvalid},
      {"an untrusted key and a changed image: the key is checked first",
       [](Signed& s) {
         s.image[0] ^= 0xFF;
         s.trusted = {s.other};
       },
       Verdict::KeyNotTrusted},
  };
  for (const SignatureAlgorithm algorithm :
       {SignatureAlgorithm::Prehashed, SignatureAlgorithm::Legacy}) {
    const std::string text = Sign("fw.img", algorithm);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) +
                   (algorithm == SignatureAlgorithm::Legacy ? ", legacy" : ", prehashed"));
      // A fresh copy for each row, so that no change carries over to the next.
      Signed s{m_image, text, {Key("k.pub")}, Key("k.pub"), Key("other.pub")};
      c.change(s);
      const auto read = ImageSignatureFromText(s.signatureText);
      ASSERT_TRUE(std::holds_alternative<ImageSignature>(read)) << s.signatureText;
      const ImageSignature& signature = std::get<ImageSignature>(read);
      const Verification verification = VerifyImage(s.trusted, signature, s.image);
      EXPECT_EQ(verification.verdict, c.verdict);
      // The id reported is the one the signature names, also when no trusted key has it or the
      // case changed it.
      EXPECT_EQ(verification.keyId, signature.keyId);
      // The comment is given out only with Verified. In the other rows it stays empty, even where
      // the image signature held, so a caller gets no unproven text.
      EXPECT_EQ(verification.trustedComment, c.verdict == Verdict::Verified ? "release 3.0.1" : "");
    }
  }
}

// A prehashed signature is checked a piece at a time, as an image held in a
// file is read; a legacy one needs the whole image.
TEST_F(MinisignTest, DigestTakenInPiecesVerifiesAPrehashedSignatureOnly) {
  const std::vector<PublicKey> trusted{Key("k.pub")};
  const ImageSignature prehashed =
      Parsed(ImageSignatureFromText(Sign("fw.img", SignatureAlgorithm::Prehashed)));
  const ImageSignature legacy =
      Parsed(ImageSignatureFromText(Sign("fw.img", SignatureAlgorithm::Legacy)));
  const auto digestInPieces = [](std::span<const std::uint8_t> image) {
    ImageHasher hasher;
    // The pieces are 1, 4, 13, 40 bytes and so on. `at` moves by the old piece before `piece`
    // grows; the other order would skip bytes. With 300'001 bytes the twelfth piece starts at
    // 132'854 and would be 265'720 long, so min cuts it to the 167'147 left.
    for (std::size_t at = 0, piece = 1; at < image.size(); at += piece, piece = piece * 3 + 1) {
      hasher.Update(image.subspan(at, std::min(piece, image.size() - at)));
    }
    return hasher.Finish();
  };
  std::vector<std::uint8_t> changed = m_image;
  // The last byte lies in the shortened last piece, so a digest that lost the tail would wrongly
  // verify and be noticed.
  changed.back() ^= 0x80;
  const struct {
    const char* name;
    const ImageSignature& signature;
    const std::vector<std::uint8_t>& image;
    std::vector<PublicKey> trusted;
    Verdict verdict;
  } cases[] = {
      {"prehashed", prehashed, m_image, trusted, Verdict::Verified},
      {"prehashed, the last byte changed", prehashed, changed, trusted,
       Verdict::ImageSignatureInvalid},
      {"legacy", legacy, m_image, trusted, Verdict::LegacyNeedsWholeImage},
      {"legacy by an untrusted key", legacy, m_image, {Key("other.pub")}, Verdict::KeyNotTrusted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The key is looked up before the form is judged; otherwise the last row would end with
    // LegacyNeedsWholeImage.
    const Verification verification =
        VerifyImageDigest(c.trusted, c.signature, digestInPieces(c.image));
    EXPECT_EQ(verification.verdict, c.verdict);
    // `trusted` is the list above and not the row's own: the id of k is expected even in the row
    // that trusts only the other key.
    EXPECT_EQ(verification.keyId, trusted[0].keyId);
  }
}

// The signer's own files, damaged as a transfer or an editor damages them,
// and files of other kinds given as a key.
TEST_F(MinisignTest, DamagedAndMistakenFilesAreRefusedWithTheirReason) {
  const std::string signature = Sign("fw.img", SignatureAlgorithm::Prehashed);
  const std::string line2 = LineOf(signature, 2);
  const std::string line4 = LineOf(signature, 4);
  std::string garbled = line4;
  // Replacing a character keeps the length, so the fault is the character outside the alphabet and
  // not the size.
  garbled[30] = '%';
  std::string crlf;
  for (const char c : signature) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  Write("empty", "");
  const struct {
    const char* name;
    std::string file;  // read as a signature, or as a key when `asKey`
    bool asKey;
    TrustFileRejection rejection;
  } cases[] = {
      {"signature line truncated",
       Write("a", WithLine(signature, 2, line2.substr(0, 60))),
       false,
       {TrustFileFault::WrongSize, 2}},
      {"signature line cut mid-group",
       Write("b", WithLine(signature, 2, line2.substr(0, 61))),
       false,
       {TrustFileFault::NotBase64, 2}},
      {"global signature garbled",
       Write("c", WithLine(signature, 4, garbled)),
       false,
       {TrustFileFault::NotBase64, 4}},
      {"cut after the trusted comment",
       Write("d", signature.substr(0, signature.find(line4))),
       false,
       {TrustFileFault::MissingLine, 4}},
      {"trusted comment's prefix lost",
       Write("e", WithLine(signature, 3, LineOf(signature, 3).substr(8))),
       false,
       {TrustFileFault::NoTrustedComment, 3}},
      {"CR LF line ends", Write("f", crlf), false, {TrustFileFault::CarriageReturn, 1}},
      {"a line added",
       Write("g", signature + "trusted comment: more\n"),
       false,
       {TrustFileFault::ExtraData, 5}},
      {"the public key as signature", PathOf("k.pub"), false, {TrustFileFault::IsPublicKey, 2}},
      {"the signature as key", PathOf("fw.img.minisig"), true, {TrustFileFault::IsSignature, 2}},
      {"the secret key as key", PathOf("k.key"), true, {TrustFileFault::IsSecretKey, 2}},
      {"the secret key as signature", PathOf("k.key"), false, {TrustFileFault::IsSecretKey, 2}},
      {"the image as key", PathOf("fw.img"), true, {TrustFileFault::TooLarge}},
      {"an empty file as key", PathOf("empty"), true, {TrustFileFault::MissingLine, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.asKey) {
      const auto read = ReadPublicKeyFile(c.file);
      ASSERT_TRUE(std::holds_alternative<TrustFileRejection>(read));
      EXPECT_EQ(std::get<TrustFileRejection>(read), c.rejection);
    } else {
      const auto read = ReadImageSignatureFile(c.file);
      ASSERT_TRUE(std::holds_alternative<TrustFileRejection>(read));
      EXPECT_EQ(std::get<TrustFileRejection>(read), c.rejection);
    }
  }
}

}  // namespace
}  // namespace zentrova
