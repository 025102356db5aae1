#include "app/shell/module_workspaces.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_card.h"
#include "app/shell/more_menu.h"
#include "features/billing/billing_workspace.h"
#include "features/customers/customers_workspace.h"
#include "features/expenses/expenses_workspace.h"
#include "features/reports/reports_workspace.h"
#include "features/stock/stock_workspace.h"

namespace {

QWidget* standIn(PosModule module, const char* screenName, const WorkspaceContext& context, QWidget* parent) {
  return new ModuleStandIn(module, QString::fromLatin1(screenName), context, parent);
}

// ---- One builder per module. Each stand-in gives way to the real screen as it lands. ----

QWidget* dashboardWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return standIn(PosModule::dashboard, "Dashboard home", context, parent);
}
QWidget* billingWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new BillingWorkspace(context, parent);
}
QWidget* catalogWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new StockWorkspace(context, parent);
}
QWidget* customersWorkspace(const WorkspaceContext& context, QWidget* parent) {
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
  return standIn(PosModule::marketing, "Marketing campaigns page", context, parent);
}
QWidget* aiInsightsWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return standIn(PosModule::aiInsights, "AI insights page", context, parent);
}
QWidget* profileWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return standIn(PosModule::profile, "Owner profile page", context, parent);
}
QWidget* staffWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return standIn(PosModule::staff, "Staff and roles page", context, parent);
}
QWidget* hardwareWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return standIn(PosModule::hardware, "Hardware workspace", context, parent);
}
QWidget* settingsWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return standIn(PosModule::settings, "Business settings page", context, parent);
}
QWidget* languageSettingsWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return standIn(PosModule::languageSettings, "Language page", context, parent);
}
QWidget* invoicePaymentSettingsWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return standIn(PosModule::invoicePaymentSettings, "Invoices and payments page", context, parent);
}
QWidget* reminderSettingsWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return standIn(PosModule::reminderSettings, "Credit reminders page", context, parent);
}
QWidget* notificationSettingsWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return standIn(PosModule::notificationSettings, "Notification preferences page", context, parent);
}
QWidget* dataBackupSettingsWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return standIn(PosModule::dataBackupSettings, "Data and backup page", context, parent);
}
QWidget* referWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return standIn(PosModule::refer, "Refer and earn page", context, parent);
}
QWidget* walletWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return standIn(PosModule::wallet, "Rewards and payouts page", context, parent);
}
QWidget* helpWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return standIn(PosModule::help, "Help and support page", context, parent);
}
QWidget* aboutWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return standIn(PosModule::about, "About page", context, parent);
}
QWidget* termsWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return standIn(PosModule::terms, "Terms of use page", context, parent);
}
QWidget* privacyWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return standIn(PosModule::privacy, "Privacy policy page", context, parent);
}
QWidget* refundWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return standIn(PosModule::refund, "Refund policy page", context, parent);
}
QWidget* moreWorkspace(const WorkspaceContext& context, QWidget* parent) {
  return new MoreMenu(context, parent);
}

}  // namespace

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
  return dashboardWorkspace;
}

ModuleFrame moduleFrame(PosModule module) {
  switch (module) {
    case PosModule::billing:
    case PosModule::catalog: return ModuleFrame::margin12;
    case PosModule::dashboard: return ModuleFrame::dashboard;
    default: break;
  }
  return ModuleFrame::list;
}

namespace {

struct Shortcut {
  const char* name;
  const char* label;
};

}  // namespace

ModuleStandIn::ModuleStandIn(PosModule module, const QString& screenName, const WorkspaceContext& context,
                             QWidget* parent)
    : QWidget(parent), module_(module) {
  setObjectName(QStringLiteral("moduleStandIn"));
  setProperty("moduleKey", moduleKey(module));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* title = new QLabel(screenName, body);
  title->setObjectName(QStringLiteral("standInTitle"));
  QFont font = title->font();
  font.setPixelSize(18);
  font.setWeight(QFont::DemiBold);
  title->setFont(font);
  title->setWordWrap(true);
  auto* detail = new QLabel(body);
  detail->setObjectName(QStringLiteral("standInDetail"));
  detail->setWordWrap(true);
  detail->setStyleSheet(QStringLiteral("color: #64748B;"));
  bindText(detail, QStringLiteral("This screen is being built."));
  column->addWidget(title);
  column->addWidget(detail);

  // The dashboard's roads to other modules, as the real home offers them.
  if (module == PosModule::dashboard) {
    // Three to a row, so they fit the narrow layout too.
    auto* row = new QGridLayout;
    row->setSpacing(8);
    int placed = 0;
    const auto add = [&](const QString& name, const QString& label, std::function<void()> action) {
      auto* button = new SVButton(label, std::move(action), {SVButtonVariant::secondary}, body);
      button->setObjectName(QStringLiteral("dashboardShortcut_") + name);
      row->addWidget(button, placed / 3, placed % 3, Qt::AlignLeft);
      ++placed;
    };
    add(QStringLiteral("newBill"), QStringLiteral("New bill"), [this] {
      if (inputs_.openNewBill) inputs_.openNewBill();
    });
    add(QStringLiteral("invoiceHistory"), QStringLiteral("Invoice history"), [this] {
      if (inputs_.openInvoiceHistory) inputs_.openInvoiceHistory(QStringLiteral("today"));
    });
    for (const char* key : {"catalog", "expenses", "reports", "credit"}) {
      const QString target = QString::fromLatin1(key);
      add(target, moduleEnglishLabel(*moduleFromKey(target)),
          [context, target] { context.requestModule(target); });
    }
    row->setColumnStretch(3, 1);
    column->addLayout(row);
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new SVCard(body, {}, this));
  layout->addStretch();
}

void ModuleStandIn::receiveShellInputs(const ModuleShellInputs& inputs) {
  inputs_ = inputs;
  ++inputsReceived_;
}

QString RoleRestrictedPanel::messageFor(PosModule module) {
  switch (module) {
    case PosModule::invoicePaymentSettings:
      return QStringLiteral(
          "Invoice branding, signature, and payment details are available for the owner only.");
    case PosModule::reminderSettings:
      return QStringLiteral(
          "Credit reminder timing and templates are managed by the owner because they affect customer "
          "communication.");
    case PosModule::languageSettings:
      return QStringLiteral(
          "Language preference is managed by the business owner because it affects shared reports and AI "
          "copy.");
    case PosModule::staff:
      return QStringLiteral("Only the owner can add staff, change roles, or deactivate users.");
    case PosModule::refer:
      return QStringLiteral(
          "Refer & Earn is available for the business owner only because rewards connect to wallet payouts.");
    case PosModule::wallet:
      return QStringLiteral("Only the owner can view reward balance, payout requests, and ledger details.");
    case PosModule::notificationSettings:
      return QStringLiteral("Notification controls are available for owner and manager roles.");
    case PosModule::dataBackupSettings:
      return QStringLiteral(
          "Backup, sync, and device data controls are available for owner or manager roles.");
    case PosModule::marketing:
      return QStringLiteral("Marketing tools are available for owner and manager roles only.");
    case PosModule::aiInsights:
      return QStringLiteral("AI action suggestions are available for owner and manager roles only.");
    default: break;
  }
  return QStringLiteral(
      "This module is not part of your role's navigation. Ask the business owner for access.");
}

RoleRestrictedPanel::RoleRestrictedPanel(PosModule module, ShellRole role, QWidget* parent)
    : QWidget(parent), module_(module) {
  setObjectName(QStringLiteral("roleRestrictedPanel"));
  setProperty("moduleKey", moduleKey(module));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* title = new QLabel(moduleEnglishLabel(module), body);
  title->setObjectName(QStringLiteral("restrictedTitle"));
  QFont font = title->font();
  font.setPixelSize(16);
  font.setWeight(QFont::Medium);
  title->setFont(font);
  auto* subtitle = new QLabel(QStringLiteral("Owner-only module"), body);
  subtitle->setObjectName(QStringLiteral("restrictedSubtitle"));
  subtitle->setStyleSheet(QStringLiteral("color: #475569;"));
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  auto* badge = MaterialIcon::label(moduleIcon(module), 22, QColor(0xB4, 0x53, 0x09), body);
  badge->setFixedSize(44, 44);
  badge->setAlignment(Qt::AlignCenter);
  badge->setStyleSheet(QStringLiteral("background: #FEF3C7; border-radius: 22px;"));
  auto* texts = new QVBoxLayout;
  auto* message = new QLabel(messageFor(module), body);
  message->setObjectName(QStringLiteral("restrictedMessage"));
  message->setWordWrap(true);
  QFont messageFont = message->font();
  messageFont.setWeight(QFont::Medium);
  message->setFont(messageFont);
  auto* roleLine = new QLabel(body);
  roleLine->setObjectName(QStringLiteral("restrictedRole"));
  roleLine->setStyleSheet(QStringLiteral("color: #64748B;"));
  bindText(roleLine, QStringLiteral("Current role: ") + roleDisplayName(role));
  texts->addWidget(message);
  texts->addWidget(roleLine);
  row->addWidget(badge, 0, Qt::AlignTop);
  row->addLayout(texts, 1);
  column->addWidget(title);
  column->addWidget(subtitle);
  column->addLayout(row);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new SVCard(body, {}, this));
  layout->addStretch();
}
