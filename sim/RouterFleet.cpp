/*
 * Turns the command line's scenario values into a set of simulated routers and gathers what
 * becomes of them. FleetScenarios is filled first, because each RouterSimulator takes its scenario
 * when the fleet is constructed. Listen() must then succeed before SaveInto() or Summary() is of
 * use, since both name routers by the port they listen on. From there the routers drive the fleet
 * through signals: stage lines are passed on, and each ending is noted until none is outstanding.
 */
#include "sim/RouterFleet.h"

#include <QDir>

#include "transfer/Protocol.h"

namespace zentrova {

// Splits at the first '=' only, so whatever follows it belongs to the scenario's name. A repeated
// index replaces its earlier override, and a later value without an index replaces the common
// scenario but leaves the overrides alone.
bool FleetScenarios::Add(const QString& value, QString* error) {
  const qsizetype equals = value.indexOf(QLatin1Char('='));
  QString name = value;
  std::optional<int> index;
  if (equals >= 0) {
    bool ok = false;
    const int parsed = value.left(equals).toInt(&ok);
    if (!ok || parsed < 0) {
      *error =
          QStringLiteral("--scenario INDEX=NAME needs a router index from 0: \"%1\"").arg(value);
      return false;
    }
    index = parsed;
    name = value.mid(equals + 1);
  }
  // Nothing is stored before the name has parsed, so a rejected value leaves the scenarios as they
  // were.
  const std::optional<SimScenario> scenario = SimScenario::Parse(name, error);
  if (!scenario) return false;
  if (index) {
    overrides.insert(*index, *scenario);
  } else {
    common = *scenario;
  }
  return true;
}

// The captured index is the router's position in both m_routers and m_endings, so the two must
// keep the same order and size.
RouterFleet::RouterFleet(int count, const FleetScenarios& scenarios, QObject* parent)
    : QObject(parent), m_endings(static_cast<std::size_t>(count)) {
  for (int index = 0; index < count; ++index) {
    auto router = std::make_unique<RouterSimulator>(scenarios.For(index));
    connect(router.get(), &RouterSimulator::downloadEnded, this,
            [this, index](bool complete) { OnDownloadEnded(index, complete); });
    m_routers.push_back(std::move(router));
  }
}

bool RouterFleet::Listen(const QHostAddress& address, quint16 firstPort) {
  for (std::size_t i = 0; i < m_routers.size(); ++i) {
    RouterSimulator& router = *m_routers[i];
    // Computed in 32 bits so that a fleet running past the port range is noticed: 65535 + 1 gives
    // 65536 here, where 16 bits would wrap to 0 and ask for any free port.
    const quint32 port = firstPort == 0 ? 0 : firstPort + static_cast<quint32>(i);
    if (port > kMaxPort || !router.Listen(address, static_cast<quint16>(port))) {
      m_errorText =
          QStringLiteral("%1:%2: %3")
              .arg(address.toString())
              .arg(port)
              .arg(port > kMaxPort ? QStringLiteral("beyond the last port") : router.ErrorString());
      return false;
    }
    // Every stage line names its router; a fleet of one speaks as one router.
    if (m_routers.size() == 1) {
      connect(&router, &RouterSimulator::stage, this, &RouterFleet::stage);
    } else {
      // Built only after the router listens, because with a first port of 0 the real port is not
      // known earlier.
      const QString prefix = QStringLiteral("%1: ").arg(router.Port());
      connect(&router, &RouterSimulator::stage, this,
              [this, prefix](const QString& line) { emit stage(prefix + line); });
    }
  }
  return true;
}

void RouterFleet::SaveInto(const QString& dir) {
  for (const auto& router : m_routers) {
    router->SetSavePath(QDir(dir).filePath(QStringLiteral("%1.img").arg(router->Port())));
  }
}

QStringList RouterFleet::Summary() const {
  QStringList lines;
  for (std::size_t i = 0; i < m_routers.size(); ++i) {
    const std::optional<bool>& ending = m_endings[i];
    const QString result = !ending   ? QStringLiteral("no download")
                           : *ending ? QStringLiteral("download complete")
                                     : QStringLiteral("download incomplete");
    lines << QStringLiteral("router %1 port %2: %3").arg(i).arg(m_routers[i]->Port()).arg(result);
  }
  return lines;
}

// Returns at the first router still without an ending, so the signal goes out once, with the last
// one. In a fleet of three that has true and false so far, nothing is emitted; when the third ends
// with true, everyDownloadEnded(false) follows.
void RouterFleet::OnDownloadEnded(int index, bool complete) {
  std::optional<bool>& ending = m_endings[static_cast<std::size_t>(index)];
  if (ending) return;  // a router's first download counts
  ending = complete;
  bool allComplete = true;
  for (const std::optional<bool>& each : m_endings) {
    if (!each) return;
    allComplete = allComplete && *each;
  }
  emit everyDownloadEnded(allComplete);
}

}  // namespace zentrova
