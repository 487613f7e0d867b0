// The readers of key and signature files: every fault of the format has its
// own reason and line, and a file that is no such file (a FIFO, a folder,
// noise, one byte past the bound) is refused at once, in bounded memory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "image/ImageFile.h"
#include "tests/image/TestFiles.h"
#include "tests/trust/TrustTexts.h"
#include "trust/Base64.h"
#include "trust/ImageSignature.h"
#include "trust/PublicKey.h"

namespace zentrova {

// What gtest prints for a rejection that was not expected.
void PrintTo(const TrustFileRejection& rejection, std::ostream* out) {
  *out << "fault " << static_cast<int>(rejection.fault) << " at line " << rejection.line
       << ", errno " << rejection.error;
}

namespace {

using test::Base64;
using test::Bytes;
using test::kSampleKeyFile;
using test::kSampleLegacySignature;
using test::kSamplePrehashedSignature;
using test::LineOf;
using test::WithLine;

// Feeds texts and files to the public key and signature readers and compares each outcome with an
// expected fault, line and errno. RejectionOf turns a reader's variant into an optional that is
// empty when the input was read, so one comparison serves the accepted and the refused rows of a
// table. The refused texts come from damaging a good sample, from encoding made-up bytes or from
// seeded noise, which is the same in each run. The tests on disk then cover what is judged before
// parsing: the kind of file and its size.
std::string Noise(std::size_t size) {
  std::mt19937 generator(36);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// An empty result means the input was read. The rejection is copied out, so the result does not
// depend on the variant staying alive.
template <typename Value>
std::optional<TrustFileRejection> RejectionOf(const std::variant<Value, TrustFileRejection>& read) {
  if (const auto* rejection = std::get_if<TrustFileRejection>(&read)) return *rejection;
  return std::nullopt;
}

// For faults in the text itself: the errno field is 0, as no system call failed. Rows about
// unreadable files spell out all three fields instead.
std::optional<TrustFileRejection> Rejected(TrustFileFault fault, int line) {
  return TrustFileRejection{fault, line, 0};
}

// The key line encodes 2 + 8 + 32 = 42 bytes in 56 characters without padding. The signature line
// encodes 2 + 8 + 64 = 74 bytes in 100 characters, the last one a '='. The cuts in the tables
// below rely on these lengths.
const std::string kKeyLine = LineOf(kSampleKeyFile, 2);
const std::string kSignatureLine = LineOf(kSamplePrehashedSignature, 2);

TEST(KeyId, IsShownAsTheSignerPrintsIt) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* text;
  };
  // The 8 bytes are one little-endian number in hexadecimal, without leading zeros. In the first
  // row the bytes reversed read 08A11D1EAE4FB8D1, and the leading 0 is dropped, leaving 15 digits.
  // An id of zero still shows one digit.
  const Case cases[] = {
      {"little-endian, no leading zero",
       {0xD1, 0xB8, 0x4F, 0xAE, 0x1E, 0x1D, 0xA1, 0x08},
       "8A11D1EAE4FB8D1"},
      {"upper-case", {0x4C, 0xB7, 0x77, 0x0F, 0xE5, 0xFB, 0xF3, 0xCB}, "CBF3FBE50F77B74C"},
      {"zeros inside are kept",
       {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10},
       "1000000000000100"},
      {"only the first byte", {0x0A, 0, 0, 0, 0, 0, 0, 0}, "A"},
      {"all zero", {0, 0, 0, 0, 0, 0, 0, 0}, "0"},
      {"all ones", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "FFFFFFFFFFFFFFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyId id;
    // std::copy does not check the target's size, so a row must hold no more than the 8 bytes of
    // an id.
    std::copy(c.bytes.begin(), c.bytes.end(), id.bytes.begin());
    EXPECT_EQ(id.Text(), c.text);
  }
}

TEST(KeyFile, ReadsTheKeyTheSignerWrote) {
  const auto read = PublicKeyFromText(kSampleKeyFile);
  ASSERT_TRUE(std::holds_alternative<PublicKey>(read))
      << ::testing::PrintToString(RejectionOf(read));
  const PublicKey& key = std::get<PublicKey>(read);
  // The signer's own comment names the key id.
  EXPECT_EQ(key.keyId.Text(), test::kSampleKeyId);
  EXPECT_EQ(LineOf(kSampleKeyFile, 1),
            "untrusted comment: minisign public key " + key.keyId.Text());
  // Puts the line together again from the parsed fields, the algorithm first, then id and key. A
  // field read from the wrong offset would give another text than the line in the file.
  std::vector<std::uint8_t> line = Bytes("Ed", 2);
  line.insert(line.end(), key.keyId.bytes.begin(), key.keyId.bytes.end());
  line.insert(line.end(), key.key.begin(), key.key.end());
  EXPECT_EQ(Base64(line), kKeyLine);
}

// One row for either text reader; line numbers in the rejection count from 1.
struct TextCase {
  const char* name;
  std::string text;
  std::optional<TrustFileRejection> rejection;  // nothing: read
};

TEST(KeyFile, RefusesEveryTextThatIsNotExactlyAKeyFile) {
  const std::string comment = "untrusted comment: minisign public key 8A11D1EAE4FB8D1\n";
  const std::string crlf = comment.substr(0, comment.size() - 1) + "\r\n" + kKeyLine + "\r\n";
  const TextCase cases[] = {
      {"as written", std::string(kSampleKeyFile), std::nullopt},
      {"without the last line end", comment + kKeyLine, std::nullopt},
      {"an empty comment", "untrusted comment: \n" + kKeyLine, std::nullopt},
      {"empty", "", Rejected(TrustFileFault::MissingLine, 1)},
      {"the comment alone", comment, Rejected(TrustFileFault::MissingLine, 2)},
      {"no comment prefix", kKeyLine + "\n", Rejected(TrustFileFault::NoUntrustedComment, 1)},
      {"the prefix without its space", "untrusted comment:x\n" + kKeyLine,
       Rejected(TrustFileFault::NoUntrustedComment, 1)},
      {"a trusted comment first", "trusted comment: x\n" + kKeyLine,
       Rejected(TrustFileFault::NoUntrustedComment, 1)},
      {"CR LF line ends", crlf, Rejected(TrustFileFault::CarriageReturn, 1)},
      {"CR LF on the key line", comment + kKeyLine + "\r\n",
       Rejected(TrustFileFault::CarriageReturn, 2)},
      {"a blank in the key", comment + kKeyLine.substr(0, 20) + " " + kKeyLine.substr(21),
       Rejected(TrustFileFault::NotBase64, 2)},
      {"a character outside the alphabet", comment + "!" + kKeyLine.substr(1),
       Rejected(TrustFileFault::NotBase64, 2)},
      {"one character cut off", comment + kKeyLine.substr(0, kKeyLine.size() - 1),
       Rejected(TrustFileFault::NotBase64, 2)},
      {"an empty key line", comment + "\n", Rejected(TrustFileFault::WrongSize, 2)},
      {"three bytes short", comment + kKeyLine.substr(0, kKeyLine.size() - 4),
       Rejected(TrustFileFault::WrongSize, 2)},
      {"three bytes more", comment + kKeyLine + "AAAA", Rejected(TrustFileFault::WrongSize, 2)},
      {"one byte more", comment + Base64(Bytes("Ed", 43)), Rejected(TrustFileFault::WrongSize, 2)},
      {"the prehashed algorithm", comment + Base64(Bytes("ED", 42)),
       Rejected(TrustFileFault::UnknownAlgorithm, 2)},
      {"another algorithm", comment + Base64(Bytes("Ex", 42)),
       Rejected(TrustFileFault::UnknownAlgorithm, 2)},
      {"a signature file", std::string(kSamplePrehashedSignature),
       Rejected(TrustFileFault::IsSignature, 2)},
      {"a secret key file",
       "untrusted comment: minisign encrypted secret key\n" +
           Base64(Bytes(std::string_view("Ed\0\0B2", 6), 158)) + "\n",
       Rejected(TrustFileFault::IsSecretKey, 2)},
      {"an empty line after it", std::string(kSampleKeyFile) + "\n",
       Rejected(TrustFileFault::ExtraData, 3)},
      {"a third line", std::string(kSampleKeyFile) + "trusted comment: x\n",
       Rejected(TrustFileFault::ExtraData, 3)},
      {"noise", Noise(1000), Rejected(TrustFileFault::NoUntrustedComment, 1)},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = PublicKeyFromText(c.text);
    EXPECT_EQ(RejectionOf(read), c.rejection);
    if (!c.rejection) {
      // Reached for accepted rows only. If such a row was refused after all, std::get throws,
      // which gtest reports as a failure as well.
      EXPECT_EQ(std::get<PublicKey>(read).keyId.Text(), test::kSampleKeyId);
    }
  }
}

TEST(SignatureFile, ReadsBothFormsTheSignerWrites) {
  const struct {
    const char* name;
    std::string_view text;
    SignatureAlgorithm algorithm;
  } cases[] = {
      {"prehashed", kSamplePrehashedSignature, SignatureAlgorithm::Prehashed},
      {"legacy", kSampleLegacySignature, SignatureAlgorithm::Legacy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = ImageSignatureFromText(c.text);
    ASSERT_TRUE(std::holds_alternative<ImageSignature>(read))
        << ::testing::PrintToString(RejectionOf(read));
    const ImageSignature& signature = std::get<ImageSignature>(read);
    EXPECT_EQ(signature.algorithm, c.algorithm);
    EXPECT_EQ(signature.keyId.Text(), test::kSampleKeyId);
    EXPECT_EQ(signature.trustedComment, "release 3.0.1");
    // Each field is where the line puts it.
    std::vector<std::uint8_t> line =
        Bytes(c.algorithm == SignatureAlgorithm::Prehashed ? "ED" : "Ed", 2);
    line.insert(line.end(), signature.keyId.bytes.begin(), signature.keyId.bytes.end());
    line.insert(line.end(), signature.signature.begin(), signature.signature.end());
    EXPECT_EQ(Base64(line), LineOf(c.text, 2));
    EXPECT_EQ(Base64({signature.globalSignature.begin(), signature.globalSignature.end()}),
              LineOf(c.text, 4));
  }
}

TEST(SignatureFile, RefusesEveryTextThatIsNotExactlyASignatureFile) {
  const std::string good(kSamplePrehashedSignature);
  const std::string globalLine = LineOf(good, 4);
  // The line ends in one '=', so size() - 2 is the last real digit. A decoder that ignored the
  // extra bit would return the same 74 bytes and accept a second spelling of one signature.
  std::string lastBitsSet = kSignatureLine;   // 74 bytes: the last digit holds 2 unused bits
  lastBitsSet[lastBitsSet.size() - 2] = 'h';  // 'g' is ...100000, 'h' sets the lowest bit
  const TextCase cases[] = {
      {"as written", good, std::nullopt},
      {"without the last line end", good.substr(0, good.size() - 1), std::nullopt},
      {"an empty trusted comment", WithLine(good, 3, "trusted comment: "), std::nullopt},
      {"a trusted comment with blanks and CR inside",
       WithLine(good, 3, "trusted comment:  a\rb\t "), std::nullopt},
      {"empty", "", Rejected(TrustFileFault::MissingLine, 1)},
      {"cut after line 1", good.substr(0, good.find('\n') + 1),
       Rejected(TrustFileFault::MissingLine, 2)},
      {"cut after line 3", good.substr(0, good.rfind(globalLine)),
       Rejected(TrustFileFault::MissingLine, 4)},
      {"no untrusted comment", WithLine(good, 1, "signature from minisign secret key"),
       Rejected(TrustFileFault::NoUntrustedComment, 1)},
      {"no trusted comment prefix", WithLine(good, 3, "release 3.0.1"),
       Rejected(TrustFileFault::NoTrustedComment, 3)},
      {"an untrusted comment as line 3", WithLine(good, 3, "untrusted comment: release 3.0.1"),
       Rejected(TrustFileFault::NoTrustedComment, 3)},
      {"CR LF after the trusted comment", WithLine(good, 3, "trusted comment: release 3.0.1\r"),
       Rejected(TrustFileFault::CarriageReturn, 3)},
      {"CR at the end of the last line", good.substr(0, good.size() - 1) + "\r",
       Rejected(TrustFileFault::CarriageReturn, 4)},
      {"a signature line cut by one character",
       WithLine(good, 2, kSignatureLine.substr(0, kSignatureLine.size() - 1)),
       Rejected(TrustFileFault::NotBase64, 2)},
      {"bits set past the last byte", WithLine(good, 2, lastBitsSet),
       Rejected(TrustFileFault::NotBase64, 2)},
      {"padding inside", WithLine(good, 2, "RU==" + kSignatureLine.substr(4)),
       Rejected(TrustFileFault::NotBase64, 2)},
      {"a garbled global signature", WithLine(good, 4, "*" + globalLine.substr(1)),
       Rejected(TrustFileFault::NotBase64, 4)},
      {"a signature line three bytes short", WithLine(good, 2, Base64(Bytes("ED", 71))),
       Rejected(TrustFileFault::WrongSize, 2)},
      {"a global signature a byte short", WithLine(good, 4, Base64(Bytes("", 63))),
       Rejected(TrustFileFault::WrongSize, 4)},
      {"a global signature a byte long", WithLine(good, 4, Base64(Bytes("", 65))),
       Rejected(TrustFileFault::WrongSize, 4)},
      {"another algorithm", WithLine(good, 2, Base64(Bytes("EE", 74))),
       Rejected(TrustFileFault::UnknownAlgorithm, 2)},
      {"the algorithm in lower case", WithLine(good, 2, Base64(Bytes("ed", 74))),
       Rejected(TrustFileFault::UnknownAlgorithm, 2)},
      {"a public key file", std::string(kSampleKeyFile), Rejected(TrustFileFault::IsPublicKey, 2)},
      {"a secret key file",
       "untrusted comment: minisign encrypted secret key\n" +
           Base64(Bytes(std::string_view("Ed\0\0B2", 6), 158)) + "\n",
       Rejected(TrustFileFault::IsSecretKey, 2)},
      {"an empty line after it", good + "\n", Rejected(TrustFileFault::ExtraData, 5)},
      {"a second signature after it", good + good, Rejected(TrustFileFault::ExtraData, 5)},
      {"noise", Noise(1000), Rejected(TrustFileFault::NoUntrustedComment, 1)},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = ImageSignatureFromText(c.text);
    EXPECT_EQ(RejectionOf(read), c.rejection);
    if (!c.rejection) {
      EXPECT_EQ("trusted comment: " + std::get<ImageSignature>(read).trustedComment,
                LineOf(c.text, 3));
    }
  }
}

TEST(Base64, ReadsOnlyTheOneTextThatEncodesItsBytes) {
  // Each byte sequence has one accepted spelling. QQ== gives 0x41 and leaves four zero bits over;
  // in QR== the last of those bits is set, so it is refused though the byte would be the same.
  // QUJ= fails likewise against QUI=, with two bits over. Empty text is a valid encoding of no
  // bytes, so it gives an empty vector and not nullopt. The NUL row states its length, as the text
  // would otherwise end early.
  const struct {
    const char* name;
    std::string_view text;
    std::optional<std::vector<std::uint8_t>> bytes;
  } cases[] = {
      {"nothing", "", std::vector<std::uint8_t>{}},
      {"one byte", "QQ==", std::vector<std::uint8_t>{0x41}},
      {"two bytes", "QUI=", std::vector<std::uint8_t>{0x41, 0x42}},
      {"three bytes", "QUJD", std::vector<std::uint8_t>{0x41, 0x42, 0x43}},
      {"the last two characters", "+/8=", std::vector<std::uint8_t>{0xFB, 0xFF}},
      {"no padding", "QQ", std::nullopt},
      {"short padding", "QQ=", std::nullopt},
      {"three padding characters", "Q===", std::nullopt},
      {"padding only", "====", std::nullopt},
      {"padding before the end", "QQ==QUJD", std::nullopt},
      {"padding between digits", "QQ=A", std::nullopt},
      {"bits set past one byte", "QR==", std::nullopt},
      {"bits set past two bytes", "QUJ=", std::nullopt},
      {"a blank", "QU JD", std::nullopt},
      {"a line end", "QUJD\n", std::nullopt},
      {"the URL alphabet", "-_8=", std::nullopt},
      {"a NUL", std::string_view("QU\0D", 4), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeBase64(c.text), c.bytes);
  }
}

// Files on disk: what is no regular file of a key's or signature's size is
// refused before it is parsed.
class TrustFileReading : public test::TempDirTest {};

TEST_F(TrustFileReading, ReadsTheFilesAsTheirTexts) {
  EXPECT_TRUE(
      std::holds_alternative<PublicKey>(ReadPublicKeyFile(Write("sample.pub", kSampleKeyFile))));
  EXPECT_TRUE(std::holds_alternative<ImageSignature>(
      ReadImageSignatureFile(Write("sample.img.minisig", kSamplePrehashedSignature))));
  // The text reader's verdict comes through the file reader unchanged: a readable file of the
  // wrong kind is named as what it is.
  EXPECT_EQ(RejectionOf(ReadPublicKeyFile(Write("sig-as-key", kSamplePrehashedSignature))),
            (Rejected(TrustFileFault::IsSignature, 2)));
}

TEST_F(TrustFileReading, RefusesWhatIsNoFileOfItsKind) {
  const std::string folder = PathOf("folder");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string noise = Write("noise", Noise(10'000'000));
  const std::string empty = Write("empty", "");
  const struct {
    const char* name;
    std::string path;
    TrustFileRejection rejection;
  } cases[] = {
      {"missing", PathOf("missing"), {TrustFileFault::Unreadable, 0, ENOENT}},
      {"a folder", folder, {TrustFileFault::Unreadable, 0, EISDIR}},
      {"a device", "/dev/zero", {TrustFileFault::Unreadable, 0, kErrorNotRegularFile}},
      {"10 MB of noise", noise, {TrustFileFault::TooLarge, 0, 0}},
      {"empty", empty, {TrustFileFault::MissingLine, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RejectionOf(ReadPublicKeyFile(c.path)), c.rejection);
    EXPECT_EQ(RejectionOf(ReadImageSignatureFile(c.path)), c.rejection);
  }
}

TEST_F(TrustFileReading, RefusesAFifoWithNoWriterAtOnce) {
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Runs on a thread of its own, so that the test can stop waiting for a reader that blocks.
  auto reads = std::async(std::launch::async, [&] {
    return std::pair(RejectionOf(ReadPublicKeyFile(fifo)),
                     RejectionOf(ReadImageSignatureFile(fifo)));
  });
  if (reads.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // The reader waits in open(2) for a writer: be one, so that it ends.
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    if (writer >= 0) ::close(writer);
    FAIL() << "the read waited for a writer of the FIFO";
  }
  const TrustFileRejection refused{TrustFileFault::Unreadable, 0, kErrorNotRegularFile};
  const auto [key, signature] = reads.get();
  EXPECT_EQ(key, refused);
  EXPECT_EQ(signature, refused);
}

// A file of exactly the bound is read; one byte more is not parsed at all.
TEST_F(TrustFileReading, ReadsUpToTheBoundAndNoFurther) {
  // `text` must start with the prefix and `size` must not be below its length, or the unsigned
  // subtraction wraps around. For a text of 100 bytes and a size of 1024, 924 x's are put in: 19 +
  // 924 + 81 = 1024.
  const auto padded = [](std::string_view text, std::size_t size) {
    // A longer untrusted comment brings the file to `size` bytes.
    const std::string comment(size - text.size(), 'x');
    constexpr std::string_view kPrefix = "untrusted comment: ";
    return std::string(kPrefix) + comment + std::string(text.substr(kPrefix.size()));
  };
  const std::string key = Write("bound.pub", padded(kSampleKeyFile, kLargestKeyFile));
  const std::string keyOver = Write("over.pub", padded(kSampleKeyFile, kLargestKeyFile + 1));
  const std::string signature =
      Write("bound.minisig", padded(kSamplePrehashedSignature, kLargestSignatureFile));
  const std::string signatureOver =
      Write("over.minisig", padded(kSamplePrehashedSignature, kLargestSignatureFile + 1));
  // Proves the padding itself, once at the bound and once past it, before the readers are judged
  // by it.
  ASSERT_EQ(ReadBytes(key).size(), kLargestKeyFile);
  ASSERT_EQ(ReadBytes(signatureOver).size(), kLargestSignatureFile + 1);

  EXPECT_TRUE(std::holds_alternative<PublicKey>(ReadPublicKeyFile(key)));
  // Only the length of the comment differs from the accepted file, so the refusal can come from
  // the one byte too many and nothing else.
  EXPECT_EQ(RejectionOf(ReadPublicKeyFile(keyOver)),
            (TrustFileRejection{TrustFileFault::TooLarge, 0, 0}));
  EXPECT_TRUE(std::holds_alternative<ImageSignature>(ReadImageSignatureFile(signature)));
  EXPECT_EQ(RejectionOf(ReadImageSignatureFile(signatureOver)),
            (TrustFileRejection{TrustFileFault::TooLarge, 0, 0}));
}

}  // namespace
}  // namespace zentrova
