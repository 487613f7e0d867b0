#pragma once

#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "sim/RouterSimulator.h"
#include "sim/SimScenario.h"

namespace zentrova {

// The scenarios of a fleet: one for every router, and overrides for some
// ("3=nak:start:0x0040" gives the fourth router, index 3, its own).
struct FleetScenarios {
  SimScenario common;
  QMap<int, SimScenario> overrides;

  // Adds one --scenario value, "NAME" or "INDEX=NAME"; false with `error` set
  // when it is not understood.
  bool Add(const QString& value, QString* error);
  SimScenario For(int index) const { return overrides.value(index, common); }
};

// Several simulated routers in one program, each on its own port: the first
// on the given port, the others on the ports after it (or each on a free
// port of its own when the given port is 0).
class RouterFleet : public QObject {
  Q_OBJECT
 public:
  RouterFleet(int count, const FleetScenarios& scenarios, QObject* parent = nullptr);

  // Listens with every router; false with ErrorString() set when one cannot.
  bool Listen(const QHostAddress& address, quint16 firstPort);
  QString ErrorString() const { return m_errorText; }

  // Each router saves what it received into DIR/PORT.img.
  void SaveInto(const QString& dir);

  int Count() const { return static_cast<int>(m_routers.size()); }
  RouterSimulator& Router(int index) { return *m_routers[static_cast<std::size_t>(index)]; }
  // One line per router: its port, scenario and how its download ended.
  QStringList Summary() const;

 signals:
  // A stage line of one router, already naming the router.
  void stage(const QString& line);
  // Every router has had its download; `allComplete` when each completed.
  void everyDownloadEnded(bool allComplete);

 private:
  void OnDownloadEnded(int index, bool complete);

  std::vector<std::unique_ptr<RouterSimulator>> m_routers;
  QStringList m_scenarioNames;
  std::vector<std::optional<bool>> m_endings;  // per router, once its download ended
  QString m_errorText;
};

}  // namespace zentrova
