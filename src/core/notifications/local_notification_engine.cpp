/*
 * Evaluates notification rules against a shell snapshot, an update check or a list of cloud items
 * and writes the results as inbox rows. A rule fills a draft with a deduplication key and hands it
 * to the repository; upsertAndMaybeNotify also decides whether the stored row goes on a list of
 * toasts. That list is local to one run and is shown after the database work, so a slow toast does
 * not hold a transaction open. Where runRule is used, a failure is kept during the batch and
 * rethrown after the toasts.
 */
#include "core/notifications/local_notification_engine.h"

#include <cmath>
#include <exception>

namespace {

// Fills the fields that come from the session. The creation time stays unset, so the repository
// dates a new row with its own clock unless the rule sets one.
PosNotificationDraft draftFor(const ShellSnapshot& state) {
  PosNotificationDraft draft;
  draft.tenantId = LocalNotificationEngine::tenantId(state.cloudSession);
  draft.userRole = LocalNotificationEngine::role(state.cloudSession);
  return draft;
}

// Runs `rule`, keeping its failure instead of letting it stop the other rules.
template <class F>
void runRule(std::exception_ptr& firstFailure, F&& rule) {
  // Nothing may escape from here: the calls sit inside a batch, and catching lets its block return
  // normally so that the rows already written can commit.
  try {
    rule();
  } catch (...) {
    // A later failure is dropped. If both the low-stock and the sync rule throw, the caller sees
    // the low-stock one.
    if (!firstFailure) firstFailure = std::current_exception();
  }
}

}  // namespace

// An id of only spaces counts as no tenant, so the row is stored without one.
std::optional<QString> LocalNotificationEngine::tenantId(const LocalCloudSession& session) {
  const QString tenant = session.tenantId.trimmed();
  if (tenant.isEmpty()) return std::nullopt;
  return tenant;
}

QString LocalNotificationEngine::role(const LocalCloudSession& session) {
  const QString role = session.role.trimmed().toLower();
  return role.isEmpty() ? QStringLiteral("unauthenticated") : role;
}

// The match is exact and case-sensitive. A type unknown here still gives a row, filed as system.
PosNotificationType LocalNotificationEngine::cloudType(const QString& type) {
  if (type == QLatin1String("low_stock")) return PosNotificationType::lowStock;
  if (type == QLatin1String("sync_failed")) return PosNotificationType::syncFailed;
  if (type == QLatin1String("backup_failed")) return PosNotificationType::backupFailed;
  if (type == QLatin1String("announcement")) return PosNotificationType::announcement;
  if (type == QLatin1String("update_available")) return PosNotificationType::updateAvailable;
  return PosNotificationType::system;
}

// An unknown word, or "Critical" with a capital, falls back to info, which means the item reaches
// the inbox without a toast.
PosNotificationSeverity LocalNotificationEngine::cloudSeverity(const QString& severity) {
  if (severity == QLatin1String("critical")) return PosNotificationSeverity::critical;
  if (severity == QLatin1String("warning")) return PosNotificationSeverity::warning;
  return PosNotificationSeverity::info;
}

// Reduces a free-form link to one of a few screen names. No link or a blank one gives no target,
// while a link that matches no word leads to the dashboard.
std::optional<QString> LocalNotificationEngine::actionTarget(const std::optional<QString>& link) {
  if (!link) return std::nullopt;
  const QString text = link->trimmed();
  if (text.isEmpty()) return std::nullopt;
  // The first test that holds wins.
  static const std::pair<const char*, const char*> tests[] = {
      {"stock", "stock"},     {"inventory", "stock"}, {"sync", "sync"},         {"device", "sync"},
      {"billing", "billing"}, {"invoice", "billing"}, {"settings", "settings"},
  };
  // The table's order decides, not the position in the link: "/settings/billing" gives billing,
  // because that word is tested before settings. Case counts, so "/Stock" matches nothing and
  // gives dashboard.
  for (const auto& [word, target] : tests) {
    if (text.contains(QLatin1String(word))) return QString::fromLatin1(target);
  }
  return QStringLiteral("dashboard");
}

void LocalNotificationEngine::upsertAndMaybeNotify(const PosNotificationDraft& draft, Toasts& toasts) {
  // This must be asked before the upsert, which creates the row or clears its resolved mark;
  // afterwards every key would look known. The key is trimmed because the repository stores it
  // trimmed and compares it exactly.
  const bool isNew = !repository_.hasOpenDedupeKey(draft.dedupeKey.trimmed());
  const PosNotificationItem item = repository_.upsertNotification(draft);
  // A first sync failure is new and critical, so it is queued. The next run finds the open row and
  // stays quiet, until the condition has been marked resolved and fails again.
  if (isNew && item.severity != PosNotificationSeverity::info) toasts.append(item);
}

void LocalNotificationEngine::refreshLowStock(const ShellSnapshot& state) {
  // A product back above its minimum ends its row's condition; should it run low again,
  // the row comes back unread.
  repository_.markRestockedLowStockResolved();
  // Counts the products that pass the test below, not those looked at, so skipped ones don't use
  // up the limit.
  qsizetype taken = 0;
  for (const StockListItem& product : state.lowStockItems) {
    if (taken == lowStockLimit) break;
    // Stock equal to the minimum is low: 5 of 5 gets a row, and that row is resolved only above 5.
    // The negated form also skips a product when the comparison fails because of a NaN.
    if (!(product.currentStock <= product.minimumStock)) continue;
    ++taken;
    PosNotificationDraft draft = draftFor(state);
    draft.type = PosNotificationType::lowStock;
    draft.severity = PosNotificationSeverity::warning;
    draft.title = QStringLiteral("Low stock: ") + product.name;
    draft.message = product.name + QStringLiteral(" stock is ") + quantityText(product.currentStock) +
                    QLatin1Char(' ') + product.unit + QStringLiteral(". Minimum stock is ") +
                    quantityText(product.minimumStock) + QLatin1Char('.');
    draft.actionTarget = QStringLiteral("stock");
    draft.source = QStringLiteral("local_inventory");
    // The repository's restock query cuts the product id out of this key, so the prefix must stay
    // the same in both places.
    draft.dedupeKey = QStringLiteral("low_stock:") + product.id;
    draft.metadata = Json{{"productLocalId", product.id.toStdString()},
                          {"currentStock", product.currentStock},
                          {"minimumStock", product.minimumStock},
                          {"unit", product.unit.toStdString()}};
    // Low stock never raises a toast.
    repository_.upsertNotification(draft);
  }
}

// Keeps one row for the whole sync condition, whatever the count or the error text, so a failure
// that grows from 1 to 3 updates updates that row without another toast.
void LocalNotificationEngine::refreshSyncFailure(const ShellSnapshot& state, Toasts& toasts) {
  static const QString key = QStringLiteral("sync_failed");
  const qint64 failed = state.failedSyncCount;
  const QString error = state.cloudSession.lastErrorMessage.value_or(QString()).trimmed();
  // Both signs must be gone. An error without failed updates, or the reverse, keeps the condition
  // open.
  if (failed == 0 && error.isEmpty()) {
    // Sync is healthy again: a later failure is a new one.
    repository_.markConditionResolved(key);
    return;
  }
  PosNotificationDraft draft = draftFor(state);
  draft.type = PosNotificationType::syncFailed;
  draft.severity = PosNotificationSeverity::critical;
  draft.title = QStringLiteral("Sync needs attention");
  // The failed count takes precedence: 1 gives "1 local update", 3 gives "3 local updates", and
  // the error text then appears only in the metadata. With a count of 0 the error itself is shown.
  draft.message = failed == 0
                      ? QStringLiteral("Cloud sync needs attention: ") + error
                      : QString::number(failed) + QStringLiteral(" local update") +
                            (failed == 1 ? QString() : QStringLiteral("s")) +
                            QStringLiteral(" could not sync. Review Sync status before closing the counter.");
  draft.actionTarget = QStringLiteral("sync");
  draft.source = QStringLiteral("local_sync");
  draft.dedupeKey = key;
  draft.metadata =
      Json{{"failedCount", failed}, {"cloudError", error.isEmpty() ? Json(nullptr) : json::fromText(error)}};
  upsertAndMaybeNotify(draft, toasts);
}

// Takes the list by value so that it lives in the coroutine's frame; the loop holds references
// into it across each wait. Toasts go out one after another.
QCoro::Task<void> LocalNotificationEngine::showToasts(Toasts toasts) {
  for (const PosNotificationItem& item : toasts) {
    QCoro::Task<void> showing = toasts_.show(item);
    co_await showing;
  }
}

QCoro::Task<void> LocalNotificationEngine::refreshFromState(ShellSnapshot state) {
  std::exception_ptr firstFailure;
  Toasts toasts;
  // Both rules write in one batch. If the low-stock rule throws at its third product, the first
  // two rows stay and the sync rule still runs.
  repository_.batch([&] {
    runRule(firstFailure, [&] { refreshLowStock(state); });
    runRule(firstFailure, [&] { refreshSyncFailure(state, toasts); });
  });
  // Reached only when the batch itself has returned, so no toast announces rows whose transaction
  // failed.
  QCoro::Task<void> showing = showToasts(std::move(toasts));
  co_await showing;
  if (firstFailure) std::rethrow_exception(firstFailure);
}

QCoro::Task<void> LocalNotificationEngine::refreshFromUpdateCheck(ShellSnapshot state,
                                                                  UpdateCheckResult result) {
  // Without an update nothing is written, and rows about earlier versions are left as they are.
  if (!result.isUpdateAvailable()) co_return;
  PosNotificationDraft draft = draftFor(state);
  draft.type = PosNotificationType::updateAvailable;
  // Info severity keeps this in the inbox: upsertAndMaybeNotify queues no toast for it.
  draft.severity = PosNotificationSeverity::info;
  draft.title = QStringLiteral("Storvella ") + result.latestVersion + QStringLiteral(" is ready");
  draft.message =
      QStringLiteral("Update when billing is not in progress. The installer is verified before it opens.");
  draft.actionTarget = QStringLiteral("update");
  draft.source = QStringLiteral("local_update_check");
  // The version is part of the key, so checking again updates the same row, while a newer version
  // gets its own unread one.
  draft.dedupeKey = QStringLiteral("update_available:") + result.latestVersion;
  draft.metadata = Json{{"currentVersion", result.currentVersion.toStdString()},
                        {"latestVersion", result.latestVersion.toStdString()},
                        {"downloadUrl", result.downloadUrl.toStdString()},
                        {"sha256", result.sha256.toStdString()}};
  Toasts toasts;
  upsertAndMaybeNotify(draft, toasts);
  QCoro::Task<void> showing = showToasts(std::move(toasts));
  co_await showing;
}

QCoro::Task<void> LocalNotificationEngine::refreshFromCloudNotifications(QList<CloudNotificationItem> items,
                                                                         ShellSnapshot state) {
  std::exception_ptr failure;
  Toasts toasts;
  repository_.batch([&] {
    // One runRule spans the whole loop, so a failing item ends it, but the rows and toasts of the
    // items before it are kept.
    runRule(failure, [&] {
      for (const CloudNotificationItem& item : items) {
        if (item.dismissedAt) continue;
        PosNotificationDraft draft = draftFor(state);
        draft.type = cloudType(item.type);
        draft.severity = cloudSeverity(item.severity);
        draft.title = item.title;
        draft.message = item.message;
        draft.actionTarget = actionTarget(item.actionHref);
        draft.source = QStringLiteral("cloud");
        const QString key = item.dedupeKey.value_or(QString()).trimmed();
        // An item without a key of its own is identified by its cloud id, so fetching it again
        // still finds its row.
        draft.dedupeKey = key.isEmpty() ? QStringLiteral("cloud:") + item.id : key;
        // Anything but an object is replaced, since the named entries set below need one.
        draft.metadata = item.metadata.is_object() ? item.metadata : Json::object();
        // The repository recognises a cloud row by this entry; without it no receipt could be
        // marked as waiting.
        draft.metadata[LocalNotificationRepository::cloudNotificationIdKey] = item.id.toStdString();
        // Keeps the full link, which actionTarget has reduced to a screen name.
        if (item.actionHref) draft.metadata["actionHref"] = item.actionHref->toStdString();
        draft.createdAt = item.createdAt;
        upsertAndMaybeNotify(draft, toasts);
      }
    });
  });
  QCoro::Task<void> showing = showToasts(std::move(toasts));
  co_await showing;
  if (failure) std::rethrow_exception(failure);
}
