#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "app/SettingsStore.h"
#include "image/ImageHeader.h"
#include "image/SRecordConverter.h"
#include "transfer/CTransfer.h"
#include "transfer/Operator.h"

namespace zentrova {

// Command ids of the three user-module commands.
inline constexpr int ID_USER_MODULE = 32771;
inline constexpr int ID_MODULE_ADDRESS = 32772;
inline constexpr int ID_USER_MODULE_DOWNLOAD = 32773;

// The main window's values that the commands read and write. The window
// fills them from its controls (the exchange) and from the settings when it
// opens; the command line fills them from its flags.
struct WindowValues {
  QString m_strHost;
  int m_nPort = 0;
  bool m_bCompress = false;
  QString m_strUserModuleName;
  QString m_strUserModuleExt;
  QString m_strUserBaseAddress;
};

// The Download command and the three user-module commands. They prepare the
// image, hand it to the transfer and start it; from then on the router's
// replies drive the transfer. Everything the person at the screen sees or
// answers goes through the operator.
class TransferCommands {
 public:
  // Reads the window's controls into the values; false when an entry was
  // refused (the exchange has shown its own message).
  using ReadControls = std::function<bool()>;

  TransferCommands(Operator& op, SettingsStore& settings, CTransfer& transfer,
                   WindowValues& values, ReadControls readControls);

  void OnDownload();
  void OnUserModuleCommand(int id);

  // Where the compressed image goes; "Inter.img" in the working directory.
  void SetCompressedImagePath(QString path) { m_compressedImagePath = std::move(path); }
  // Where a converted user module goes; "inter.img" in the working directory.
  void SetModuleImagePath(QString path) { m_moduleImagePath = std::move(path); }

 private:
  Operator& m_operator;
  SettingsStore& m_settings;
  CTransfer& m_transfer;
  WindowValues& m_values;
  ReadControls m_readControls;
  SRecordConverter m_converter;
  ImageHeader m_header;
  QString m_compressedImagePath = QStringLiteral("Inter.img");
  QString m_moduleImagePath = QStringLiteral("inter.img");
};

}  // namespace zentrova
