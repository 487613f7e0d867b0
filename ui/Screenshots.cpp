// Draws the main window (before and during a transfer), the Base Address
// dialog and the About dialog in the process language into PNG files named
// *-en.png or *-ja.png, or *-en@2x.png, *-ja@2x.png at a screen scale of 2
// (QT_SCALE_FACTOR=2):
//   zentrova-screenshots <folder>
// scripts/screenshots.sh runs it once per language and scale.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <cstdio>

#include "res/Texts.h"
#include "settings/SettingsStore.h"
#include "ui/CAboutDlg.h"
#include "ui/CBaseAddressDlg.h"
#include "ui/CTransferDlg.h"

namespace {

using namespace zentrova;

bool Save(QWidget& widget, const QDir& folder, const QString& name) {
  widget.show();
  QApplication::processEvents();
  const QString path = folder.filePath(name);
  if (!widget.grab().save(path)) {
    std::fprintf(stderr, "zentrova-screenshots: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

bool ShootLanguage(Language language, const QString& suffix, const QDir& folder) {
  // Settings of their own name, so the operator's values stay out of the pictures.
  SettingsStore settings(QStringLiteral("zentrova-screenshots"), SettingsStore::Access::ReadOnly);
  CTransferDlg window(settings, QString(), nullptr, language);
  window.Create();
  window.findChild<QLineEdit*>(QStringLiteral("IDC_HOST"))->setText(QStringLiteral("192.0.2.1"));
  window.UpdateData(true);
  window.AppendLog(QString::fromStdString(FormatString1(IDS_DOWNLOADING, "sample-firmware.img")) +
                   QStringLiteral("\r\n"));  // the blank of string 105 stands before the line end
  window.AppendLog(QString::fromStdString(LogLine(VersionMessage(3, 0, 1, language))));
  window.AppendLog(QString::fromStdString(ConnectingLine("192.0.2.1")));
  bool ok = Save(window, folder, QStringLiteral("main-window-%1.png").arg(suffix));

  window.AppendLog(QString::fromStdString(LogLine(LoadString(IDS_DOWNLOAD_MODE, language))));
  window.AppendLog(QString::fromStdString(ConnectingLine("192.0.2.1")));
  window.AppendLog(QString::fromStdString(LogLine(LoadString(IDS_DOWNLOAD_START, language))));
  window.AppendLog(QString::fromStdString(LogLine(LoadString(IDS_64K_SENT, language))));
  window.OnProgress(98304, 150000);
  ok = Save(window, folder, QStringLiteral("main-window-transfer-%1.png").arg(suffix)) && ok;

  CBaseAddressDlg baseAddress(nullptr, language);
  baseAddress.m_strAddress = QStringLiteral("1f0000");
  baseAddress.DoDataExchange(false);
  ok = Save(baseAddress, folder, QStringLiteral("base-address-%1.png").arg(suffix)) && ok;

  CAboutDlg about(nullptr, language);
  ok = Save(about, folder, QStringLiteral("about-%1.png").arg(suffix)) && ok;
  window.hide();
  return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fputs("Usage: zentrova-screenshots <folder>\n", stderr);
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.exists() && !QDir().mkpath(folder.path())) return 1;
  const Language language = CurrentLanguage();
  QString suffix = language == Language::Japanese ? QStringLiteral("ja") : QStringLiteral("en");
  if (application.devicePixelRatio() > 1.5) suffix += QStringLiteral("@2x");
  return ShootLanguage(language, suffix, folder) ? 0 : 1;
}
