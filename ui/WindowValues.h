#pragma once

// Stand-in until the commands land: the same struct as commands/TransferCommands.h.
#include <QString>

namespace zentrova {

inline constexpr int ID_USER_MODULE = 32771;
inline constexpr int ID_MODULE_ADDRESS = 32772;
inline constexpr int ID_USER_MODULE_DOWNLOAD = 32773;

struct WindowValues {
  QString m_strHost;
  int m_nPort = 0;
  bool m_bCompress = false;
  QString m_strUserModuleName;
  QString m_strUserModuleExt;
  QString m_strUserBaseAddress;
};

}  // namespace zentrova
