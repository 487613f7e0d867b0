#include "ui/TransferProgress.h"

#include <algorithm>

#include "res/Texts.h"
#include "res/WindowTexts.h"

namespace zentrova {

namespace {

// The bar counts in thousandths: an image of up to 4 GiB does not fit an int.
constexpr int kSteps = 1000;

}  // namespace

TransferProgress::TransferProgress(QWidget* parent, Language language)
    : QProgressBar(parent), m_language(language) {
  setRange(0, kSteps);
  setTextVisible(true);
  setAlignment(Qt::AlignCenter);
  Reset();
}

void TransferProgress::Update(std::uint64_t sent, std::uint64_t total) {
  if (!m_sinceStart.isValid()) m_sinceStart.start();
  setFormat(QString::fromStdString(FormatText(
      WindowText::Progress,
      {std::to_string(sent), std::to_string(total), RateText(sent, m_sinceStart.elapsed())},
      m_language)));
  const std::uint64_t whole = std::max<std::uint64_t>(total, 1);
  setValue(static_cast<int>(std::min<std::uint64_t>(sent, whole) * kSteps / whole));
}

void TransferProgress::Reset() {
  m_sinceStart.invalidate();
  setValue(0);
}

}  // namespace zentrova
