/*
 * Maps each module to the function that constructs its page and to the kind of frame around it.
 * The builders share one signature, so the lookup can hand back a plain function pointer, and no
 * widget exists until the caller invokes it with a context and a parent. Both lookups depend on
 * the module alone, keep no state and end in a fallback, so they give a usable answer for every
 * value. No role is checked here; a caller must have decided beforehand that the module may be
 * shown.
 */
#include "app/shell/module_workspaces.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_card.h"
#include "app/shell/more_menu.h"
#include "features/account/account_pages.h"
#include "features/billing/billing_workspace.h"
#include "features/customers/customers_workspace.h"
#include "features/dashboard/dashboard_home.h"
#include "features/expenses/expenses_workspace.h"
#include "features/growth/growth_pages.h"
#include "features/hardware/hardware_workspace.h"
#include "features/reports/reports_workspace.h"
#include "features/settings/settings_pages.h"
#include "features/stock/stock_workspace.h"
#include "features/support/about_pages.h"
#include "features/support/help_support_page.h"

namespace {

// ---- One builder per module. ----

// The home screen with the shell's openers of a new bill and of the invoice history.
class HostedDashboard final : public DashboardHome, public ModuleInputsReceiver {
 public:
  using DashboardHome::DashboardHome;
  void receiveShellInputs(const ModuleShellInputs& inputs) override {
    // Just the two openers are passed on; the billing opening, the cloud address and the narrow
    // layout's hooks are not used by the home screen.
    setOpeners(inputs.openNewBill, inputs.openInvoiceHistory);
  }
};

QWidget* dashboardWorkspace(const WorkspaceContext& context, QWidget* parent) {
  // The subclass is built instead of plain DashboardHome because it is the one that implements
  // ModuleInputsReceiver here. The QWidget* return type hides that, so a caller has to cast to the
  // interface to find it.
  return new HostedDashboard(context, parent);
}
QWidget* billingWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new BillingWorkspace(context, parent);
}
QWidget* catalogWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new StockWorkspace(context, parent);
}
QWidget* customersWorkspace(const WorkspaceContext& context, QWidget* parent) {
  // Customers and credit share one class and differ by this mode. They are still two modules with
  // two builders, so going from one to the other builds a new widget and does not switch the mode
  // of the existing one.
  return new CustomersWorkspace(context, parent, CustomersWorkspaceMode::customers);
}
QWidget* creditWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new CustomersWorkspace(context, parent, CustomersWorkspaceMode::creditLedger);
}
QWidget* expensesWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new ExpensesWorkspace(context, parent);
}
QWidget* reportsWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new ReportsWorkspace(context, parent);
}
QWidget* marketingWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new MarketingPage(context, parent);
}
QWidget* aiInsightsWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new AiInsightsPage(context, parent);
}
QWidget* profileWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new OwnerProfilePage(context, parent);
}
QWidget* staffWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new StaffRolesPage(context, parent);
}
QWidget* hardwareWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new HardwareWorkspace(context, parent);
}
QWidget* settingsWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new BusinessSettingsPage(context, parent);
}
QWidget* languageSettingsWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new LanguageSettingsPage(context, parent);
}
QWidget* invoicePaymentSettingsWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new InvoicePaymentSettingsPage(context, parent);
}
QWidget* reminderSettingsWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new CreditReminderSettingsPage(context, parent);
}
QWidget* notificationSettingsWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new NotificationSettingsPage(context, parent);
}
QWidget* dataBackupSettingsWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new DataBackupSettingsPage(context, parent);
}
QWidget* referWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new ReferEarnPage(context, parent);
}
QWidget* walletWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new RewardsPage(context, parent);
}
QWidget* helpWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new HelpSupportPage(context, parent);
}
QWidget* aboutWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new AboutStorvellaPage(context, parent);
}
QWidget* termsWorkspace(const WorkspaceContext& /*context*/, QWidget* parent) {
  // The three legal pages need no context, but the unnamed parameter has to stay: without it the
  // function would no longer convert to ModuleWorkspaceBuilder.
  return new LegalDocumentPage(LegalDocumentKind::terms, parent);
}
QWidget* privacyWorkspace(const WorkspaceContext& /*context*/, QWidget* parent) {
  return new LegalDocumentPage(LegalDocumentKind::privacy, parent);
}
QWidget* refundWorkspace(const WorkspaceContext& /*context*/, QWidget* parent) {
  return new LegalDocumentPage(LegalDocumentKind::refund, parent);
}
QWidget* moreWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new MoreMenu(context, parent);
}

}  // namespace

// The result points to a function with static lifetime and is never null, so it can be called at
// once and kept for as long as wanted. The switch has no default label on purpose of diagnosis: a
// compiler that checks enum switches can then name an enumerator without a case.
ModuleWorkspaceBuilder moduleWorkspaceBuilder(PosModule module) {
  switch (module) {
    case PosModule::dashboard: return dashboardWorkspace;
    case PosModule::billing: return billingWorkspace;
    case PosModule::catalog: return catalogWorkspace;
    case PosModule::customers: return customersWorkspace;
    case PosModule::credit: return creditWorkspace;
    case PosModule::expenses: return expensesWorkspace;
    case PosModule::reports: return reportsWorkspace;
    case PosModule::marketing: return marketingWorkspace;
    case PosModule::aiInsights: return aiInsightsWorkspace;
    case PosModule::profile: return profileWorkspace;
    case PosModule::staff: return staffWorkspace;
    case PosModule::hardware: return hardwareWorkspace;
    case PosModule::settings: return settingsWorkspace;
    case PosModule::languageSettings: return languageSettingsWorkspace;
    case PosModule::invoicePaymentSettings: return invoicePaymentSettingsWorkspace;
    case PosModule::reminderSettings: return reminderSettingsWorkspace;
    case PosModule::notificationSettings: return notificationSettingsWorkspace;
    case PosModule::dataBackupSettings: return dataBackupSettingsWorkspace;
    case PosModule::refer: return referWorkspace;
    case PosModule::wallet: return walletWorkspace;
    case PosModule::help: return helpWorkspace;
    case PosModule::about: return aboutWorkspace;
    case PosModule::terms: return termsWorkspace;
    case PosModule::privacy: return privacyWorkspace;
    case PosModule::refund: return refundWorkspace;
    case PosModule::more: return moreWorkspace;
  }
  // Reached for a value that matches no case, such as an integer cast to PosModule; the home
  // screen stands in, which keeps the result callable.
  return dashboardWorkspace;
}

ModuleFrame moduleFrame(PosModule module) {
  switch (module) {
    case PosModule::billing:
    case PosModule::catalog: return ModuleFrame::margin12;
    case PosModule::dashboard: return ModuleFrame::dashboard;
    // Unlike the builder lookup, this switch has a default, so a new module silently gets the
    // scrolling list. One that should fill its frame, as billing and catalog do, needs its own
    // case above.
    default: break;
  }
  return ModuleFrame::list;
}
