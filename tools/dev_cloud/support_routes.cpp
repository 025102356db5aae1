/*
 * Puts a canned empty-object reply on each of two POST paths.
 */
#include "support_routes.h"

namespace devcloud {

void scriptSupportRoutes(DevCloudServer& server) {
  server.script("POST", kSupportEmailPath, dataReply("{}"));
  server.script("POST", kSupportBugPath, dataReply("{}"));
}

}  // namespace devcloud
