/*
 * Keeps a program's per-user settings as values addressed by section and name. The reads and
 * writes of integers and texts each build a QSettings from the organisation and the store's
 * application name for that one call, so no open handle is shared between calls. Integer reads
 * pass through StoredInteger, which decides whether a stored value counts as a number. A store
 * made read-only ignores writes, while its reads work as usual.
 */
#include "settings/SettingsStore.h"

#include <QFileInfo>
#include <QSettings>
#include <optional>

namespace zentrova {

namespace {

constexpr char kOrganisation[] = "Vantrosk";

// QSettings takes '/' as the separator between group and key, so each value lands in the group
// named by its section.
QString Key(const QString& section, const QString& name) { return section + '/' + name; }

// A stored integer as the registry holds one: a 32-bit unsigned number. A
// number type (the registry's DWORD) is taken as its 32 bits; a text must be
// plain decimal digits and nothing else (no sign, blank, prefix or octal
// reading). Anything else is unreadable.
std::optional<std::uint32_t> StoredInteger(const QVariant& stored) {
  switch (stored.typeId()) {
    case QMetaType::Int:
      // The cast keeps the 32 bits: a stored -1 is read as 4294967295.
      return static_cast<std::uint32_t>(stored.toInt());
    case QMetaType::UInt:
      return stored.toUInt();
    default:
      break;
  }
  const QString text = stored.toString();
  if (text.isEmpty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c.unicode() - u'0');
    // Checking after each digit keeps `value` within 32 bits before the next multiplication, so
    // the 64-bit sum cannot overflow however long the text is. "4294967295" passes and
    // "4294967296" does not.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

SettingsStore::SettingsStore(QString applicationName, Access access)
    : m_applicationName(std::move(applicationName)), m_access(access) {}

QString SettingsStore::ApplicationNameFromExecutable(const QString& executablePath) {
  // Only the last extension is cut: "tool.v2.exe" gives "tool.v2".
  return QFileInfo(executablePath).completeBaseName();
}

std::uint32_t SettingsStore::GetProfileInt(const QString& section, const QString& name,
                                           std::uint32_t defaultValue) const {
  const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation,
                           m_applicationName);
  return StoredInteger(settings.value(Key(section, name))).value_or(defaultValue);
}

QString SettingsStore::GetProfileString(const QString& section, const QString& name,
                                        const QString& defaultValue) const {
  const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation,
                           m_applicationName);
  const QVariant stored = settings.value(Key(section, name));
  // Only an absent value gives the default; a text stored as empty comes back empty.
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
  // Any nonzero number turns the mode on; an absent or unreadable value counts as 0 and gives
  // kDefaultPort.
  return GetProfileInt(kSettingsSection, kMerquonValue, 0) != 0 ? kMerquonPort : kDefaultPort;
}

}  // namespace zentrova
