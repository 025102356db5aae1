#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "app/shell_role.h"
#include "core/business/business_template.h"

struct ShellSnapshot;

// The modules of the shell, in the navigation's order.
enum class PosModule {
  dashboard,
  billing,
  catalog,
  customers,
  credit,
  expenses,
  reports,
  marketing,
  aiInsights,
  profile,
  staff,
  hardware,
  settings,
  languageSettings,
  invoicePaymentSettings,
  reminderSettings,
  notificationSettings,
  dataBackupSettings,
  refer,
  wallet,
  help,
  about,
  terms,
  privacy,
  refund,
  more,
};

inline constexpr int kPosModuleCount = static_cast<int>(PosModule::more) + 1;

// The module's key as screens name it ("catalog", "aiInsights", ...).
QString moduleKey(PosModule module);
std::optional<PosModule> moduleFromKey(const QString& key);
// The English label and the Material icon of a module shown without an entry of its own.
QString moduleEnglishLabel(PosModule module);
QString moduleIcon(PosModule module);

// The shell's language and its lookup.
class ShellText {
 public:
  // The code is normalised ("hi", "mr", "gu", else "en").
  static ShellText forCode(const QString& languageCode);
  static const ShellText& english();

  const QString& languageCode() const { return code_; }
  QString t(const QString& english) const;

 private:
  explicit ShellText(QString code) : code_(std::move(code)) {}
  QString code_;
};

QString moduleLabel(PosModule module, const ShellText& text);

// One navigation entry.
struct PosDestination {
  QString label;
  QString icon;
  PosModule module = PosModule::dashboard;
  int badgeCount = 0;  // 0: no badge

  friend bool operator==(const PosDestination&, const PosDestination&) = default;
};

// One child of a sidebar group: a fixed English label, never translated.
struct SidebarSubItem {
  QString label;
  QString icon;
  PosModule module = PosModule::settings;
};

// What the chrome reads of the loaded state besides the session's role.
struct ShellCounts {
  // Customers whose outstanding balance is above 0.
  qint64 creditCustomers = 0;
  qint64 pendingSync = 0;
  qint64 failedSync = 0;
  // Products whose stock is at or below their minimum.
  qint64 lowStockProducts = 0;
};
// The counts of a loaded snapshot; all 0 without one.
ShellCounts shellCountsOf(const std::optional<ShellSnapshot>& state);

QList<PosDestination> desktopDestinationsFor(BusinessTemplate businessTemplate, ShellRole role,
                                             const ShellCounts& counts, const ShellText& text);
QList<PosDestination> mobileDestinationsFor(BusinessTemplate businessTemplate, ShellRole role,
                                            const ShellCounts& counts, const ShellText& text);
// The list's entry for `module`, or one made up with the English label when the list has none.
PosDestination selectedDestination(const QList<PosDestination>& destinations, PosModule module);

const QSet<PosModule>& settingsModules();
const QSet<PosModule>& aboutModules();
QList<SidebarSubItem> settingsSubItemsFor(ShellRole role);
const QList<SidebarSubItem>& aboutSubItems();

// The number on the bell: the unread count when above 0, else the queue's pending and
// failed rows plus the products at or below their minimum.
qint64 notificationCount(const std::optional<ShellSnapshot>& state, const ShellCounts& counts,
                         qint64 unreadNotificationCount);

// Every module the role's navigation leads to, by any of its menus: the sidebar with
// its groups, the bottom bar with the More menu, the account menu, and the home the
// shell opens with. The module host builds nothing else for the role.
bool isModuleOfferedTo(ShellRole role, PosModule module);

// "Owner", "Manager" or "Cashier".
QString roleDisplayName(ShellRole role);
