/*
 * Runs the settings pages as widgets against a WorkspaceWorld, which supplies the context they are
 * built with and the offline repository they save to. A test initialises the business, builds a
 * page, edits or clicks it, then loads the shell snapshot again to see what was really stored. The
 * business must exist first, because the tests dereference the snapshot directly. The world also
 * records calls back to the shell, such as data changes and language switches.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "app/kit/sv_button.h"
#include "app/kit/sv_input.h"
#include "app/settings_kit/settings_kit.h"
#include "app/shell/module_workspaces.h"
#include "core/offline/offline_repository.h"
#include "core/offline/shell_snapshot.h"
#include "features/settings/settings_pages.h"
#include "support/workspace_world.h"

namespace {

// Searches the whole subtree by objectName and gives null when nothing of type T matches. Callers
// use the result at once, so the names the pages give their widgets are part of what these tests
// depend on.
template <class T>
T* child(QWidget& parent, const QString& name) {
  return parent.findChild<T*>(name);
}

// Gives an empty string when the page holds no restriction panel, which is how the table below
// marks a role that gets the page itself.
QString refusalOf(QWidget& page) {
  auto* panel = page.findChild<RoleRestrictedPanel*>();
  if (panel == nullptr) return {};
  return child<QLabel>(*panel, QStringLiteral("restrictedMessage"))->text();
}

}  // namespace

TEST(SettingsPagesTest, EveryPageRefusesTheRolesOfTheTable) {
  const QString ownerOnlyInvoices =
      QStringLiteral("Invoice branding, signature, and payment details are available for the owner only.");
  const QString ownerOnlyReminders = QStringLiteral(
      "Credit reminder timing and templates are managed by the owner because they affect customer "
      "communication.");
  const QString ownerOnlyLanguage = QStringLiteral(
      "Language preference is managed by the business owner because it affects shared reports and AI copy.");
  const QString noCashierNotifications =
      QStringLiteral("Notification controls are available for owner and manager roles.");
  const QString noCashierBackup =
      QStringLiteral("Backup, sync, and device data controls are available for owner or manager roles.");
  struct Case {
    PosModule module;
    ShellRole role;
    QString refusal;  // empty: the page itself
  };
  // The settings module opens for cashier and manager; invoice, reminder and language settings
  // refuse anyone listed but the owner; notifications and backup open for a manager and refuse a
  // cashier.
  const QList<Case> cases{
      {PosModule::settings, ShellRole::cashier, {}},
      {PosModule::settings, ShellRole::manager, {}},
      {PosModule::invoicePaymentSettings, ShellRole::owner, {}},
      {PosModule::invoicePaymentSettings, ShellRole::manager, ownerOnlyInvoices},
      {PosModule::invoicePaymentSettings, ShellRole::cashier, ownerOnlyInvoices},
      {PosModule::reminderSettings, ShellRole::owner, {}},
      {PosModule::reminderSettings, ShellRole::manager, ownerOnlyReminders},
      {PosModule::languageSettings, ShellRole::owner, {}},
      {PosModule::languageSettings, ShellRole::manager, ownerOnlyLanguage},
      {PosModule::notificationSettings, ShellRole::manager, {}},
      {PosModule::notificationSettings, ShellRole::cashier, noCashierNotifications},
      {PosModule::dataBackupSettings, ShellRole::manager, {}},
      {PosModule::dataBackupSettings, ShellRole::cashier, noCashierBackup},
  };
  WorkspaceWorld world;
  world.initializeBusiness();
  for (const Case& c : cases) {
    // The role is set before the context is taken and the page built, so each row gets a page made
    // for its own role although all rows share one world.
    world.role = c.role;
    // Built without a parent, so the unique_ptr is the sole owner and deletes the page at the end
    // of the row.
    std::unique_ptr<QWidget> page(moduleWorkspaceBuilder(c.module)(world.context(), nullptr));
    const std::string label =
        (moduleKey(c.module) + QLatin1Char('/') + roleDisplayName(c.role)).toStdString();
    EXPECT_EQ(refusalOf(*page), c.refusal) << label;
    // A page that opened has no panel, so the lookups below would dereference null.
    if (c.refusal.isEmpty()) continue;
    auto* panel = page->findChild<RoleRestrictedPanel*>();
    EXPECT_EQ(child<QLabel>(*panel, QStringLiteral("restrictedSubtitle"))->text(),
              QStringLiteral("Owner-only module"));
    EXPECT_EQ(child<QLabel>(*panel, QStringLiteral("restrictedRole"))->text(),
              QStringLiteral("Current role: ") + roleDisplayName(c.role))
        << label;
  }
}

// Saves twice on one page: the five digit pincode is refused with an error notice, then the
// corrected one is stored with its spaces trimmed.
TEST(SettingsPagesTest, BusinessPageSavesTheFormAndKeepsTheHiddenValues) {
  WorkspaceWorld world;
  world.initializeBusiness();
  // Copied before any save, as the reference for the values this page does not show.
  const LocalBusinessProfile before = world.offline.repository.loadShellSnapshot()->businessProfile;
  BusinessSettingsPage page(world.context());
  auto* pincode = child<SVInput>(page, QStringLiteral("pincode"));
  pincode->setText(QStringLiteral("12345"));
  page.save();
  EXPECT_EQ(child<QLabel>(page, QStringLiteral("errorNotice"))->text(),
            QStringLiteral("Enter a valid 6 digit pincode."));
  pincode->setText(QStringLiteral(" 411001 "));
  child<SVInput>(page, QStringLiteral("city"))->setText(QStringLiteral("Pune"));
  page.save();
  // Only the start of the notice is compared, since more text follows the colon.
  EXPECT_TRUE(child<QLabel>(page, QStringLiteral("successNotice"))
                  ->text()
                  .startsWith(QStringLiteral("Settings saved. Waiting to back up: ")));
  const LocalBusinessProfile after = world.offline.repository.loadShellSnapshot()->businessProfile;
  EXPECT_EQ(after.pincode, QStringLiteral("411001"));
  EXPECT_EQ(after.city, QStringLiteral("Pune"));
  EXPECT_EQ(after.upiId, before.upiId);
  EXPECT_EQ(after.enabledPaymentMethods, before.enabledPaymentMethods);
  EXPECT_EQ(after.reminderAfterDays, before.reminderAfterDays);
  // Two saves but one report to the shell: the refused save must not announce a change.
  EXPECT_EQ(world.dataChangedCalls, 1);
}

TEST(SettingsPagesTest, AStateStoredInAnotherCaseSurvivesASave) {
  WorkspaceWorld world;
  world.initializeBusiness();
  UpdateBusinessProfileInput input =
      settings_forms::inputFromProfile(world.offline.repository.loadShellSnapshot()->businessProfile);
  // Written to the repository before the page is built, so the page meets the lowercase name as
  // stored data.
  input.state = QStringLiteral("maharashtra");
  world.offline.repository.updateBusinessProfile(input);
  BusinessSettingsPage page(world.context());
  // Found by type alone, so this relies on the state dropdown being the first of its kind on the
  // page. It must show the listed spelling, which the save then writes back over the lowercase
  // one.
  EXPECT_EQ(page.findChild<SettingsDropdownInput*>()->shownValue(), QStringLiteral("Maharashtra"));
  page.save();
  EXPECT_EQ(world.offline.repository.loadShellSnapshot()->businessProfile.state,
            QStringLiteral("Maharashtra"));
}

TEST(SettingsPagesTest, SavingHindiStoresItAndAsksTheShellToSwitch) {
  WorkspaceWorld world;
  world.initializeBusiness();
  LanguageSettingsPage page(world.context());
  EXPECT_EQ(page.selected(), QStringLiteral("en"));
  page.choose(QStringLiteral("hi"));
  // Clicks the real button, so its connection to the save is covered too, unlike the business page
  // tests that call save() directly.
  QTest::mouseClick(child<SVButton>(page, QStringLiteral("language-save-button")), Qt::LeftButton);
  EXPECT_EQ(world.offline.repository.loadShellSnapshot()->businessProfile.preferredLanguage,
            QStringLiteral("hi"));
  // Comparing the whole list shows that the shell was asked exactly once, and only for Hindi.
  EXPECT_EQ(world.appliedLanguages, QStringList{QStringLiteral("hi")});
  EXPECT_EQ(child<QLabel>(page, QStringLiteral("successNotice"))->text(),
            QStringLiteral("Language saved on this device."));
}
