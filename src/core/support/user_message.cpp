/*
 * Chooses the sentence shown for a caught error by rethrowing it and matching its type. Errors
 * that carry their own message come first, then machine failures with a plain sentence, then the
 * error's description, and last a general sentence. Both userMessageOf overloads follow this
 * order; the one with a crash log also records what ownMessageOf does not explain.
 */
#include "core/support/user_message.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <optional>

#include "core/cloud/cloud_auth_records.h"
#include "core/cloud/cloud_transport.h"
#include "core/diagnostics/crash_log_service.h"
#include "core/security/secure_storage.h"
#include "core/storage/whole_file_writer.h"
#include "core/values/state_error.h"

namespace {

// The message when the error explains itself; nothing when it is unexpected.
std::optional<QString> ownMessageOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const StateError& e) {
    return e.message();
  } catch (const CloudTransportError& e) {
    return e.message();
  } catch (const CloudDeviceRecoveryRequired& e) {
    return e.toString();
  } catch (const SecureStorageLockedError&) {
    return SecureStorageLockedError::userMessage();
  } catch (...) {
    return std::nullopt;
  }
}

// The change opens the second sentence, so callers pass a capitalised singular phrase: "The sale"
// gives "The sale was not saved".
QString diskFullMessage(const QString& change) {
  return QStringLiteral("The disk is full. ") + change +
         QStringLiteral(" was not saved; free some space and try again.");
}

// The plain sentence for a failure of the machine that a person can act on, if it is one.
std::optional<QString> systemMessageOf(const std::exception_ptr& error, const QString& change) {
  try {
    std::rethrow_exception(error);
  } catch (const SQLite::Exception& e) {
    // SQLite's extended codes keep the primary code in the low byte. SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 0xff is 5, SQLITE_BUSY, so the mask lets the variants share one case.
    switch (e.getErrorCode() & 0xff) {
      case SQLITE_FULL: return diskFullMessage(change);
      case SQLITE_BUSY:
      case SQLITE_LOCKED: return QStringLiteral("The business file is locked by another program.");
      case SQLITE_CORRUPT:
      case SQLITE_NOTADB: return QStringLiteral("The business file is damaged; restore a backup.");
      default: return std::nullopt;
    }
  } catch (const FileWriteError& e) {
    if (e.diskFull()) return diskFullMessage(change);
    // Other write failures fall through to their own description, which names the path and the
    // reason.
    return std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
}

// Text for the log, kept untrimmed and never replaced by the friendlier sentence shown on screen.
QString rawTextOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

// What is shown for an error that is not ours to explain: its plain sentence, else its
// own description, else the sentence for the unknown.
QString shownTextOf(const std::exception_ptr& error, const QString& change) {
  if (std::optional<QString> system = systemMessageOf(error, change)) return *system;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    const QString description = QString::fromUtf8(e.what()).trimmed();
    // An exception whose text is empty or only spaces would leave the screen with a blank message.
    return description.isEmpty() ? unexpectedErrorMessage() : description;
  } catch (...) {
    return unexpectedErrorMessage();
  }
}

}  // namespace

QString unexpectedErrorMessage() { return QStringLiteral("Something went wrong. Please try again."); }

QString userMessageOf(const std::exception_ptr& error, const QString& change) {
  // Rethrowing a null exception_ptr is undefined behaviour, so null has to be caught before the
  // helpers run.
  if (!error) return unexpectedErrorMessage();
  if (std::optional<QString> own = ownMessageOf(error)) return *own;
  return shownTextOf(error, change);
}

QString userMessageOf(const std::exception_ptr& error, const CrashLogService& crashLog, const QString& source,
                      const QString& change) {
  if (!error) return unexpectedErrorMessage();
  // Returning here keeps refused rules and cloud failures out of the log. A full disk or a locked
  // database has a plain sentence too, but is still recorded.
  if (std::optional<QString> own = ownMessageOf(error)) return *own;
  try {
    crashLog.record(rawTextOf(error), source, QString());
  } catch (...) {
  }
  return shownTextOf(error, change);
}
