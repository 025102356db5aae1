#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

#include "core/offline/local_profiles.h"
#include "core/values/json.h"
#include "features/support/help_support_state.h"

class CloudSyncGateway;
class CrashLogService;
class PosSessionManager;

// Posts one help request when the stored session can be used: it must be marked
// connected and secure storage must hold its cookie (the stored state never carries
// it). Without a usable session, or without a cloud client, nothing is sent
// (`offline`). Every failure of the request is `failed`, never an exception, so the
// page always ends in its clipboard fallback; a failure that is no cloud or network
// error is also recorded in the crash log.
QCoro::Task<SupportOutcome> sendSupportRequest(CloudSyncGateway* client, PosSessionManager& sessions,
                                               const CrashLogService& crashLog,
                                               std::optional<LocalCloudSession> stored, QString path,
                                               Json body);
