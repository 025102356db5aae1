#pragma once

#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <memory>

#include "app/root/root_services.h"
#include "app/toolkit/file_dialogs.h"
#include "app/workspace_context.h"
#include "core/network/network_status_service.h"
#include "core/security/in_memory_secure_storage.h"

// What a workspace needs to be drawn by the screens tool: the root's services over a
// fresh data directory of its own holding a small sample shop (a few products with
// barcodes 89010001..., two customers), no cloud, no host and a network that stays
// offline. The workspace is placed inside; the services go when the host goes.
class SampleWorkspaceHost : public QWidget {
  Q_OBJECT

 public:
  SampleWorkspaceHost();
  ~SampleWorkspaceHost() override;

  WorkspaceContext context();
  // Puts `workspace` in as the host's only content.
  void setWorkspace(QWidget* workspace);

 private:
  QTemporaryDir dir_;
  // The data directory setting before this host replaced it; put back when it goes.
  QByteArray previousDataDir_;
  bool hadDataDir_ = false;
  InMemorySecureStorage secureStorage_;
  std::unique_ptr<RootServices> services_;
  std::unique_ptr<NetworkStatusService> network_;
  DesktopFileDialogs fileDialogs_;
  OnboardingProfile profile_;
};
