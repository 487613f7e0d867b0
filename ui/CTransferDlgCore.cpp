// The window's wiring to the transfer and the commands: the one place where
// the window meets the core.
#include "ui/CTransferDlg.h"

namespace zentrova {

// One transfer and the commands that start it, both reporting to the window.
struct CTransferDlg::Core {
  explicit Core(CTransferDlg& window)
      : transfer(window), commands(window, window.m_settings, transfer, window.m_values, [&window] {
          return window.UpdateData(true);
        }) {
    QObject::connect(&transfer, &CTransfer::transferEnded, &window,
                     [&window] { window.ShowProgress(false); });
  }

  CTransfer transfer;  // transfer state 1, no connection, no user module
  TransferCommands commands;
};

void CTransferDlg::CoreDeleter::operator()(Core* core) const { delete core; }

void CTransferDlg::CreateCore() { m_core.reset(new Core(*this)); }

void CTransferDlg::DestroyCore() { m_core.reset(); }

CTransfer* CTransferDlg::Transfer() const { return m_core ? &m_core->transfer : nullptr; }

void CTransferDlg::CloseConnection() {
  if (m_core) m_core->transfer.CloseConnection();
}

void CTransferDlg::OnDownload() {
  if (m_core) m_core->commands.OnDownload();
}

void CTransferDlg::OnCommand(int id) {
  if (m_core) m_core->commands.OnUserModuleCommand(id);
}

}  // namespace zentrova
