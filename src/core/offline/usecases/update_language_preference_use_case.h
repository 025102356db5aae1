#pragma once

#include <QString>

#include "core/offline/usecases/settings_mutation.h"
#include "core/values/clock.h"

// Changes only the preferred language and queues "update_language_preference", also
// when the code is unchanged.
class UpdateLanguagePreferenceUseCase {
 public:
  explicit UpdateLanguagePreferenceUseCase(const Clock& clock = SystemClock::instance()) : clock_(clock) {}

  SettingsMutation execute(const QString& languageCode, const OfflineDatabaseState& current) const;

 private:
  const Clock& clock_;
};
