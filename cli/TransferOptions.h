#pragma once

// The options of download, module and status, one table per command: where
// the routers are, how the questions are answered, what a machine is told,
// and each command's own.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/OptionTable.h"

namespace zentrova {

// The command line's defaults for a download, into one router or many.
inline constexpr int kDefaultParallel = 16;
inline constexpr int kDefaultTimeoutSeconds = 60;

// What download and module share.
struct TransferOptions {
  std::vector<std::string> hosts;          // --host, every one as given
  std::optional<std::string> hostsFile;    // --hosts
  std::optional<std::string> port;         // --port
  std::optional<long long> parallel;       // --parallel
  bool yes = false;                        // --yes
  std::optional<long long> retries;        // --retries
  std::optional<long long> timeout;        // --timeout
  bool verbose = false;                    // --verbose
  bool quiet = false;                      // --quiet
  bool json = false;                       // --json
  std::optional<std::string> reportPath;   // --report
  std::optional<std::string> sha256;       // --sha256
  std::optional<long long> canary;         // --canary
  std::optional<long long> maxFailures;    // --max-failures
  std::optional<std::string> rerunReport;  // --rerun
  std::optional<std::string> recordPath;   // --record
  std::vector<std::string> trustedKeys;    // --trusted-key, every one as given
  std::optional<std::string> signature;    // --signature

  // --sha256 in lower case, as digests are compared.
  std::optional<QByteArray> ExpectedSha256() const {
    if (!sha256) return std::nullopt;
    return QByteArray::fromStdString(*sha256).toLower();
  }

  bool NamesRouters() const {
    return !hosts.empty() || hostsFile.has_value() || rerunReport.has_value();
  }
  // The first --host, as the window's host field would hold it.
  QString FirstHost() const;
  // --port as the window's port field reads it (checked when parsed).
  std::optional<std::uint32_t> PortNumber() const;
  int Parallel() const { return static_cast<int>(parallel.value_or(kDefaultParallel)); }
  int Retries() const { return static_cast<int>(retries.value_or(0)); }
  int TimeoutSeconds() const { return static_cast<int>(timeout.value_or(kDefaultTimeoutSeconds)); }
  int Canary() const { return static_cast<int>(canary.value_or(0)); }
  int MaxFailures() const { return static_cast<int>(maxFailures.value_or(0)); }
};

struct DownloadOptions : TransferOptions {
  std::optional<std::string> baseAddress;  // --base-address
  bool compress = false;                   // --compress
  bool noCompress = false;                 // --no-compress
  bool dryRun = false;                     // --dry-run
};

struct ModuleOptions : TransferOptions {
  std::optional<std::string> address;  // --address
};

// What status takes of them: the routers, --parallel, --timeout and what a
// machine is told. It writes nothing into a router, so nothing is confirmed.
struct StatusOptions : TransferOptions {};

std::span<const OptionRow<DownloadOptions>> DownloadOptionTable();
std::span<const OptionRow<ModuleOptions>> ModuleOptionTable();
std::span<const OptionRow<StatusOptions>> StatusOptionTable();

extern const char kDownloadUsage[];
extern const char kModuleUsage[];
extern const char kStatusUsage[];

}  // namespace zentrova
