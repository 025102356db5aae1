/*
 * Helpers shared by the cloud steps for error texts and address cleanup.
 */
#include "core/offline/usecases/sync_state_mutation.h"

#include <QRegularExpression>

#include "core/cloud/cloud_transport.h"

// Rethrows to find the type, so `error` must not be null. The specific types are caught before the
// general one.
QString syncErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const StateError& e) {
    return e.toString();
  } catch (const CloudTransportError& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown error.");
  }
}

bool isStockConflictSyncMessage(const std::optional<QString>& message) {
  return message && message->startsWith(QLatin1String("CONFLICT_STOCK_INSUFFICIENT"));
}

QString normalizeCloudBaseUrl(const QString& baseUrl) {
  // Trimming runs first, so slashes followed by spaces are removed too.
  static const QRegularExpression trailingSlashes(QStringLiteral("/+$"));
  return baseUrl.trimmed().remove(trailingSlashes);
}
