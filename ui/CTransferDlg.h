#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "commands/ImageDialogs.h"
#include "commands/TransferCommands.h"
#include "res/Language.h"
#include "settings/SettingsStore.h"
#include "transfer/Operator.h"
#include "ui/ModalRunner.h"

class QAction;
class QCheckBox;
class QDragEnterEvent;
class QDropEvent;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace zentrova {

class TransferProgress;

// The main window's values: what the exchange reads from the controls, and
// the user module kept in the settings. A command's request is made of them.
struct WindowValues {
  QString m_strHost;
  int m_nPort = 0;
  bool m_bCompress = false;
  std::string m_strUserModuleName;  // as the file system spells it (bytes)
  QString m_strUserModuleExt;
  QString m_strUserBaseAddress;
};

// The program's only window: host and port fields, the Download button and
// the read-only log pane. It owns the values typed by the operator, the log
// text, the transfer and the commands, and it is the operator they talk to
// and the image dialogs they ask.
class CTransferDlg : public QDialog, public Operator, public ImageDialogs {
  Q_OBJECT

 public:
  // Control ids of template 102; they are also the controls' object names'
  // meaning (see the constructor).
  static constexpr int IDC_HOST = 1000;
  static constexpr int IDC_DOWNLOAD = 1001;
  static constexpr int IDC_PORT = 1004;
  static constexpr int IDC_LOG = 1005;
  static constexpr int IDC_COMPRESS = 1009;
  // The About item of the system menu.
  static constexpr int IDM_ABOUTBOX = 16;
  // The system's Close command.
  static constexpr int SC_CLOSE = 0xF060;

  // `helpFilePath` is the page F1 opens; every box and dialog of the window
  // (and the window itself, run modally) runs through `runner`. The window's
  // transfers behave as `transfer` says (the defaults are the window's own;
  // tests shorten the pause before the reconnect).
  CTransferDlg(SettingsStore& settings, QString helpFilePath, QWidget* parent = nullptr,
               Language language = CurrentLanguage(), ModalRunner& runner = DesktopModalRunner(),
               TransferSettings transfer = {});
  ~CTransferDlg() override;

  // Initialises the window and runs it modally until it closes.
  int DoModal();
  // Initialises the window and shows it without waiting (tests, screenshots).
  void Create();

  // The exchange between the controls and the members: true copies the
  // controls into the members with validation and returns false after a
  // refused entry (its message shown, the field focused and selected);
  // false copies the members into the controls.
  bool UpdateData(bool saveAndValidate = true);

  // Handlers, public so that the messages that reach them on other platforms
  // (and the tests) can call them.
  void OnSysCommand(int id);
  void OnCommand(int id);  // ID_USER_MODULE .. ID_USER_MODULE_DOWNLOAD
  void OnCompress();
  void OnHelp();

  // The transfer the window owns; null before the window opens and after
  // it has closed.
  CTransfer* Transfer() const;

  // The action of a command id (16, 32771..32773); null for any other id.
  QAction* CommandAction(int id) const;

  // Operator: the log pane, the Download button, boxes and dialogs.
  void AppendLog(const QString& line) override;
  void ClearLog() override;
  void EnableDownload(bool enable) override;
  void ShowWarning(const QString& text) override;
  void ShowFileError(const QString& text) override;
  // A failure box's details say why (Explain); a box of any other kind has
  // none, and a stop without a box leaves nothing for a later one.
  void ShowFailure(const QString& text, const Outcome& cause) override;
  void ShowFileFailure(const QString& text, const Outcome& cause) override;
  bool AskOkCancel(const QString& text) override;
  bool AskYesNo(const QString& text) override;
  void Pause(int milliseconds) override;
  void OnProgress(std::uint64_t sent, std::uint64_t total) override;

  // ImageDialogs: the file dialog and the Base Address dialog.
  std::optional<std::string> ChooseFile() override;
  std::optional<QString> AskBaseAddress(const QString& preset) override;

  // Writes the log pane's text into a file the operator names (UTF-8); the
  // log pane's menu offers it.
  void SaveLog();

  // Values exchanged with the controls; the commands' requests are made of them.
  WindowValues m_values;
  std::uint32_t m_nPort = 0;  // the whole 32-bit value read from the field
  QString m_strLog;           // the only store of the log; the pane shows a copy
  QString m_strLine;          // scratch text of the last log line

 protected:
  void reject() override;  // OnCancel: Escape, the close box, Close
  void done(int result) override;
  // A dropped image or S-record file starts the Download command with it.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
#ifdef Q_OS_WIN
  bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

 private:
  struct Core;  // the transfer and the commands (CTransferDlgCore.cpp)
  struct CoreDeleter {
    void operator()(Core* core) const;
  };

  void CreateControls();
  void CreateLogMenu();
  void DescribeControls();
  // The progress bar below the log pane: the window grows for it while a
  // transfer sends, and shrinks back when the transfer has ended.
  void ShowProgress(bool show);
  void CreateCommandActions();
  void AppendAboutItem();
  bool OnInitDialog();
  // The Download command; `imageFile` (a dropped file) stands in for the
  // file dialog's choice.
  void OnDownload(std::optional<std::string> imageFile = std::nullopt);
  void DownloadUserModule();
  // The keys an image must be signed by: those of the "Trusted Keys Folder"
  // setting (none: no check). Nothing, after a box naming it, when the folder
  // or a key in it cannot be read: then nothing is sent.
  std::optional<ImageTrust> TrustedKeys();
  void OnDestroy();
  bool DoDataExchange(bool saveAndValidate);
  bool ExchangePort(bool saveAndValidate);
  bool FailField(QLineEdit* field, const QString& message);

  // The wiring to the transfer and the commands, all in CTransferDlgCore.cpp.
  void CreateCore();
  void DestroyCore();
  void CloseConnection();

  ModalRunner& m_runner;
  SettingsStore& m_settings;
  const QString m_helpFilePath;
  const Language m_language;
  const TransferSettings m_transferSettings;
  std::unique_ptr<Core, CoreDeleter> m_core;

  QLineEdit* m_editHost = nullptr;
  QPushButton* m_btnDownload = nullptr;
  QLineEdit* m_editPort = nullptr;
  QPlainTextEdit* m_editLog = nullptr;
  QCheckBox* m_checkCompress = nullptr;
  QMenu* m_systemMenu = nullptr;  // where the platform's system menu cannot be extended
  QMenu* m_logMenu = nullptr;
  TransferProgress* m_progress = nullptr;
};

}  // namespace zentrova
