// The window's wiring to the transfer and the commands.
#include "ui/CTransferDlg.h"

namespace zentrova {

struct CTransferDlg::Core {};

void CTransferDlg::CoreDeleter::operator()(Core* core) const { delete core; }

void CTransferDlg::CreateCore() { m_core.reset(new Core); }
void CTransferDlg::DestroyCore() { m_core.reset(); }
void CTransferDlg::CloseConnection() {}
void CTransferDlg::OnDownload() {}
void CTransferDlg::OnCommand(int id) { static_cast<void>(id); }

}  // namespace zentrova
