#pragma once

#include <QString>

#include <exception>
#include <optional>

#include "core/offline/offline_database_state.h"
#include "core/values/state_error.h"

// What a cloud step leaves behind: the state to save (absent when nothing changed), its
// result after success and its error after a failure. The caller saves the state first
// and raises the error afterwards, so a failure is never lost.
template <class Result>
struct SyncStateMutation {
  std::optional<OfflineDatabaseState> state;
  std::optional<Result> result;
  std::exception_ptr error;

  const Result& requireResult() const {
    if (!result) throw StateError(QStringLiteral("Expected sync result."));
    return *result;
  }
  // Rethrows the stored error, if any.
  void raiseError() const {
    if (error) std::rethrow_exception(error);
  }
};

// The text a failed cloud step stores as the session's last error: a state error's text
// form ("Bad state: " and the message), else the error's own message.
QString syncErrorText(const std::exception_ptr& error);

// True for a failure the cloud reports when stock ran out for a pushed change.
bool isStockConflictSyncMessage(const std::optional<QString>& message);

// A cloud base address as it is stored: trimmed, without trailing slashes.
QString normalizeCloudBaseUrl(const QString& baseUrl);
