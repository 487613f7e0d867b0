#include "settings/SettingsStore.h"

#include <QFileInfo>
#include <QSettings>

namespace zentrova {

namespace {

constexpr char kOrganisation[] = "Vantrosk";

QString Key(const QString& section, const QString& name) { return section + '/' + name; }

}  // namespace

SettingsStore::SettingsStore(QString applicationName, Access access)
    : m_applicationName(std::move(applicationName)), m_access(access) {}

QString SettingsStore::ApplicationNameFromExecutable(const QString& executablePath) {
  return QFileInfo(executablePath).completeBaseName();
}

std::uint32_t SettingsStore::GetProfileInt(const QString& section, const QString& name,
                                           std::uint32_t defaultValue) const {
  const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation,
                           m_applicationName);
  const QVariant stored = settings.value(Key(section, name));
  if (!stored.isValid()) return defaultValue;
  bool ok = false;
  // Stored as a 32-bit unsigned number; a text that is no such number is
  // unreadable and gives the default.
  const qulonglong value = stored.toString().trimmed().toULongLong(&ok, 0);
  if (!ok || value > 0xFFFFFFFFull) return defaultValue;
  return static_cast<std::uint32_t>(value);
}

QString SettingsStore::GetProfileString(const QString& section, const QString& name,
                                        const QString& defaultValue) const {
  const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation,
                           m_applicationName);
  const QVariant stored = settings.value(Key(section, name));
  return stored.isValid() ? stored.toString() : defaultValue;
}

void SettingsStore::WriteProfileInt(const QString& section, const QString& name,
                                    std::uint32_t value) {
  if (m_access == Access::ReadOnly) return;
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation,
                     m_applicationName);
  settings.setValue(Key(section, name), static_cast<quint32>(value));
}

void SettingsStore::WriteProfileString(const QString& section, const QString& name,
                                       const QString& text) {
  if (m_access == Access::ReadOnly) return;
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation,
                     m_applicationName);
  settings.setValue(Key(section, name), text);
}

std::uint16_t SettingsStore::DefaultPort() const {
  return GetProfileInt(kSettingsSection, kMerquonValue, 0) != 0 ? kMerquonPort : kDefaultPort;
}

}  // namespace zentrova
