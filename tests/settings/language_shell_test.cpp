#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "app/kit/elided_label.h"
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

// Every text a workspace shows: labels, buttons, field hints.
QStringList shownTexts(QWidget* root) {
  QStringList texts;
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    if (auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
    if (auto* elided = qobject_cast<ElidedLabel*>(widget)) texts << elided->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
      texts << button->text() << button->accessibleName();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) texts << edit->placeholderText();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) texts << edit->placeholderText();
  }
  texts.removeAll(QString());
  return texts;
}

// The shell shown to the owner with the language page open.
struct OnTheLanguagePage {
  std::unique_ptr<PosShell> shell;
  LanguageSettingsPage* page = nullptr;
};

OnTheLanguagePage openTheLanguagePage(ShellWorld& world) {
  world.setUpBusiness(QStringLiteral("owner"));
  auto shell = world.makeShell();
  shell->show();
  waitForLoads(*shell);
  shell->state().selectModule(PosModule::languageSettings);
  waitForLoads(*shell);
  auto* page = shell->findChild<LanguageSettingsPage*>();
  return {std::move(shell), page};
}

// Hindi, picked with the keyboard.
void pickHindi(LanguageSettingsPage& page) {
  auto* dropdown = page.findChild<QComboBox*>(QStringLiteral("language-dropdown"));
  ASSERT_NE(dropdown, nullptr);
  dropdown->setFocus();
  QTest::keyClick(dropdown, Qt::Key_Down);
}

SVButton* clickSave(PosShell& shell, LanguageSettingsPage& page) {
  auto* save = page.findChild<SVButton*>(QStringLiteral("language-save-button"));
  QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
  waitForLoads(shell);
  return save;
}

}  // namespace

// The owner opens Language through the shell, picks Hindi with the keyboard and saves:
// the choice is stored and the shell's own labels turn Hindi at once, the page stays.
TEST(LanguageShellTest, SavingHindiRelabelsTheShell) {
  ShellWorld world;
  auto [shell, page] = openTheLanguagePage(world);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(sidebarLabel(*shell, QStringLiteral("dashboard")), QStringLiteral("Dashboard"));

  pickHindi(*page);
  EXPECT_EQ(page->selected(), QStringLiteral("hi"));
  EXPECT_EQ(page->findChild<QComboBox*>(QStringLiteral("language-dropdown"))->currentText(),
            QStringLiteral("हिंदी"));
  // Choosing alone changes nothing in the shell.
  EXPECT_EQ(shell->state().languageCode(), QStringLiteral("en"));

  SVButton* save = clickSave(*shell, *page);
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

// After the switch to Hindi through the language page, each module the owner opens is
// built in Hindi: a translated word of each workspace's own body is read, among them the
// parts a screen makes before it puts them into its layout.
TEST(LanguageShellTest, EveryModuleOpenedAfterSwitchingToHindiShowsItsHindiTexts) {
  ShellWorld world;
  auto [shell, page] = openTheLanguagePage(world);
  ASSERT_NE(page, nullptr);
  pickHindi(*page);
  clickSave(*shell, *page);
  ASSERT_EQ(shell->state().languageCode(), QStringLiteral("hi"));

  const struct {
    PosModule module;
    const char* english;
  } cases[] = {
      {PosModule::billing, "Scan barcode"},
      {PosModule::billing, "Bill"},
      {PosModule::billing, "New Bill"},
      {PosModule::catalog, "Add product"},
      {PosModule::customers, "Add Customer"},
      {PosModule::credit, "Previous page"},
      {PosModule::expenses, "Add expense"},
      {PosModule::reports, "This month"},
      {PosModule::aiInsights, "Open AI action center"},
      {PosModule::profile, "Log out this device"},
      {PosModule::hardware, "Printer and scanner"},
      {PosModule::reminderSettings, "Auto reminders"},
      {PosModule::help, "Help & Support"},
      {PosModule::about, "Version 1.0"},
      {PosModule::more, "Reset this device data"},
  };
  for (const auto& c : cases) {
    shell->state().selectModule(c.module);
    waitForLoads(*shell);
    QWidget* workspace = shell->moduleHost().currentWorkspace();
    ASSERT_NE(workspace, nullptr);
    const QString english = QString::fromUtf8(c.english);
    const QString hindi = translateStorvella(english, QStringLiteral("hi"));
    ASSERT_NE(hindi, english) << c.english;
    for (int i = 0; i < 50 && shownTexts(workspace).size() < 3; ++i) QTest::qWait(20);
    const QStringList texts = shownTexts(workspace);
    EXPECT_TRUE(texts.contains(hindi)) << moduleKey(c.module).toStdString() << ": no " << c.english << " in "
                                       << texts.join(QStringLiteral(" | ")).left(600).toStdString();
    EXPECT_FALSE(texts.contains(english))
        << moduleKey(c.module).toStdString() << " still shows " << c.english;
  }
}
