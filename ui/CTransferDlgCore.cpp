// The window's wiring to the transfer and the commands: the one place where
// the window meets the core.
#include <variant>
#include <vector>

#include "commands/SignedImage.h"
#include "explain/ErrorWords.h"
#include "explain/FileNames.h"
#include "res/Texts.h"
#include "ui/CTransferDlg.h"

namespace zentrova {

// One transfer and the commands that start it, both reporting to the window.
struct CTransferDlg::Core {
  // Both members report to the window by reference, so the window must outlive this object. The
  // connection uses the window as its context and hides the progress bar whenever a transfer ends.
  explicit Core(CTransferDlg& window)
      : transfer(window, window.m_transferSettings), commands(window, window.m_settings, &window) {
    QObject::connect(&transfer, &CTransfer::transferEnded, &window,
                     [&window] { window.ShowProgress(false); });
  }

  CTransfer transfer;  // transfer state 1, no connection, no user module
  TransferCommands commands;
};

// Stands here because Core is complete only in this file; deleting an incomplete type would skip
// its destructor.
void CTransferDlg::CoreDeleter::operator()(Core* core) const { delete core; }

void CTransferDlg::CreateCore() { m_core.reset(new Core(*this)); }

void CTransferDlg::DestroyCore() { m_core.reset(); }

// The pointer is borrowed and is null before CreateCore and after DestroyCore, so callers must
// check it and not keep it.
CTransfer* CTransferDlg::Transfer() const { return m_core ? &m_core->transfer : nullptr; }

void CTransferDlg::CloseConnection() {
  if (m_core) m_core->transfer.CloseConnection();
}

// The exchange must succeed before m_values is read, since the request is built from those values.
// The optional image file is passed on as given.
void CTransferDlg::OnDownload(std::optional<std::string> imageFile) {
  if (!m_core || !UpdateData(true)) return;
  DownloadRequest request;
  request.host = m_values.m_strHost;
  request.port = m_values.m_nPort;
  request.compress = m_values.m_bCompress;
  request.imageFile = std::move(imageFile);
  // Read afresh for each download, so a changed setting counts from the next one; a missing value
  // gives 0 and leaves the mode off.
  request.merquonMode = m_settings.GetProfileInt(kSettingsSection, kMerquonValue, 0) != 0;
  std::optional<ImageTrust> trust = TrustedKeys();
  // TrustedKeys has already warned the operator, so the command just ends before anything is
  // started.
  if (!trust) return;
  request.trust = std::move(*trust);
  CommandResult result = m_core->commands.Download(request);
  if (result.transfer) {
    m_core->transfer.Start(std::move(*result.transfer), m_values.m_strHost, m_values.m_nPort);
  }
}

void CTransferDlg::OnCommand(int id) {
  if (!m_core) return;
  switch (id) {
    case ID_USER_MODULE:
      // An empty choice leaves the previous name and extension in place.
      if (const auto choice = m_core->commands.ChooseUserModule()) {
        m_values.m_strUserModuleName = choice->name;
        m_values.m_strUserModuleExt = choice->extension;
      }
      break;
    case ID_MODULE_ADDRESS:
      if (const auto address = m_core->commands.SetModuleAddress(m_values.m_strUserBaseAddress)) {
        m_values.m_strUserBaseAddress = *address;
      }
      break;
    case ID_USER_MODULE_DOWNLOAD:
      DownloadUserModule();
      break;
    default:
      break;
  }
}

// Uses m_core unchecked; OnCommand tests it before calling.
void CTransferDlg::DownloadUserModule() {
  // Builds a new request from m_values at each call: the first only tests completeness, the
  // second, after the exchange, picks up the host and port as they now stand.
  const auto request = [this] {
    return ModuleRequest{m_values.m_strHost,
                         m_values.m_nPort,
                         m_values.m_strUserModuleName,
                         m_values.m_strUserBaseAddress,
                         false,
                         std::nullopt,
                         {},
                         {}};
  };
  // Without a module and its address the command does nothing, not even the exchange.
  if (!request().IsComplete() || !UpdateData(true)) return;
  std::optional<ImageTrust> trust = TrustedKeys();
  if (!trust) return;
  ModuleRequest module = request();
  module.trust = std::move(*trust);
  CommandResult result = m_core->commands.DownloadUserModule(module);
  if (result.transfer) {
    m_core->transfer.Start(std::move(*result.transfer), m_values.m_strHost, m_values.m_nPort);
  }
}

// Empty only when reading the keys failed, and then the warning has been shown. An empty key list
// is not a failure and is returned as it is.
std::optional<ImageTrust> CTransferDlg::TrustedKeys() {
  FolderKeys keys = TrustedKeysOfSettings(m_settings);
  if (const auto* failure = std::get_if<KeyFolderFailure>(&keys)) {
    const std::string path = ShownName(failure->path).toStdString();
    std::string text;
    switch (failure->fault) {
      case KeyFolderFailure::Fault::NotAKey:
        text = FormatText(Notice::TrustedKeyInvalid, {path}, m_language);
        break;
      case KeyFolderFailure::Fault::FolderUnreadable:
        text = FormatText(Notice::TrustedKeysFolderUnreadable,
                          {path, ErrorNumberText(failure->error, m_language)}, m_language);
        break;
    }
    ShowWarning(QString::fromStdString(text));
    return std::nullopt;
  }
  ImageTrust trust;
  // The failure case has returned above, so the variant must hold the keys here.
  trust.keys = std::get<std::vector<PublicKey>>(std::move(keys));
  return trust;
}

}  // namespace zentrova
