#include "transfer/Sha256.h"

#include <openssl/evp.h>

#include <new>

namespace zentrova {

namespace {

// A failure here is the crypto library failing to allocate or to start a
// digest it always has: nothing a caller could go on from.
void Require(bool ok) {
  if (!ok) throw std::bad_alloc();
}

}  // namespace

void Sha256::Free::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

Sha256::Sha256() : m_context(EVP_MD_CTX_new()) {
  Require(m_context != nullptr);
  Reset();
}

Sha256::~Sha256() = default;

void Sha256::Reset() { Require(EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) == 1); }

void Sha256::Add(QByteArrayView bytes) {
  if (bytes.isEmpty()) return;
  Require(EVP_DigestUpdate(m_context.get(), bytes.data(), static_cast<std::size_t>(bytes.size())) ==
          1);
}

QByteArray Sha256::HexResult() const {
  // The result is taken from a copy, so that the running digest goes on.
  const std::unique_ptr<evp_md_ctx_st, Free> copy(EVP_MD_CTX_new());
  Require(copy != nullptr && EVP_MD_CTX_copy_ex(copy.get(), m_context.get()) == 1);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  Require(EVP_DigestFinal_ex(copy.get(), digest, &length) == 1);
  return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toHex();
}

QByteArray Sha256::HexOf(QByteArrayView bytes) {
  Sha256 digest;
  digest.Add(bytes);
  return digest.HexResult();
}

}  // namespace zentrova
