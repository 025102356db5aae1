/*
 * Checks which places of the app each role can reach and how they are named, using plain functions
 * with no window. The destination lists depend on role, business template, layout, counts and
 * language, and the tests compare their labels and badges. Other tests cover reading the role from
 * a snapshot, the bell number, the rows of the settings and More menus, the open state of the
 * sidebar groups and the text keys of modules. Where a role is unknown or no state exists, the
 * expected answer is the cashier.
 */
#include <gtest/gtest.h>

#include "app/shell/desktop_sidebar.h"
#include "app/shell/more_menu.h"
#include "app/shell/pos_module.h"
#include "core/offline/shell_snapshot.h"

namespace {

// Keeps the order of the destinations, so the comparisons below also check the order on screen.
QStringList labelsOf(const QList<PosDestination>& destinations) {
  QStringList labels;
  for (const PosDestination& destination : destinations) labels << destination.label;
  return labels;
}

struct DestinationCase {
  ShellRole role;
  BusinessTemplate businessTemplate;
  bool desktop;
  QStringList labels;
};

// The template renames the stock entry for owners and managers, for example to Services or
// Production. A cashier keeps Inventory and Customers whatever the template.
TEST(ShellNavigation, DestinationsFollowRoleTemplateAndLayout) {
  // The tail shared by the owner and manager desktop lists; the template changes only the third
  // and fourth entries before it.
  const QStringList ownerDesktopRest{"Credit Ledger", "Expenses", "Reports", "Marketing",
                                     "AI Insights",   "Settings", "About",   "Help & Support"};
  const QList<DestinationCase> cases{
      {ShellRole::owner, BusinessTemplate::groceryKirana, true,
       QStringList{"Dashboard", "Invoices", "Stock", "Customers"} + ownerDesktopRest},
      {ShellRole::manager, BusinessTemplate::service, true,
       QStringList{"Dashboard", "Invoices", "Services", "Clients"} + ownerDesktopRest},
      {ShellRole::owner, BusinessTemplate::manufacturing, true,
       QStringList{"Dashboard", "Invoices", "Production", "Customers"} + ownerDesktopRest},
      {ShellRole::cashier,
       BusinessTemplate::service,
       true,
       {"Invoices", "Inventory", "Customers", "Credit Ledger"}},
      {ShellRole::owner,
       BusinessTemplate::generalRetail,
       false,
       {"Home", "Invoices", "Inventory", "Credit", "More"}},
      {ShellRole::manager,
       BusinessTemplate::service,
       false,
       {"Home", "Invoices", "Services", "Credit", "More"}},
      {ShellRole::owner,
       BusinessTemplate::manufacturing,
       false,
       {"Home", "Invoices", "Production", "Credit", "More"}},
      {ShellRole::cashier,
       BusinessTemplate::manufacturing,
       false,
       {"Invoices", "Inventory", "Customers", "Credit"}},
  };
  for (const DestinationCase& c : cases) {
    const QList<PosDestination> destinations =
        c.desktop ? desktopDestinationsFor(c.businessTemplate, c.role, {}, ShellText::english())
                  : mobileDestinationsFor(c.businessTemplate, c.role, {}, ShellText::english());
    // The numbers identify the failing row of the table, as the labels alone would not tell role
    // and template.
    EXPECT_EQ(labelsOf(destinations), c.labels)
        << "role " << int(c.role) << " template " << int(c.businessTemplate) << " desktop " << c.desktop;
  }
}

TEST(ShellNavigation, LabelsAreTranslatedWhileMadeUpTitlesStayEnglish) {
  // The code is given with spaces and in capitals, so it has to be normalised before the texts are
  // chosen.
  const ShellText hindi = ShellText::forCode(QStringLiteral(" HI "));
  const QList<PosDestination> desktop =
      desktopDestinationsFor(BusinessTemplate::generalRetail, ShellRole::owner, {}, hindi);
  EXPECT_EQ(desktop.first().label, QStringLiteral("डैशबोर्ड"));
  // A settings page has no entry of its own: its title is made up in English.
  const PosDestination language = selectedDestination(desktop, PosModule::languageSettings);
  EXPECT_EQ(language.label, QStringLiteral("Language"));
  // A made-up destination carries no badge.
  EXPECT_EQ(language.badgeCount, 0);
  // A cashier's dashboard is not in the list either.
  const QList<PosDestination> cashier =
      desktopDestinationsFor(BusinessTemplate::generalRetail, ShellRole::cashier, {}, hindi);
  EXPECT_EQ(selectedDestination(cashier, PosModule::dashboard).label, QStringLiteral("Dashboard"));
}

TEST(ShellNavigation, RoleComesFromTheSessionText) {
  const QList<std::pair<std::optional<QString>, ShellRole>> cases{
      {QStringLiteral(" OWNER "), ShellRole::owner},
      {QStringLiteral("MANAGER"), ShellRole::manager},
      {QStringLiteral("admin"), ShellRole::cashier},
      {QString(), ShellRole::cashier},
      {std::nullopt, ShellRole::cashier},
  };
  for (const auto& [text, role] : cases) {
    // Stays empty for the case without text, which stands for a shell with no stored state.
    std::optional<ShellSnapshot> state;
    if (text) {
      state.emplace();
      // The snapshot gets its role already trimmed and in lower case, while shellRoleFrom below is
      // given the raw text and has to clean it itself.
      state->role = text->trimmed().toLower();
    }
    EXPECT_EQ(roleFromState(state), role) << text.value_or(QStringLiteral("(no state)")).toStdString();
    if (text) EXPECT_EQ(shellRoleFrom(*text), role);
  }
}

TEST(ShellNavigation, CreditBadgeAndBellCount) {
  ShellSnapshot state;
  state.creditCustomerCount = 2;
  state.pendingSyncCount = 3;
  state.failedSyncCount = 2;
  state.lowStockCount = 1;
  const std::optional<ShellSnapshot> shown = state;
  const ShellCounts counts = shellCountsOf(shown);
  const QList<PosDestination> desktop =
      desktopDestinationsFor(BusinessTemplate::generalRetail, ShellRole::owner, counts, ShellText::english());
  // The number of customers with credit goes on the credit entry, not on the customers entry.
  EXPECT_EQ(selectedDestination(desktop, PosModule::credit).badgeCount, 2);
  EXPECT_EQ(selectedDestination(desktop, PosModule::customers).badgeCount, 0);
  const QList<PosDestination> mobile = mobileDestinationsFor(
      BusinessTemplate::generalRetail, ShellRole::cashier, counts, ShellText::english());
  // The badge shows for a cashier on the mobile list too.
  EXPECT_EQ(selectedDestination(mobile, PosModule::credit).badgeCount, 2);

  // With zero as the last argument the number comes from the state: 6 here, although the four
  // counts above add up to 8.
  EXPECT_EQ(notificationCount(shown, counts, 0), 6);
  // A last argument above zero replaces that number: the result is 4, neither the sum 10 nor the
  // larger 6.
  EXPECT_EQ(notificationCount(shown, counts, 4), 4);
  EXPECT_EQ(notificationCount(std::nullopt, {}, 0), 0);
  // The last argument counts even when there is no state.
  EXPECT_EQ(notificationCount(std::nullopt, {}, 7), 7);
}

// Owner and manager differ only in staff and wallet. A cashier is offered the dashboard, although
// the cashier's destination list has no entry for it.
TEST(ShellNavigation, ModulesOfferedToEachRole) {
  struct Case {
    PosModule module;
    bool owner, manager, cashier;
  };
  const QList<Case> cases{
      {PosModule::dashboard, true, true, true},
      {PosModule::billing, true, true, true},
      {PosModule::credit, true, true, true},
      {PosModule::profile, true, true, true},
      {PosModule::help, true, true, true},
      {PosModule::expenses, true, true, false},
      {PosModule::reports, true, true, false},
      {PosModule::settings, true, true, false},
      {PosModule::hardware, true, true, false},
      {PosModule::about, true, true, false},
      {PosModule::invoicePaymentSettings, true, true, false},
      {PosModule::staff, true, false, false},
      {PosModule::wallet, true, false, false},
      {PosModule::more, true, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isModuleOfferedTo(ShellRole::owner, c.module), c.owner) << moduleKey(c.module).toStdString();
    EXPECT_EQ(isModuleOfferedTo(ShellRole::manager, c.module), c.manager)
        << moduleKey(c.module).toStdString();
    EXPECT_EQ(isModuleOfferedTo(ShellRole::cashier, c.module), c.cashier)
        << moduleKey(c.module).toStdString();
  }
}

TEST(ShellNavigation, SettingsChildrenAndMoreRowsLeaveOwnerPagesToTheOwner) {
  EXPECT_EQ(settingsSubItemsFor(ShellRole::owner).size(), 10);
  EXPECT_EQ(settingsSubItemsFor(ShellRole::manager).size(), 8);
  const auto accountRows = [](ShellRole role) {
    // A menu without an Account section gives an empty list, which then shows up as a failed
    // comparison.
    for (const auto& [title, rows] : MoreMenu::sectionsFor(role)) {
      if (title == QLatin1String("Account")) return rows;
    }
    return QStringList();
  };
  // The owner has two rows more than a manager, Rewards & Payouts and Staff; a cashier gets the
  // same rows as a manager here.
  EXPECT_EQ(accountRows(ShellRole::owner),
            (QStringList{"Rewards & Payouts", "Settings", "Staff", "Hardware"}));
  EXPECT_EQ(accountRows(ShellRole::manager), (QStringList{"Settings", "Hardware"}));
  EXPECT_EQ(accountRows(ShellRole::cashier), (QStringList{"Settings", "Hardware"}));
}

TEST(ShellNavigation, SidebarGroupsFollowTheModuleAndOnlyOneIsOpen) {
  // The first flag is the settings group, the second the about group. Selecting a module sets
  // both, and opening one group by hand closes the other.
  SidebarGroups groups;
  groups.syncOpenState(PosModule::languageSettings);
  EXPECT_EQ(groups, (SidebarGroups{true, false}));
  groups.toggleAbout();
  EXPECT_EQ(groups, (SidebarGroups{false, true}));
  groups.toggleSettings();
  EXPECT_EQ(groups, (SidebarGroups{true, false}));
  // Toggling the group that is open closes it and opens nothing in its place.
  groups.toggleSettings();
  EXPECT_EQ(groups, (SidebarGroups{false, false}));
  // Refund belongs to the about group, so that one opens although both were closed by hand.
  groups.syncOpenState(PosModule::refund);
  EXPECT_EQ(groups, (SidebarGroups{false, true}));
  // A module in neither group closes both.
  groups.syncOpenState(PosModule::billing);
  EXPECT_EQ(groups, (SidebarGroups{false, false}));
}

TEST(ShellNavigation, ModuleKeysRoundTrip) {
  // Walks the numbers from 0 to the count, so the enumerators have to stay contiguous from zero
  // and kPosModuleCount has to follow when one is added.
  for (int i = 0; i < kPosModuleCount; ++i) {
    const auto module = static_cast<PosModule>(i);
    EXPECT_EQ(moduleFromKey(moduleKey(module)), module);
  }
  // An unmatched spelling gives no module at all, not a default one.
  EXPECT_FALSE(moduleFromKey(QStringLiteral("Catalog")).has_value());
}

}  // namespace
