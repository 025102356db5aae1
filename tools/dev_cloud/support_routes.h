#pragma once

#include "dev_cloud_server.h"

namespace devcloud {

// The help page's requests, scripted: "POST /api/support/email" and
// "POST /api/support/report-bug" both answer 200 with an empty data object, so a test
// reads the bodies back from the server's recorded requests. A test that wants a
// failure scripts the path again afterwards.
void scriptSupportRoutes(DevCloudServer& server);

inline constexpr const char* kSupportEmailPath = "/api/support/email";
inline constexpr const char* kSupportBugPath = "/api/support/report-bug";

}  // namespace devcloud
