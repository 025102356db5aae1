#include "app/screens/screen_registry.h"

#include "app/kit/kit_gallery.h"
#include "app/root/app_loading_screen.h"
#include "app/root/load_failed_screen.h"
#include "app/screens/sample_shell.h"
#include "app/shell/pos_shell.h"

QList<ScreenEntry> screenRegistry() {
  return {
      {QStringLiteral("kit-gallery"),
       [](const QString&, const ScreenTranslate& translate) { return buildKitGallery(translate); }},
      // The start-up screens are always in English: no language scope is placed there.
      {QStringLiteral("app-loading"),
       [](const QString&, const ScreenTranslate&) {
         auto* screen = new AppLoadingScreen();
         screen->finishFadeIn();
         return screen;
       }},
      {QStringLiteral("load-failed"),
       [](const QString&, const ScreenTranslate&) {
         return new LoadFailedScreen(QStringLiteral("Offline state could not be read."), [] {});
       }},
      // The signed-in shell as the owner and as a cashier sees it, and the owner's More page.
      {QStringLiteral("shell-owner"),
       [](const QString& language, const ScreenTranslate&) {
         return buildSampleShell(QStringLiteral("owner"), language);
       }},
      {QStringLiteral("shell-cashier"),
       [](const QString& language, const ScreenTranslate&) {
         return buildSampleShell(QStringLiteral("cashier"), language, PosModule::billing);
       }},
      {QStringLiteral("shell-owner-more"),
       [](const QString& language, const ScreenTranslate&) {
         return buildSampleShell(QStringLiteral("owner"), language, PosModule::more);
       }},
      {QStringLiteral("shell-cashier-refused"),
       [](const QString& language, const ScreenTranslate&) {
         return buildSampleShell(QStringLiteral("cashier"), language, PosModule::expenses);
       }},
  };
}
