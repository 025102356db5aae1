/*
 * Holds the fixed facts of each module and derives from them the navigation entries that a role
 * sees. The desktop and mobile lists combine role, business template, counts and language into
 * destinations. The offered sets behind isModuleOfferedTo are computed from those same lists plus
 * the sub-items and the More menu's modules, so a module added to a list becomes permitted for
 * that role as well. English labels double as translation keys and pass through ShellText. The
 * shared tables and sets are constant, and the function-local ones are built on first use.
 */
#include "app/shell/pos_module.h"

#include <array>

#include "core/i18n/translations.h"
#include "core/offline/shell_snapshot.h"
#include "core/support/text_routines.h"

namespace {

struct ModuleFacts {
  const char* key;
  // English text that also serves as the lookup key for translations, so rewording it can lose the
  // translated label.
  const char* label;
  const char* icon;
};

// In the order of PosModule.
constexpr std::array<ModuleFacts, kPosModuleCount> kModules{{
    {"dashboard", "Dashboard", "dashboard"},
    {"billing", "Invoices", "receipt_long"},
    {"catalog", "Inventory", "inventory_2"},
    {"customers", "Customers", "groups"},
    {"credit", "Credit Ledger", "credit_card"},
    {"expenses", "Expenses", "account_balance_wallet"},
    {"reports", "Reports", "bar_chart"},
    {"marketing", "Marketing", "campaign"},
    {"aiInsights", "AI Insights", "auto_awesome"},
    {"profile", "Profile", "person"},
    {"staff", "Staff", "badge"},
    {"hardware", "Hardware", "print"},
    {"settings", "Settings", "settings"},
    {"languageSettings", "Language", "translate"},
    {"invoicePaymentSettings", "Invoices & Payments", "receipt_long"},
    {"reminderSettings", "Credit Reminders", "notifications_active"},
    {"notificationSettings", "Notifications", "tune"},
    {"dataBackupSettings", "Data & Backup", "cloud_sync"},
    {"refer", "Refer & Earn", "share"},
    {"wallet", "Rewards & Payouts", "account_balance_wallet"},
    {"help", "Help & Support", "help_outline"},
    {"about", "About", "info_outline"},
    {"terms", "Terms", "description"},
    {"privacy", "Privacy", "lock_outline"},
    {"refund", "Refund", "autorenew"},
    {"more", "More", "menu"},
}};

// The enum value is the index, without a range check, so the table must follow the enum exactly:
// dashboard is 0, billing is 1. Swapping two rows would swap their keys, labels and icons without
// a compile error, and an enumerator lacking a row would find null pointers.
const ModuleFacts& factsOf(PosModule module) { return kModules[static_cast<std::size_t>(module)]; }

PosDestination labelled(PosModule module, const ShellText& text, int badge = 0) {
  return {moduleLabel(module, text), moduleIcon(module), module, badge};
}

// The cap comes before the narrowing, since a 64-bit count may not fit an int: 3,000,000,000
// becomes 1,000,000. Smaller counts pass unchanged.
int badgeOf(qint64 count) { return static_cast<int>(std::min<qint64>(count, 1'000'000)); }

}  // namespace

QString moduleKey(PosModule module) { return QString::fromLatin1(factsOf(module).key); }

std::optional<PosModule> moduleFromKey(const QString& key) {
  for (int i = 0; i < kPosModuleCount; ++i) {
    // The match is exact and case-sensitive: "credit" gives index 4 and so PosModule::credit,
    // while "Credit" or an empty key ends in nullopt. The key, not the display label, is compared.
    if (key == QLatin1String(kModules[static_cast<std::size_t>(i)].key)) return static_cast<PosModule>(i);
  }
  return std::nullopt;
}

QString moduleEnglishLabel(PosModule module) { return QString::fromUtf8(factsOf(module).label); }
QString moduleIcon(PosModule module) { return QString::fromLatin1(factsOf(module).icon); }

ShellText ShellText::forCode(const QString& languageCode) {
  // The code is normalized once here, so t() can hand code_ straight to the translator each time.
  return ShellText(normalizeLanguageCode(languageCode));
}

const ShellText& ShellText::english() {
  static const ShellText text(QStringLiteral("en"));
  return text;
}

QString ShellText::t(const QString& english) const { return translateStorvella(english, code_); }

QString moduleLabel(PosModule module, const ShellText& text) { return text.t(moduleEnglishLabel(module)); }

ShellCounts shellCountsOf(const std::optional<ShellSnapshot>& state) {
  // Without a snapshot the counts are the defaults of ShellCounts, and callers need no separate
  // case for it.
  if (!state) return {};
  // The values are matched by position: credit customers, pending, failed, low stock. Exchanging
  // two of them would still compile and show the wrong numbers.
  return {state->creditCustomerCount, state->pendingSyncCount, state->failedSyncCount, state->lowStockCount};
}

QList<PosDestination> desktopDestinationsFor(BusinessTemplate businessTemplate, ShellRole role,
                                             const ShellCounts& counts, const ShellText& text) {
  const int credit = badgeOf(counts.creditCustomers);
  if (role == ShellRole::cashier) {
    // A cashier gets these four entries whatever the template, so a service business still shows
    // its cashier "Inventory" and "Customers" instead of "Services" and "Clients".
    return {labelled(PosModule::billing, text), labelled(PosModule::catalog, text),
            labelled(PosModule::customers, text), labelled(PosModule::credit, text, credit)};
  }
  // The wide layout says "Stock" where the module table says "Inventory". The template cases below
  // change the words and the icon but keep PosModule::catalog, so each variant leads to the same
  // module.
  PosDestination catalog{text.t(QStringLiteral("Stock")), QStringLiteral("inventory_2"), PosModule::catalog,
                         0};
  if (businessTemplate == BusinessTemplate::service) {
    catalog = {text.t(QStringLiteral("Services")), QStringLiteral("home_repair_service"), PosModule::catalog,
               0};
  } else if (businessTemplate == BusinessTemplate::manufacturing) {
    catalog = {text.t(QStringLiteral("Production")), QStringLiteral("precision_manufacturing"),
               PosModule::catalog, 0};
  }
  PosDestination customers = labelled(PosModule::customers, text);
  // Only the service template renames customers; manufacturing keeps the usual label.
  if (businessTemplate == BusinessTemplate::service) customers.label = text.t(QStringLiteral("Clients"));
  // Owner and manager get the same twelve entries. What sets them apart is the sub-items under
  // settings, which settingsSubItemsFor filters.
  return {labelled(PosModule::dashboard, text),
          labelled(PosModule::billing, text),
          catalog,
          customers,
          labelled(PosModule::credit, text, credit),
          labelled(PosModule::expenses, text),
          labelled(PosModule::reports, text),
          labelled(PosModule::marketing, text),
          labelled(PosModule::aiInsights, text),
          labelled(PosModule::settings, text),
          labelled(PosModule::about, text),
          labelled(PosModule::help, text)};
}

QList<PosDestination> mobileDestinationsFor(BusinessTemplate businessTemplate, ShellRole role,
                                            const ShellCounts& counts, const ShellText& text) {
  const int badge = badgeOf(counts.creditCustomers);
  // Uses the short "Credit" in place of the table's "Credit Ledger", for the cashier's list as
  // well as the full one.
  const PosDestination credit{text.t(QStringLiteral("Credit")), moduleIcon(PosModule::credit),
                              PosModule::credit, badge};
  if (role == ShellRole::cashier) {
    return {labelled(PosModule::billing, text), labelled(PosModule::catalog, text),
            labelled(PosModule::customers, text), credit};
  }
  // Here the general label stays "Inventory", unlike the "Stock" of the desktop list.
  PosDestination catalog = labelled(PosModule::catalog, text);
  if (businessTemplate == BusinessTemplate::service) {
    catalog = {text.t(QStringLiteral("Services")), QStringLiteral("home_repair_service"), PosModule::catalog,
               0};
  } else if (businessTemplate == BusinessTemplate::manufacturing) {
    catalog = {text.t(QStringLiteral("Production")), QStringLiteral("precision_manufacturing"),
               PosModule::catalog, 0};
  }
  // Five entries for owner and manager. Customers, expenses, reports and the others are reached
  // through the More page, so dropping the last entry would cut them off on this layout.
  return {{text.t(QStringLiteral("Home")), QStringLiteral("home"), PosModule::dashboard, 0},
          labelled(PosModule::billing, text),
          catalog,
          credit,
          labelled(PosModule::more, text)};
}

PosDestination selectedDestination(const QList<PosDestination>& destinations, PosModule module) {
  for (const PosDestination& destination : destinations) {
    if (destination.module == module) return destination;
  }
  // A module may be open without being in the list, such as languageSettings, which is a sub-item.
  // The fallback then carries the English label and no badge, whatever language the list was built
  // in.
  return labelled(module, ShellText::english());
}

const QSet<PosModule>& settingsModules() {
  // Covers the same ten modules as allSettingsSubItems, and includes wallet and staff for every
  // role. Membership groups modules and says nothing about permission, which isModuleOfferedTo
  // answers.
  static const QSet<PosModule> modules{PosModule::settings,
                                       PosModule::languageSettings,
                                       PosModule::invoicePaymentSettings,
                                       PosModule::reminderSettings,
                                       PosModule::notificationSettings,
                                       PosModule::dataBackupSettings,
                                       PosModule::refer,
                                       PosModule::wallet,
                                       PosModule::staff,
                                       PosModule::hardware};
  return modules;
}

const QSet<PosModule>& aboutModules() {
  static const QSet<PosModule> modules{PosModule::about, PosModule::terms, PosModule::privacy,
                                       PosModule::refund};
  return modules;
}

namespace {

const QList<SidebarSubItem>& allSettingsSubItems() {
  // The labels are stored in English and leave here untranslated. Some differ from the module
  // table: settings is "Business Settings" here but "Settings" there.
  static const QList<SidebarSubItem> items{
      {QStringLiteral("Business Settings"), QStringLiteral("storefront"), PosModule::settings},
      {QStringLiteral("Language"), QStringLiteral("translate"), PosModule::languageSettings},
      {QStringLiteral("Invoices & Payments"), QStringLiteral("receipt_long"),
       PosModule::invoicePaymentSettings},
      {QStringLiteral("Credit Reminders"), QStringLiteral("notifications_active"),
       PosModule::reminderSettings},
      {QStringLiteral("Notifications"), QStringLiteral("tune"), PosModule::notificationSettings},
      {QStringLiteral("Data & Backup"), QStringLiteral("cloud_sync"), PosModule::dataBackupSettings},
      {QStringLiteral("Refer & Earn"), QStringLiteral("share"), PosModule::refer},
      {QStringLiteral("Rewards & Payouts"), QStringLiteral("account_balance_wallet"), PosModule::wallet},
      {QStringLiteral("Staff"), QStringLiteral("badge"), PosModule::staff},
      {QStringLiteral("Hardware"), QStringLiteral("print"), PosModule::hardware},
  };
  return items;
}

}  // namespace

QList<SidebarSubItem> settingsSubItemsFor(ShellRole role) {
  if (role == ShellRole::owner) return allSettingsSubItems();
  QList<SidebarSubItem> items;
  for (const SidebarSubItem& item : allSettingsSubItems()) {
    // Managers and cashiers lose wallet and staff, leaving eight of the ten items in their
    // original order. offeredModules calls this function too, so the filter also affects which
    // modules a role may open.
    if (item.module != PosModule::wallet && item.module != PosModule::staff) items.append(item);
  }
  return items;
}

const QList<SidebarSubItem>& aboutSubItems() {
  static const QList<SidebarSubItem> items{
      {QStringLiteral("About Storvella"), QStringLiteral("info_outline"), PosModule::about},
      {QStringLiteral("Terms"), QStringLiteral("description"), PosModule::terms},
      {QStringLiteral("Privacy"), QStringLiteral("lock_outline"), PosModule::privacy},
      {QStringLiteral("Refund"), QStringLiteral("autorenew"), PosModule::refund},
  };
  return items;
}

qint64 notificationCount(const std::optional<ShellSnapshot>& state, const ShellCounts& counts,
                         qint64 unreadNotificationCount) {
  // Unread notifications replace the other counts and are not added to them: 3 unread with 5
  // pending gives 3. With none unread, 2 pending, 1 failed and 4 low-stock products give 7, but
  // without a snapshot the answer is 0 whatever the counts hold.
  if (unreadNotificationCount > 0) return unreadNotificationCount;
  if (!state) return 0;
  return counts.pendingSync + counts.failedSync + counts.lowStockProducts;
}

namespace {

// The modules of the More menu for the role (its owner-only rows included for the owner).
QList<PosModule> moreMenuModules(ShellRole role) {
  // Kept by hand in step with the rows in more_menu.cpp, plus profile, which that page's header
  // opens. A row added there for a module that no other list offers must be added here too, or the
  // role is refused the module it leads to.
  QList<PosModule> modules{PosModule::profile,   PosModule::billing,   PosModule::catalog,
                           PosModule::customers, PosModule::credit,    PosModule::expenses,
                           PosModule::reports,   PosModule::marketing, PosModule::aiInsights,
                           PosModule::refer,     PosModule::help,      PosModule::settings,
                           PosModule::hardware,  PosModule::about,     PosModule::terms,
                           PosModule::privacy,   PosModule::refund};
  if (role == ShellRole::owner) modules << PosModule::wallet << PosModule::staff;
  return modules;
}

QSet<PosModule> offeredModules(ShellRole role) {
  const ShellText& text = ShellText::english();
  // These three are granted to every role, even where its navigation has no entry for them. A
  // cashier, whose lists hold billing, catalog, customers and credit, thus ends up with seven
  // modules.
  QSet<PosModule> offered{PosModule::dashboard, PosModule::profile, PosModule::help};
  // The template, counts and language affect only labels, icons and badges, never which modules
  // are listed, so any fixed choice gives the right set. A template that added or removed a module
  // would break that assumption.
  QList<PosDestination> all = desktopDestinationsFor(BusinessTemplate::generalRetail, role, {}, text);
  // Both layouts are merged, so permission does not depend on the window's width.
  all += mobileDestinationsFor(BusinessTemplate::generalRetail, role, {}, text);
  for (const PosDestination& destination : all) {
    offered.insert(destination.module);
    // A parent entry brings its children along. The cashier has no settings, about or more entry,
    // so none of these branches adds anything for that role.
    if (destination.module == PosModule::settings) {
      for (const SidebarSubItem& item : settingsSubItemsFor(role)) offered.insert(item.module);
    } else if (destination.module == PosModule::about) {
      for (const SidebarSubItem& item : aboutSubItems()) offered.insert(item.module);
    } else if (destination.module == PosModule::more) {
      for (PosModule module : moreMenuModules(role)) offered.insert(module);
    }
  }
  return offered;
}

}  // namespace

bool isModuleOfferedTo(ShellRole role, PosModule module) {
  // Computed once, on the first call, and then indexed by the role's enum value. The entries must
  // stand in the order of ShellRole, and a new role needs an entry of its own, since operator[]
  // does not check the index.
  static const std::array<QSet<PosModule>, 3> offered{offeredModules(ShellRole::owner),
                                                      offeredModules(ShellRole::manager),
                                                      offeredModules(ShellRole::cashier)};
  return offered[static_cast<std::size_t>(role)].contains(module);
}

QString roleDisplayName(ShellRole role) {
  switch (role) {
    case ShellRole::owner: return QStringLiteral("Owner");
    case ShellRole::manager: return QStringLiteral("Manager");
    // Leaves the switch so that the final return serves both the cashier and a value outside the
    // enum. The names are English and are not translated here.
    case ShellRole::cashier: break;
  }
  return QStringLiteral("Cashier");
}
