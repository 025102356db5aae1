#pragma once

#include <string>

#include "dev_cloud_server.h"

namespace devcloud {

// The stateful demo cloud behind `make run`: the demo business with an owner who signs
// in with these credentials (or the OTP on the owner's mobile), owner registration and
// device recovery. Every registered owner gets a business of its own, empty at first:
// each account sees only its own records, staff, devices, notifications, referrals and
// wallet. Sessions are random cookies held in memory.
struct DemoAccountOptions {
  std::string email = "owner@storvella.local";
  std::string password = "storvella-demo";
  std::string mobile = "9876543210";
  std::string otp = "123456";
  std::string businessName = "Storvella Demo Store";
  std::string ownerName = "Demo Owner";
};

void installDemoAccount(DevCloudServer& server, const DemoAccountOptions& options);

}  // namespace devcloud
