#include "app/screens/settings_screens.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "app/screens/sample_shell.h"
#include "app/shell/pos_shell.h"
#include "core/cloud/cloud_account_records.h"
#include "features/settings/settings_pages.h"

namespace {

// Lets the shell's loads and the page's queued rebuilds run, for at most two seconds.
void settleUntil(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QCoreApplication::processEvents();
}

ScreenEntry shellEntry(const QString& name, const QString& role, PosModule module) {
  return {name, [role, module](const QString& code, const ScreenTranslate&) -> QWidget* {
            return buildSampleShell(role, code, module);
          }};
}

// What the cloud keeps for the sample owner: quiet hours on in the night, no
// announcements.
CloudNotificationPreferences samplePreferences() {
  CloudNotificationPreferences preferences;
  preferences.announcementEnabled = false;
  preferences.quietHoursEnabled = true;
  preferences.quietHoursStart = QStringLiteral("22:30");
  preferences.quietHoursEnd = QStringLiteral("07:00");
  return preferences;
}

// The sample shop has no cloud to read preferences from: the page's load ends without
// a connection first, then the preferences are handed to it as a reply would.
QWidget* notificationsRead(const QString& code) {
  PosShell* shell = buildSampleShell(QStringLiteral("owner"), code, PosModule::notificationSettings);
  auto* page = shell->findChild<NotificationSettingsPage*>();
  if (page == nullptr) return shell;
  settleUntil(
      [page] { return page->findChild<QWidget*>(QStringLiteral("preferencesUnavailable")) != nullptr; });
  page->update(samplePreferences());
  settleUntil([page] { return page->findChild<QWidget*>(QStringLiteral("lowStockEnabled")) != nullptr; });
  return shell;
}

}  // namespace

QList<ScreenEntry> settingsScreens() {
  const QString owner = QStringLiteral("owner");
  const QString manager = QStringLiteral("manager");
  const QString cashier = QStringLiteral("cashier");
  return {
      shellEntry(QStringLiteral("settings-business"), owner, PosModule::settings),
      shellEntry(QStringLiteral("settings-invoices"), owner, PosModule::invoicePaymentSettings),
      shellEntry(QStringLiteral("settings-invoices-manager"), manager, PosModule::invoicePaymentSettings),
      shellEntry(QStringLiteral("settings-reminders"), owner, PosModule::reminderSettings),
      shellEntry(QStringLiteral("settings-reminders-manager"), manager, PosModule::reminderSettings),
      {QStringLiteral("settings-notifications"),
       [](const QString& code, const ScreenTranslate&) { return notificationsRead(code); }},
      shellEntry(QStringLiteral("settings-notifications-offline"), owner, PosModule::notificationSettings),
      shellEntry(QStringLiteral("settings-notifications-cashier"), cashier, PosModule::notificationSettings),
      shellEntry(QStringLiteral("settings-language"), owner, PosModule::languageSettings),
      shellEntry(QStringLiteral("settings-language-manager"), manager, PosModule::languageSettings),
      shellEntry(QStringLiteral("settings-backup"), owner, PosModule::dataBackupSettings),
      shellEntry(QStringLiteral("settings-backup-cashier"), cashier, PosModule::dataBackupSettings),
  };
}
