#pragma once

#include <QElapsedTimer>
#include <QProgressBar>
#include <cstdint>

#include "res/Language.h"

namespace zentrova {

// How much of the image has gone out while a transfer sends it: bytes of
// the total, per cent and rate, as a bar the window shows below its log pane.
class TransferProgress : public QProgressBar {
 public:
  TransferProgress(QWidget* parent, Language language);

  // The bytes sent so far of `total`; the first call of a transfer starts
  // the rate's clock.
  void Update(std::uint64_t sent, std::uint64_t total);
  // Ready for the next transfer.
  void Reset();

 private:
  Language m_language;
  QElapsedTimer m_sinceStart;
};

}  // namespace zentrova
