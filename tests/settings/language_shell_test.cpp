#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include "app/kit/sv_button.h"
#include "app/kit/sv_sidebar_item.h"
#include "core/i18n/translations.h"
#include "features/settings/settings_pages.h"
#include "shell/shell_world.h"

namespace {

void waitForLoads(PosShell& shell) {
  QElapsedTimer waited;
  waited.start();
  while (shell.state().runningLoads() > 0 && waited.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ShellWorld::settle();
}

QString sidebarLabel(PosShell& shell, const QString& module) {
  auto* item = shell.findChild<SVSidebarItem*>(QStringLiteral("sidebar_") + module);
  return item == nullptr ? QString() : item->labelLines().join(QLatin1Char(' '));
}

}  // namespace

// The owner opens Language through the shell, picks Hindi with the keyboard and saves:
// the choice is stored and the shell's own labels turn Hindi at once, the page stays.
TEST(LanguageShellTest, SavingHindiRelabelsTheShell) {
  ShellWorld world;
  world.setUpBusiness(QStringLiteral("owner"));
  auto shell = world.makeShell();
  shell->show();
  waitForLoads(*shell);
  shell->state().selectModule(PosModule::languageSettings);
  waitForLoads(*shell);
  auto* page = shell->findChild<LanguageSettingsPage*>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(sidebarLabel(*shell, QStringLiteral("dashboard")), QStringLiteral("Dashboard"));

  auto* dropdown = page->findChild<QComboBox*>(QStringLiteral("language-dropdown"));
  ASSERT_NE(dropdown, nullptr);
  dropdown->setFocus();
  QTest::keyClick(dropdown, Qt::Key_Down);
  EXPECT_EQ(page->selected(), QStringLiteral("hi"));
  EXPECT_EQ(dropdown->currentText(), QStringLiteral("हिंदी"));
  // Choosing alone changes nothing in the shell.
  EXPECT_EQ(shell->state().languageCode(), QStringLiteral("en"));

  auto* save = page->findChild<SVButton*>(QStringLiteral("language-save-button"));
  QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
  waitForLoads(*shell);
  EXPECT_EQ(world.snapshot()->businessProfile.preferredLanguage, QStringLiteral("hi"));
  EXPECT_EQ(shell->state().languageCode(), QStringLiteral("hi"));
  const QString hindiDashboard = translateStorvella(QStringLiteral("Dashboard"), QStringLiteral("hi"));
  ASSERT_NE(hindiDashboard, QStringLiteral("Dashboard"));
  EXPECT_EQ(sidebarLabel(*shell, QStringLiteral("dashboard")), hindiDashboard);
  // The same page is still shown, with its confirmation and its button ready again.
  EXPECT_EQ(shell->findChild<LanguageSettingsPage*>(), page);
  EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("successNotice"))->text(),
            QStringLiteral("Language saved on this device."));
  EXPECT_TRUE(save->isEnabled());
  // Its own label follows the new language too.
  EXPECT_EQ(save->accessibleName(),
            translateStorvella(QStringLiteral("Save Language"), QStringLiteral("hi")));
}
