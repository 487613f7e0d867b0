#pragma once

#include <QString>
#include <cstdint>

#include "transfer/Protocol.h"

namespace zentrova {

// Names of the stored values, all in the section "Previous Settings": the six
// of the window's design, the folder the file dialog opens in, and the folder
// of the keys whose signatures an image must carry.
inline constexpr char kSettingsSection[] = "Previous Settings";
inline constexpr char kMerquonValue[] = "Merquon";  // integer, default 0

inline constexpr char kCompressValue[] = "Compress";                    // integer, default 0
inline constexpr char kBaseAddressValue[] = "Base Address";             // text, default ""
inline constexpr char kUserBaseAddressValue[] = "User Base Address";    // text, default ""
inline constexpr char kUserModuleNameValue[] = "User Module Name";      // text, default ""
inline constexpr char kUserModuleExtValue[] = "User Module Extension";  // text, default ""
inline constexpr char kLastImageFolderValue[] = "Last Image Folder";    // text, default ""
// Every *.pub file in it is a trusted minisign key; empty: images are not checked.
inline constexpr char kTrustedKeysFolderValue[] = "Trusted Keys Folder";  // text, default ""

// The per-user settings store: organisation "Vantrosk", one application name
// per executable name. On Windows the registry, on Linux
// ~/.config/Vantrosk/<application>.conf. Reads fall back to the default when a
// value is absent or unreadable (an integer is a 32-bit number, or a text of
// decimal digits alone); writes that fail are silent, and the caller goes on
// with what it holds in memory.
class SettingsStore {
 public:
  enum class Access { ReadWrite, ReadOnly };

  explicit SettingsStore(QString applicationName, Access access = Access::ReadWrite);

  // The application name derived from an executable path: the file name
  // without folder and without extension ("zentrova" for ".../zentrova").
  static QString ApplicationNameFromExecutable(const QString& executablePath);

  const QString& ApplicationName() const { return m_applicationName; }

  // The port a download uses unless told otherwise: it follows Merquon mode.
  std::uint16_t DefaultPort() const;

  std::uint32_t GetProfileInt(const QString& section, const QString& name,
                              std::uint32_t defaultValue) const;
  QString GetProfileString(const QString& section, const QString& name,
                           const QString& defaultValue = QString()) const;
  void WriteProfileInt(const QString& section, const QString& name, std::uint32_t value);
  void WriteProfileString(const QString& section, const QString& name, const QString& text);

 private:
  QString m_applicationName;
  Access m_access;
};

}  // namespace zentrova
