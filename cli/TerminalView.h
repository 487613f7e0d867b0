#pragma once

// A run as the terminal shows it. One router: its progress bar on the last
// line while the image goes out. Many: the rollout's stages as notes, one
// status line that counts the routers by how they stand, and a summary
// table on standard output at the end (unless JSON lines keep standard
// output to themselves).

#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "cli/RunView.h"
#include "cli/Screen.h"

namespace zentrova {

// The words of the fleet's status line for where a run stands.
using StatusLineText = std::function<std::string(const RunProgress& progress)>;
// A download's: the routers by result, those running and waiting for their
// restart, and the bytes sent.
std::string FleetStatusLine(const RunProgress& progress);

class TerminalView final : public QObject, public RunView {
 public:
  // `summary`: the table is printed at the end of a run of several routers.
  // `statusLine` words the fleet's status line.
  TerminalView(Screen& screen, std::FILE* out, bool summary,
               StatusLineText statusLine = FleetStatusLine);

  void RunStarting(std::size_t routers, std::size_t canaries) override;
  void Progress(const RunProgress& progress) override;
  void RolloutDecided(const RolloutRules::Decision& decision, std::size_t canaries,
                      std::size_t notStarted) override;
  bool RunEnded(const std::optional<ImageReport>& image,
                const std::vector<RouterResult>& results) override;

 private:
  void ShowBar(const RunProgress& progress);
  void ShowStatusLine(const RunProgress& progress);
  void Note(const std::string& text);

  Screen& m_screen;
  std::FILE* m_out;
  bool m_summary;
  StatusLineText m_statusLine;
  bool m_fleet = false;
  QElapsedTimer m_sinceFirstByte;  // the bar's rate and time left
  QElapsedTimer m_sinceStatus;
  bool m_statusPending = false;  // a drawing is due at the end of the interval
  RunProgress m_last;
};

// The summary table of a run over several routers, for standard output.
std::string FleetSummary(const std::vector<RouterResult>& results);

}  // namespace zentrova
