#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "app/toolkit/file_dialogs.h"
#include "app/workspace_context.h"
#include "core/network/network_status_service.h"
#include "core/offline/stock_list_item.h"
#include "core/security/in_memory_secure_storage.h"
#include "core/values/clock.h"

class CrashLogService;
class RootServices;

// The one sample business every screen of the screens tool is drawn over: a
// small grocery with a few weeks of sales, credit of different ages (one paid
// in part), payments, expenses and a stock history, kept in a temporary data
// directory for the whole run so the screens read the real data core. Its
// products carry the barcodes 89010001 onwards. The network stays offline, no
// update is looked for, and the clock stands still on Wednesday 16 April 2025,
// 15:30. Made on first use; gone with the application.
class SampleShop {
 public:
  static SampleShop& instance();
  ~SampleShop();

  // For a workspace: the owner's view, no cloud, callbacks that do nothing.
  WorkspaceContext context(const QString& languageCode);
  RootServices& services() { return *services_; }
  NetworkStatusService& network() { return network_; }
  FileDialogs& fileDialogs() { return fileDialogs_; }
  const OnboardingProfile& profile() const { return profile_; }
  const Clock& clock() const { return clock_; }
  const CrashLogService& crashLog() const;
  // The first product of the stock list, which has a purchase and a damage in
  // its history.
  StockListItem firstStockItem();
  // Stores a signed-in cloud session with `role` ("owner", "cashier"), as the
  // shell reads it.
  void signIn(const QString& role);

 private:
  SampleShop();
  void storeSales();
  void addStock();
  void addCustomers();
  void at(int month, int day);

  QTemporaryDir dir_;
  FixedClock clock_;
  InMemorySecureStorage secureStorage_;
  NetworkStatusService network_;
  std::unique_ptr<RootServices> services_;
  DesktopFileDialogs fileDialogs_;
  OnboardingProfile profile_;
};
