#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "settings/SettingsStore.h"
#include "ui/ModalRunner.h"
#include "ui/QtTranslations.h"

namespace zentrova {

// Starts the window program and ends it: fixes where the settings live,
// gives Qt's own texts the window's language, checks that the network layer
// is usable and runs the main window modally.
// Takes no command-line options. Every name it derives follows the
// executable's file name, so a copy under another name keeps its own
// settings and shows its own name in its message boxes.
class CTransferApp {
 public:
  using SocketLayerCheck = std::function<bool()>;

  // Every box and dialog, the main window too, runs through `runner`.
  explicit CTransferApp(const QString& executablePath,
                        SocketLayerCheck socketLayerUsable = &CTransferApp::SocketLayerUsable,
                        ModalRunner& runner = DesktopModalRunner());

  // The start-up sequence. Returns after the main window has closed, or
  // after the message that the socket layer failed; always false, as there
  // is nothing left to run.
  bool InitInstance();

  // "zentrova" for ".../zentrova": the caption of every message box and the
  // settings' application name.
  const QString& ApplicationName() const { return m_appName; }
  // The help page beside the program: ".../zentrova.html".
  const QString& HelpFilePath() const { return m_helpFilePath; }

  // True when a TCP/IP socket can be created on this machine.
  static bool SocketLayerUsable();

 private:
  QString m_appName;
  QString m_helpFilePath;
  SocketLayerCheck m_socketLayerUsable;
  ModalRunner& m_runner;
  std::optional<SettingsStore> m_settings;
  std::optional<QtTranslations> m_qtTexts;
};

}  // namespace zentrova
