#pragma once

// SHA-256 over bytes given in pieces. The system's crypto library does the
// work: it uses the processor's SHA instructions where there are any, which
// makes a report's digest of a large image cost about as much as reading it.

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <memory>
#include <span>

struct evp_md_ctx_st;

namespace zentrova {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Add(QByteArrayView bytes);
  void Add(std::span<const std::uint8_t> bytes) {
    Add(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  }
  // Starts again, as if nothing had been added.
  void Reset();
  // The digest of everything added so far, in lower-case hex; adding may go
  // on afterwards.
  QByteArray HexResult() const;

  static QByteArray HexOf(QByteArrayView bytes);

 private:
  struct Free {
    void operator()(evp_md_ctx_st* context) const;
  };
  std::unique_ptr<evp_md_ctx_st, Free> m_context;
};

}  // namespace zentrova
