/*
 * Builds the billing pictures around a BillingWorkspace on the shared sample shop. billingHost
 * makes the window and the workspace and delivers the shell inputs first; the entries then drive
 * the workspace's state directly or put a dialog inside, and hand back the window. Work that needs
 * a finished layout is left to a zero timer.
 */
#include "app/screens/billing_screens.h"

#include <QFrame>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/screens/sample_shop.h"
#include "app/screens/screen_registry.h"
#include "features/billing/add_item_toast.h"
#include "features/billing/billing_workspace.h"
#include "features/billing/billing_workspace_state.h"
#include "features/billing/inline_customer_dialog.h"

namespace {

// Two plain pointers that own nothing: the workspace is a child of the window and goes with it, so
// deleting the window ends both.
struct Host {
  QWidget* window;
  BillingWorkspace* workspace;
};

// `history` goes into the shell inputs and so picks the view the workspace opens with; the cart
// entries leave it false.
Host billingHost(const QString& languageCode, bool history = false) {
  auto* window = new QWidget;
  // The style rule selects by this name, so the background stays on the window and is not
  // inherited by the widgets inside.
  window->setObjectName(QStringLiteral("screenHost"));
  window->setStyleSheet(QStringLiteral("#screenHost { background: #F8FAFC; }"));
  new AppLanguageScope(window, languageCode);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(12, 12, 12, 12);
  auto* workspace = new BillingWorkspace(SampleShop::instance().context(languageCode), window);
  ModuleShellInputs inputs;
  // The sample shop's sales lie in the past of the real clock: every date shows.
  inputs.billing = {history, QStringLiteral("all")};
  workspace->receiveShellInputs(inputs);
  layout->addWidget(workspace);
  return {window, workspace};
}

// Two catalogue items into the cart, the second twice.
void fillCart(BillingWorkspaceState& state) {
  const QList<BillingCatalogItem> items = state.catalogItems();
  if (items.isEmpty()) return;
  state.addItem(items.first());
  if (items.size() > 2) {
    state.addItem(items.at(2));
    state.incrementLine(1);
  }
}

// The toast of the last add would hide the view switch in a still picture.
QWidget* withoutToast(const Host& host) {
  if (QWidget* toast = host.workspace->toaster().current()) toast->hide();
  return host.window;
}

}  // namespace

QList<ScreenEntry> billingScreens() {
  return {
      {QStringLiteral("billing-empty"),
       [](const QString& language, const ScreenTranslate&) { return billingHost(language).window; }},
      {QStringLiteral("billing-cart"),
       [](const QString& language, const ScreenTranslate&) {
         const Host host = billingHost(language);
         fillCart(host.workspace->state());
         return withoutToast(host);
       }},
      {QStringLiteral("billing-credit"),
       [](const QString& language, const ScreenTranslate&) {
         const Host host = billingHost(language);
         BillingWorkspaceState& state = host.workspace->state();
         fillCart(state);
         state.dueDateText = QStringLiteral("2025-04-30");
         state.selectPaymentMethod(LocalPaymentMethod::credit);
         // Scrolled down to the credit fields once laid out.
         QTimer::singleShot(0, host.workspace, [workspace = host.workspace] {
           QWidget* credit = workspace->findChild<QWidget*>(QStringLiteral("creditFields"));
           for (QScrollArea* scroll : workspace->findChildren<QScrollArea*>()) {
             // The workspace may hold several scroll areas; only a visible one that contains the
             // credit fields is moved.
             if (scroll->isVisible() && credit != nullptr && scroll->isAncestorOf(credit))
               scroll->ensureWidgetVisible(credit);
           }
         });
         return withoutToast(host);
       }},
      {QStringLiteral("billing-customer-dialog"),
       [](const QString& language, const ScreenTranslate&) {
         const Host host = billingHost(language);
         return dialogInside(host.window,
                             new InlineCustomerDialog(host.workspace->state().partyLabel(), host.workspace));
       }},
      {QStringLiteral("billing-history"),
       [](const QString& language, const ScreenTranslate&) { return billingHost(language, true).window; }},
  };
}
