#include "app/screens/screen_registry.h"

#include "app/kit/kit_gallery.h"
#include "app/root/app_loading_screen.h"
#include "app/root/load_failed_screen.h"
#include "app/screens/customers_screens.h"

QList<ScreenEntry> screenRegistry() {
  QList<ScreenEntry> screens{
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
  };
  screens += customersScreens();
  return screens;
}
