#include "app/CTransferApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUdpSocket>

#include "res/Texts.h"
#include "ui/CTransferDlg.h"
#include "ui/MessageBoxes.h"

namespace zentrova {

namespace {

constexpr char kOrganisation[] = "Vantrosk";

QString HelpPathBeside(const QString& executablePath) {
  const QFileInfo executable(executablePath);
  return executable.absoluteDir().filePath(executable.completeBaseName() + QStringLiteral(".html"));
}

}  // namespace

CTransferApp::CTransferApp(const QString& executablePath, SocketLayerCheck socketLayerUsable)
    : m_appName(SettingsStore::ApplicationNameFromExecutable(executablePath)),
      m_helpFilePath(HelpPathBeside(executablePath)),
      m_socketLayerUsable(std::move(socketLayerUsable)) {}

bool CTransferApp::InitInstance() {
  // 1. The settings location, before anything can read a setting.
  QCoreApplication::setOrganizationName(QLatin1String(kOrganisation));
  QCoreApplication::setApplicationName(m_appName);
  m_settings.emplace(m_appName);

  // 2. The socket layer: without it there is no window.
  if (!m_socketLayerUsable()) {
    RunMessageBox(nullptr, m_appName, QString::fromStdString(LoadString(IDS_SOCKETS_INIT_FAILED)),
                  BoxKind::Warning);
    return false;
  }

  // 3. The main window, run modally; the program lives as long as it does.
  {
    CTransferDlg dialog(*m_settings, m_helpFilePath);
    dialog.DoModal();
  }
  return false;
}

bool CTransferApp::SocketLayerUsable() {
  QUdpSocket probe;
  return probe.bind(QHostAddress::LocalHost, 0);
}

}  // namespace zentrova
