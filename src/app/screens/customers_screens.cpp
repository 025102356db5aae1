/*
 * Builds the customers pictures around a CustomersWorkspace on the shared sample shop.
 * workspaceHost creates the workspace in one of its modes and calls load() before returning, and
 * the payment and detail entries depend on that order because they pick their customer from the
 * loaded rows. Dialogs are placed inside the window at once, while the detail sheet is opened
 * later from the event loop.
 */
#include "app/screens/customers_screens.h"

#include <QTimer>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/screens/sample_shop.h"
#include "core/offline/offline_repository.h"
#include "features/customers/customer_detail_sheet.h"
#include "features/customers/customer_dialogs.h"
#include "features/customers/customers_workspace.h"

namespace {

// A window in the language with the workspace filling it, loaded.
struct Host {
  // Owns the workspace as its parent; the entries return this pointer and drop the other.
  QWidget* window;
  CustomersWorkspace* workspace;
};

// The mode is fixed when the workspace is constructed, so each picture needs a host of its own.
Host workspaceHost(const QString& languageCode, CustomersWorkspaceMode mode) {
  auto* window = new QWidget;
  window->setObjectName(QStringLiteral("screenHost"));
  window->setStyleSheet(QStringLiteral("#screenHost { background: #F8FAFC; }"));
  new AppLanguageScope(window, languageCode);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* workspace = new CustomersWorkspace(SampleShop::instance().context(languageCode), window, mode);
  layout->addWidget(workspace);
  workspace->load();
  return {window, workspace};
}

QWidget* withDialog(const Host& host, QDialog* dialog) { return dialogInside(host.window, dialog); }

// The customer who owes longest (with a payment on the sample business).
CustomerCreditRow longestOwing(const CustomersWorkspace* workspace) {
  // value(0) gives a default row when there are no rows, where first() would not be allowed. The
  // strict comparison below keeps the earlier row on a tie: with 12, 40 and 40 days the second row
  // is returned.
  CustomerCreditRow longest = workspace->state().rows().value(0);
  for (const CustomerCreditRow& row : workspace->state().rows()) {
    if (row.daysOutstanding > longest.daysOutstanding) longest = row;
  }
  return longest;
}

}  // namespace

QList<ScreenEntry> customersScreens() {
  return {
      {QStringLiteral("customers-list"),
       [](const QString& language, const ScreenTranslate&) {
         return workspaceHost(language, CustomersWorkspaceMode::customers).window;
       }},
      {QStringLiteral("customers-credit"),
       [](const QString& language, const ScreenTranslate&) {
         return workspaceHost(language, CustomersWorkspaceMode::creditLedger).window;
       }},
      {QStringLiteral("customers-create-dialog"),
       [](const QString& language, const ScreenTranslate&) {
         const Host host = workspaceHost(language, CustomersWorkspaceMode::customers);
         return withDialog(host, new CreateCustomerDialog(QStringLiteral("Customer"), host.workspace));
       }},
      {QStringLiteral("customers-payment-dialog"),
       [](const QString& language, const ScreenTranslate&) {
         const Host host = workspaceHost(language, CustomersWorkspaceMode::creditLedger);
         // The dialog is given the chosen row itself and the workspace as its parent, so it does
         // not have to look the customer up.
         return withDialog(host, new RecordPaymentDialog(longestOwing(host.workspace), host.workspace));
       }},
      {QStringLiteral("customers-detail-sheet"),
       [](const QString& language, const ScreenTranslate&) {
         const Host host = workspaceHost(language, CustomersWorkspaceMode::customers);
         const CustomerCreditRow row = longestOwing(host.workspace);
         // The sheet opens when the event loop next runs, after the window has been returned. The
         // row is captured by value because the local one is gone by then, and the workspace as
         // context object cancels the call if it is deleted earlier.
         QTimer::singleShot(0, host.workspace,
                            [workspace = host.workspace, row] { workspace->showCustomerDetail(row); });
         return host.window;
       }},
  };
}
