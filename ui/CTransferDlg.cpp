#include "ui/CTransferDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QThread>
#include <utility>

#include "explain/ErrorWords.h"
#include "explain/Explanation.h"
#include "image/OutputFile.h"
#include "res/Texts.h"
#include "res/WindowTexts.h"
#include "transfer/RouterAddress.h"
#include "ui/CAboutDlg.h"
#include "ui/CBaseAddressDlg.h"
#include "ui/DialogUnits.h"
#include "ui/HelpLauncher.h"
#include "ui/MessageBoxes.h"
#include "ui/Resources.h"
#include "ui/TemplateFont.h"
#include "ui/TransferProgress.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace zentrova {

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Template 102: the two languages share caption, size and the log pane, and
// differ in font, texts and the positions of the upper controls.
struct MainTemplate {
  int fontPoints;
  QRect host, download, port, log, hostLabel, portLabel, compress;
};

const MainTemplate kEnglish{8,
                            DialogRect(100, 10, 80, 14),
                            DialogRect(10, 55, 80, 20),
                            DialogRect(100, 30, 35, 14),
                            DialogRect(10, 85, 205, 125),
                            DialogRect(10, 10, 83, 10),
                            DialogRect(10, 30, 45, 8),
                            DialogRect(139, 60, 53, 11)};
const MainTemplate kJapanese{9,
                             DialogRect(86, 7, 80, 14),
                             DialogRect(21, 49, 80, 20),
                             DialogRect(86, 25, 35, 14),
                             DialogRect(10, 85, 205, 125),
                             DialogRect(10, 10, 73, 8),
                             DialogRect(10, 30, 32, 8),
                             DialogRect(145, 57, 45, 10)};

// The window's size as its template gives it, and with the progress bar
// below the log pane while a transfer sends.
const QSize kWindowSize = DialogSize(228, 221);
const QSize kWindowSizeWithProgress = DialogSize(228, 232);
const QRect kProgressRect = DialogRect(10, 214, 205, 11);

// The one local file of a drag, or nothing.
std::optional<QString> DroppedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
  const QUrl url = data->urls().constFirst();
  if (!url.isLocalFile()) return std::nullopt;
  return url.toLocalFile();
}

// The log pane keeps Enter to itself (it is read-only, so Enter does
// nothing there), so Enter in the pane does not press Download; Tab moves on.
class LogPane : public QPlainTextEdit {
 public:
  explicit LogPane(QWidget* parent) : QPlainTextEdit(parent) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      event->accept();
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  }
};

// The log text ends its lines in CR LF; the pane shows plain line feeds.
QString LogToPane(const QString& log) {
  QString text = log;
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
QString PaneToLog(const QString& pane) {
  QString text = pane;
  return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

}  // namespace

CTransferDlg::CTransferDlg(SettingsStore& settings, QString helpFilePath, QWidget* parent,
                           Language language, ModalRunner& runner, TransferSettings transfer)
    : QDialog(parent),
      m_runner(runner),
      m_settings(settings),
      m_helpFilePath(std::move(helpFilePath)),
      m_language(language),
      m_transferSettings(transfer) {
  setObjectName(QStringLiteral("CTransferDlg"));
  setWindowTitle(UiText(kMainWindowTitle));
  // Title bar with system menu and close box; no minimize or maximize box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(TemplateFont(
      language, language == Language::Japanese ? kJapanese.fontPoints : kEnglish.fontPoints));
  setFixedSize(kWindowSize);
  setAcceptDrops(true);
  setWindowIcon(QIcon(IconPath()));
  CreateControls();
  CreateLogMenu();
  DescribeControls();
  CreateCommandActions();

  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  help->setContext(Qt::ApplicationShortcut);
  connect(help, &QShortcut::activated, this, &CTransferDlg::OnHelp);
}

CTransferDlg::~CTransferDlg() { DestroyCore(); }

void CTransferDlg::CreateControls() {
  const MainTemplate& layout = m_language == Language::Japanese ? kJapanese : kEnglish;
  // Template order, which is also the tab order.
  m_editHost = new QLineEdit(this);
  m_editHost->setObjectName(QStringLiteral("IDC_HOST"));
  m_editHost->setGeometry(layout.host);

  m_btnDownload =
      new QPushButton(Text(FormatText(DialogText::DownloadButton, {}, m_language)), this);
  m_btnDownload->setObjectName(QStringLiteral("IDC_DOWNLOAD"));
  m_btnDownload->setGeometry(layout.download);
  m_btnDownload->setDefault(true);
  connect(m_btnDownload, &QPushButton::clicked, this, [this] { OnDownload(); });

  m_editPort = new QLineEdit(this);
  m_editPort->setObjectName(QStringLiteral("IDC_PORT"));
  m_editPort->setGeometry(layout.port);

  m_editLog = new LogPane(this);
  m_editLog->setObjectName(QStringLiteral("IDC_LOG"));
  m_editLog->setGeometry(layout.log);
  m_editLog->setReadOnly(true);
  m_editLog->setTabChangesFocus(true);
  m_editLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_editLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_editLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);

  auto* hostLabel = new QLabel(Text(FormatText(DialogText::HostLabel, {}, m_language)), this);
  hostLabel->setObjectName(QStringLiteral("hostLabel"));
  hostLabel->setGeometry(layout.hostLabel);
  auto* portLabel = new QLabel(Text(FormatText(DialogText::PortLabel, {}, m_language)), this);
  portLabel->setObjectName(QStringLiteral("portLabel"));
  portLabel->setGeometry(layout.portLabel);
  FitLabelText(hostLabel);
  FitLabelText(portLabel);
  // Each label names its field to a screen reader (the labels carry no
  // mnemonic, so the buddies take no key of their own).
  hostLabel->setBuddy(m_editHost);
  portLabel->setBuddy(m_editPort);

  // The compression flag follows the "Compress" setting only: its box is
  // never shown or enabled.
  m_checkCompress = new QCheckBox(UiText(kCompressLabel), this);
  m_checkCompress->setObjectName(QStringLiteral("IDC_COMPRESS"));
  m_checkCompress->setGeometry(layout.compress);
  m_checkCompress->setEnabled(false);
  m_checkCompress->setVisible(false);
  connect(m_checkCompress, &QCheckBox::clicked, this, &CTransferDlg::OnCompress);
}

void CTransferDlg::CreateLogMenu() {
  const auto text = [this](WindowText which) {
    return QString::fromStdString(FormatText(which, {}, m_language));
  };
  m_logMenu = new QMenu(this);
  m_logMenu->setObjectName(QStringLiteral("logMenu"));
  QAction* copy = m_logMenu->addAction(text(WindowText::Copy), m_editLog, &QPlainTextEdit::copy);
  copy->setObjectName(QStringLiteral("copyLog"));
  copy->setShortcut(QKeySequence::Copy);
  m_logMenu->addAction(text(WindowText::SelectAll), m_editLog, &QPlainTextEdit::selectAll)
      ->setObjectName(QStringLiteral("selectAllLog"));
  m_logMenu->addSeparator();
  m_logMenu->addAction(text(WindowText::SaveLog), this, &CTransferDlg::SaveLog)
      ->setObjectName(QStringLiteral("saveLog"));
  m_editLog->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_editLog, &QWidget::customContextMenuRequested, this, [this, copy](const QPoint& at) {
    copy->setEnabled(m_editLog->textCursor().hasSelection());
    m_logMenu->popup(m_editLog->mapToGlobal(at));
  });

  m_progress = new TransferProgress(this, m_language);
  m_progress->setObjectName(QStringLiteral("progress"));
  m_progress->setGeometry(kProgressRect);
  m_progress->hide();
}

void CTransferDlg::DescribeControls() {
  // What a screen reader announces; the button and the labels name
  // themselves with their texts.
  const auto text = [this](WindowText which) {
    return QString::fromStdString(FormatText(which, {}, m_language));
  };
  m_editHost->setAccessibleName(text(WindowText::HostName));
  m_editHost->setAccessibleDescription(text(WindowText::HostDescription));
  m_editPort->setAccessibleName(text(WindowText::PortName));
  m_editPort->setAccessibleDescription(text(WindowText::PortDescription));
  m_btnDownload->setAccessibleName(m_btnDownload->text());
  m_btnDownload->setAccessibleDescription(text(WindowText::DownloadDescription));
  m_editLog->setAccessibleName(text(WindowText::LogName));
  m_editLog->setAccessibleDescription(text(WindowText::LogDescription));
  m_progress->setAccessibleName(text(WindowText::ProgressName));
  m_progress->setAccessibleDescription(text(WindowText::ProgressDescription));
  m_checkCompress->setAccessibleName(m_checkCompress->text());
  m_checkCompress->setAccessibleDescription(m_checkCompress->text());
}

void CTransferDlg::ShowProgress(bool show) {
  if (show == m_progress->isVisible()) return;
  if (show) {
    m_progress->Reset();  // a new transfer
    setFixedSize(kWindowSizeWithProgress);
    m_progress->show();
  } else {
    m_progress->hide();
    setFixedSize(kWindowSize);
  }
}

void CTransferDlg::OnProgress(std::uint64_t sent, std::uint64_t total) {
  ShowProgress(true);
  m_progress->Update(sent, total);
}

void CTransferDlg::SaveLog() {
  QFileDialog dialog(this,
                     QString::fromStdString(FormatText(WindowText::SaveLogTitle, {}, m_language)));
  dialog.setObjectName(QStringLiteral("saveLogDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (m_runner.Run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().constFirst();
  // Written as every output is: an old file replaced whole or kept, a
  // device written into, a folder refused.
  OutputFile file(QFile::encodeName(path).toStdString());
  const QByteArray text = m_editLog->toPlainText().toUtf8();
  if (file.Write(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))) &&
      file.Commit()) {
    return;
  }
  ShowWarning(QString::fromStdString(FormatText(
      WindowText::CannotSaveLog,
      {path.toStdString(), OutputErrorWords(file.Error(), m_language).toStdString()}, m_language)));
}

void CTransferDlg::dragEnterEvent(QDragEnterEvent* event) {
  if (m_btnDownload->isEnabled() && DroppedFile(event->mimeData())) event->acceptProposedAction();
}

void CTransferDlg::dropEvent(QDropEvent* event) {
  const std::optional<QString> file = DroppedFile(event->mimeData());
  if (!file || !m_btnDownload->isEnabled()) return;
  event->acceptProposedAction();
  // Every step of the command as the button runs it, with the dropped file
  // in place of the file dialog's answer.
  OnDownload(QFile::encodeName(*file).toStdString());
}

void CTransferDlg::CreateCommandActions() {
  // The user-module commands reach the window by id only; no control or
  // menu item of the window issues them.
  static constexpr struct {
    int id;
    const char* name;
  } kCommands[] = {{ID_USER_MODULE, "ID_USER_MODULE"},
                   {ID_MODULE_ADDRESS, "ID_MODULE_ADDRESS"},
                   {ID_USER_MODULE_DOWNLOAD, "ID_USER_MODULE_DOWNLOAD"}};
  for (const auto& command : kCommands) {
    auto* action = new QAction(this);
    action->setObjectName(QLatin1String(command.name));
    action->setData(command.id);
    const int id = command.id;
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  }
}

QAction* CTransferDlg::CommandAction(int id) const {
  for (QAction* action : findChildren<QAction*>()) {
    if (action->data().toInt() == id) return action;
  }
  return nullptr;
}

int CTransferDlg::DoModal() {
  OnInitDialog();
  return m_runner.Run(*this);
}

void CTransferDlg::Create() {
  OnInitDialog();
  show();
}

bool CTransferDlg::OnInitDialog() {
  UpdateData(false);  // the first loading exchange, with the constructor's values
  CreateCore();       // transfer state 1, no connection, no user module, buffers
  AppendAboutItem();
  // Window icon: set in the constructor (Qt keeps one icon for all sizes).

  m_nPort = m_settings.DefaultPort();
  m_values.m_bCompress = m_settings.GetProfileInt(kSettingsSection, kCompressValue, 0) != 0;
  m_values.m_strUserBaseAddress =
      m_settings.GetProfileString(kSettingsSection, kUserBaseAddressValue);
  m_values.m_strUserModuleName =
      QFile::encodeName(m_settings.GetProfileString(kSettingsSection, kUserModuleNameValue))
          .toStdString();
  m_values.m_strUserModuleExt = m_settings.GetProfileString(kSettingsSection, kUserModuleExtValue);
  UpdateData(false);
  m_editHost->setFocus();
  return true;
}

void CTransferDlg::AppendAboutItem() {
  const QString text = Text(LoadString(IDS_ABOUTBOX, m_language));
  if (text.isEmpty()) return;
#ifdef Q_OS_WIN
  HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(winId()), FALSE);
  if (menu != nullptr) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, reinterpret_cast<LPCWSTR>(text.utf16()));
  }
#endif
  // Where the platform's system menu cannot be extended, the window's own
  // context menu plays its part; on Windows it keeps the item for code too.
  m_systemMenu = new QMenu(this);
  m_systemMenu->setObjectName(QStringLiteral("systemMenu"));
  m_systemMenu->addSeparator();
  QAction* about = m_systemMenu->addAction(text);
  about->setObjectName(QStringLiteral("IDM_ABOUTBOX"));
  about->setData(IDM_ABOUTBOX);
  connect(about, &QAction::triggered, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
#ifndef Q_OS_WIN
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { m_systemMenu->popup(mapToGlobal(at)); });
#endif
}

#ifdef Q_OS_WIN
bool CTransferDlg::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
  const MSG* msg = static_cast<const MSG*>(message);
  if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == IDM_ABOUTBOX) {
    OnSysCommand(static_cast<int>(msg->wParam));
    *result = 0;
    return true;
  }
  return QDialog::nativeEvent(eventType, message, result);
}
#endif

void CTransferDlg::OnSysCommand(int id) {
  // The low four bits of a system command are the system's own.
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about(this, m_language, m_runner);
    about.DoModal();
    return;
  }
  if ((id & 0xFFF0) == SC_CLOSE) reject();
  // Every other standard command (move, size, ...) is the window system's.
}

void CTransferDlg::reject() {
  CloseConnection();
  QDialog::reject();
}

void CTransferDlg::done(int result) {
  QDialog::done(result);
  OnDestroy();
}

void CTransferDlg::OnDestroy() {
  // The connection and the conversion buffers go with the core; the help
  // page is shown by the desktop's browser and needs no closing.
  DestroyCore();
}

void CTransferDlg::OnCompress() {
  UpdateData(true);  // its result does not matter: only the flag is read
  m_settings.WriteProfileInt(kSettingsSection, kCompressValue, m_values.m_bCompress ? 1 : 0);
}

void CTransferDlg::OnHelp() {
  if (!LaunchHelp(m_helpFilePath)) ShowWarning(Text(FailedToLaunchHelp()));
}

// The exchange ------------------------------------------------------------

bool CTransferDlg::UpdateData(bool saveAndValidate) { return DoDataExchange(saveAndValidate); }

bool CTransferDlg::DoDataExchange(bool saveAndValidate) {
  // Host: at most 48 characters.
  if (saveAndValidate) {
    m_values.m_strHost = m_editHost->text();
    if (!HostFits(m_values.m_strHost)) {
      return FailField(m_editHost, Text(PromptMaxCharacters(kMaxHostLength)));
    }
  } else {
    m_editHost->setText(m_values.m_strHost);
  }
  m_editHost->setMaxLength(kMaxHostLength);

  if (saveAndValidate) {
    m_strLog = PaneToLog(m_editLog->toPlainText());
  } else {
    m_editLog->setPlainText(LogToPane(m_strLog));
  }

  if (!ExchangePort(saveAndValidate)) return false;

  if (saveAndValidate) {
    m_values.m_bCompress = m_checkCompress->isChecked();
  } else {
    m_checkCompress->setChecked(m_values.m_bCompress);
  }
  return true;
}

bool CTransferDlg::ExchangePort(bool saveAndValidate) {
  if (!saveAndValidate) {
    m_editPort->setText(QString::number(m_nPort));
    return true;
  }
  const PortReading port = ReadPort(m_editPort->text());
  if (port.problem == PortReading::Problem::NotANumber) {
    return FailField(m_editPort, Text(PromptPositiveInteger()));
  }
  m_nPort = port.value;  // stored even when out of range, as the exchange does
  if (port.problem == PortReading::Problem::TooLarge) {
    return FailField(m_editPort, Text(PromptIntegerBetween(0, kMaxPort)));
  }
  m_values.m_nPort = static_cast<int>(m_nPort);
  return true;
}

bool CTransferDlg::FailField(QLineEdit* field, const QString& message) {
  ShowWarning(message);
  field->setFocus();
  field->selectAll();
  return false;
}

// Operator -----------------------------------------------------------------

void CTransferDlg::AppendLog(const QString& line) {
  m_strLine = line;
  m_strLog += m_strLine;
  // Refreshes every control: whatever was typed into host or port since the
  // last saving exchange gives way to the members.
  UpdateData(false);
}

void CTransferDlg::ClearLog() {
  UpdateData(true);
  m_strLog.clear();
  UpdateData(false);
}

void CTransferDlg::EnableDownload(bool enable) { m_btnDownload->setEnabled(enable); }

void CTransferDlg::ShowWarning(const QString& text) {
  RunMessageBox(m_runner, this, m_settings.ApplicationName(), text, BoxKind::Warning);
}

void CTransferDlg::ShowFileError(const QString& text) {
  RunMessageBox(m_runner, this, m_settings.ApplicationName(), text, BoxKind::Plain);
}

void CTransferDlg::ShowFailure(const QString& text, const Outcome& cause) {
  RunMessageBox(m_runner, this, m_settings.ApplicationName(), text, BoxKind::Warning,
                Explain(cause, m_language).AsDetails());
}

void CTransferDlg::ShowFileFailure(const QString& text, const Outcome& cause) {
  RunMessageBox(m_runner, this, m_settings.ApplicationName(), text, BoxKind::Plain,
                Explain(cause, m_language).AsDetails());
}

bool CTransferDlg::AskOkCancel(const QString& text) {
  return RunMessageBox(m_runner, this, m_settings.ApplicationName(), text,
                       BoxKind::WarningOkCancel);
}

bool CTransferDlg::AskYesNo(const QString& text) {
  return RunMessageBox(m_runner, this, m_settings.ApplicationName(), text, BoxKind::WarningYesNo);
}

std::optional<std::string> CTransferDlg::ChooseFile() {
  // No filter, no default name; the named file need not exist (the commands
  // report a missing one themselves). It opens where the last image was.
  QFileDialog dialog(this);
  dialog.setObjectName(QStringLiteral("fileDialog"));
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  const QString lastFolder = m_settings.GetProfileString(kSettingsSection, kLastImageFolderValue);
  if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir()) dialog.setDirectory(lastFolder);
  if (m_runner.Run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  const QString chosen = dialog.selectedFiles().constFirst();
  m_settings.WriteProfileString(kSettingsSection, kLastImageFolderValue,
                                QFileInfo(chosen).absolutePath());
  return QFile::encodeName(chosen).toStdString();
}

std::optional<QString> CTransferDlg::AskBaseAddress(const QString& preset) {
  CBaseAddressDlg dialog(this, m_language, m_runner);
  dialog.m_strAddress = preset;
  if (dialog.DoModal() != CBaseAddressDlg::IDOK) return std::nullopt;
  return dialog.m_strAddress;
}

void CTransferDlg::Pause(int milliseconds) {
  // The thread waits without taking input or socket notifications; the
  // window may still repaint meanwhile.
  const QDeadlineTimer deadline(milliseconds);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers);
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(deadline.remainingTime(), 20)));
  }
}

}  // namespace zentrova
