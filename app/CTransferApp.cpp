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

// The help page: beside the program (as built), or where the package puts it
// (PREFIX/share/zentrova beside PREFIX/bin); beside the program when neither exists.
QString HelpPathBeside(const QString& executablePath) {
  const QFileInfo executable(executablePath);
  const QString name = executable.completeBaseName() + QStringLiteral(".html");
  const QString beside = executable.absoluteDir().filePath(name);
  const QString installed =
      QDir::cleanPath(executable.absolutePath() + QStringLiteral("/../share/zentrova/") + name);
  return !QFileInfo::exists(beside) && QFileInfo::exists(installed) ? installed : beside;
}

}  // namespace

CTransferApp::CTransferApp(const QString& executablePath, SocketLayerCheck socketLayerUsable,
                           ModalRunner& runner)
    : m_appName(SettingsStore::ApplicationNameFromExecutable(executablePath)),
      m_helpFilePath(HelpPathBeside(executablePath)),
      m_socketLayerUsable(std::move(socketLayerUsable)),
      m_runner(runner) {}

bool CTransferApp::InitInstance() {
  // 1. The settings location, before anything can read a setting.
  QCoreApplication::setOrganizationName(QLatin1String(kOrganisation));
  QCoreApplication::setApplicationName(m_appName);
  m_settings.emplace(m_appName);

  // 2. Qt's own texts (file dialog, standard buttons) in the window's language,
  // as the platform's own dialogs are.
  m_qtTexts.emplace(CurrentLanguage());

  // 3. The socket layer: without it there is no window.
  if (!m_socketLayerUsable()) {
    RunMessageBox(m_runner, nullptr, m_appName,
                  QString::fromStdString(LoadString(IDS_SOCKETS_INIT_FAILED)), BoxKind::Warning);
    return false;
  }

  // 4. The main window, run modally; the program lives as long as it does.
  {
    CTransferDlg dialog(*m_settings, m_helpFilePath, nullptr, CurrentLanguage(), m_runner);
    dialog.DoModal();
  }
  return false;
}

bool CTransferApp::SocketLayerUsable() {
  QUdpSocket probe;
  return probe.bind(QHostAddress::LocalHost, 0);
}

}  // namespace zentrova
