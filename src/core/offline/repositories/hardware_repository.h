#pragma once

#include "core/offline/offline_store.h"

// Hardware setup, the print queue, invoice previews and scan look-up. Its rules and operations arrive with
// their own changes; for now it only keeps what the facade hands it.
class HardwareRepository {
 public:
  explicit HardwareRepository(OfflineStore& store) : store_(store) {}

 private:
  OfflineStore& store_;
};
