#include "app/screens/screen_registry.h"

#include "app/i18n/language_scope.h"
#include "app/kit/kit_gallery.h"
#include "app/root/app_loading_screen.h"
#include "app/root/load_failed_screen.h"
#include "app/screens/sample_workspace_host.h"
#include "features/billing/billing_workspace.h"
#include "features/billing/billing_workspace_state.h"

namespace {

// The billing counter of the sample shop with three scans in its cart.
QWidget* billingWithCart(const QString& languageCode) {
  auto* host = new SampleWorkspaceHost();
  new AppLanguageScope(host, languageCode);
  auto* workspace = new BillingWorkspace(host->context(), host);
  host->setWorkspace(workspace);
  for (const char* code : {"89010001", "89010001", "89010005"})
    workspace->state().scanAndAdd(QString::fromLatin1(code));
  workspace->state().discountText = QStringLiteral("20");
  workspace->state().selectPaymentMethod(LocalPaymentMethod::upi);
  return host;
}

}  // namespace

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
      {QStringLiteral("billing-workspace"),
       [](const QString& languageCode, const ScreenTranslate&) { return billingWithCart(languageCode); }},
  };
}
