// Two counters of one business, each with its own data directory and secure storage,
// signed in to the local cloud's demo account: what one counter pushes, the other pulls.
#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include <memory>
#include <optional>

#include "core/cloud/cloud_transport.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "core/security/device_identity_service.h"
#include "demo_account.h"
#include "dev_cloud_server.h"
#include "support/business_fixture.h"
#include "support/run_task.h"
#include "support/state_error_of.h"

namespace {

// The real client, keeping the last pull reply: what the cloud served, apart from what
// the merge made of it.
class PullRecordingClient final : public HttpCloudSyncClient {
 public:
  using HttpCloudSyncClient::HttpCloudSyncClient;

  std::optional<CloudPullResult> lastPull;

  QCoro::Task<CloudPullResult> pullLatest(LocalDeviceProfile device, int limit, LocalCloudSession session,
                                          std::optional<DateTime> since) override {
    QCoro::Task<CloudPullResult> pull = HttpCloudSyncClient::pullLatest(device, limit, session, since);
    CloudPullResult result = co_await pull;
    lastPull = result;
    co_return result;
  }
};

// A shop owner who creates an account on the cloud, as "Create Account" does.
struct NewOwner {
  QString businessName;
  QString ownerName;
  QString phone;
  QString email;
  QString password;
};

// One counter as a new user sets it up: a fresh data directory, its device id from its
// own secure storage, the real cloud client, signed in with the demo owner's password
// (or registering a new owner, or signing in as one who registered before).
struct Counter {
  enum class Owner { demo, registers, registered };

  explicit Counter(const std::string& cloudUrl, Owner owner = Owner::demo,
                   const std::optional<NewOwner>& newOwner = std::nullopt) {
    // The legacy store finds its file from the data directory variable when first used,
    // and the next counter's directory replaces the variable: settle the path now.
    world.store.path();
    const QString deviceId = runTask(identity.stableDeviceId());
    const devcloud::DemoAccountOptions demo;
    OnboardingProfile profile;
    profile.categoryLabel = QStringLiteral("Kirana / Grocery");
    profile.businessTemplate = BusinessTemplate::generalRetail;
    profile.businessName = newOwner ? newOwner->businessName : QString::fromStdString(demo.businessName);
    profile.ownerName = newOwner ? newOwner->ownerName : QString::fromStdString(demo.ownerName);
    runTask(repository.ensureInitialized(profile, deviceId));
    const QString baseUrl = QString::fromStdString(cloudUrl);
    if (owner == Owner::registers) {
      const CloudLoginResult login = runTask(client.registerOwnerAccount(
          baseUrl, newOwner->businessName, newOwner->ownerName, newOwner->phone, QStringLiteral("Nashik"),
          QStringLiteral("Maharashtra"), newOwner->email, newOwner->password));
      runTask(repository.connectCloudSyncWithVerifiedLogin(baseUrl, login));
    } else if (owner == Owner::registered) {
      runTask(repository.connectCloudSync(baseUrl, newOwner->email, newOwner->password));
    } else {
      runTask(repository.connectCloudSync(baseUrl, QString::fromStdString(demo.email),
                                          QString::fromStdString(demo.password)));
    }
  }

  // Local ids come from the clock: every change happens a second after the last one.
  void tick() { world.clock.advanceMicroseconds(1'000'000); }

  QString addProduct(const QString& name, double salePrice, double openingStock) {
    tick();
    AddProductInput input;
    input.name = name;
    input.category = QStringLiteral("Grocery");
    input.unit = QStringLiteral("kg");
    input.salePrice = salePrice;
    input.purchasePrice = salePrice - 10;
    input.openingStock = openingStock;
    input.minimumStock = 2;
    repository.addProduct(input);
    return productNamed(name).localId;
  }
  void editProduct(const QString& localId, const QString& name, double salePrice) {
    tick();
    UpdateProductInput input;
    input.productLocalId = localId;
    input.name = name;
    input.category = QStringLiteral("Grocery");
    input.unit = QStringLiteral("kg");
    input.salePrice = salePrice;
    input.purchasePrice = salePrice - 10;
    input.minimumStock = 3;
    repository.updateProduct(input);
  }
  void addCustomer(const QString& name, const QString& phone, double openingBalance) {
    tick();
    CreateCustomerInput input;
    input.name = name;
    input.phone = phone;
    input.openingBalance = openingBalance;
    repository.createCustomer(input);
  }

  CloudSyncPushResult push() { return runTask(repository.runOnlineSync()); }
  CloudPullMergeResult pull() { return runTask(repository.pullCloudChanges()); }

  DriftProduct productNamed(const QString& name) {
    return world.database.posProducts().selectSingle("name = ?", {name});
  }
  DriftProduct product(const QString& localId) {
    return world.database.posProducts().selectSingle("local_id = ?", {localId});
  }
  DriftCustomer customerWithPhone(const QString& phone) {
    return world.database.posCustomers().selectSingle("phone = ?", {phone});
  }
  // The names of the products and customers in the counter's database, sorted and
  // joined, so that a failure reads plainly.
  std::string productNames() {
    QStringList names;
    for (const DriftProduct& product : world.database.posProducts().select()) names.append(product.name);
    names.sort();
    return names.join(QStringLiteral(", ")).toStdString();
  }
  std::string customerNames() {
    QStringList names;
    for (const DriftCustomer& customer : world.database.posCustomers().select()) names.append(customer.name);
    names.sort();
    return names.join(QStringLiteral(", ")).toStdString();
  }
  std::optional<CloudPullProduct> pulledProduct(const QString& name) const {
    for (const CloudPullProduct& p : client.lastPull.value_or(CloudPullResult{}).products) {
      if (p.name == name) return p;
    }
    return std::nullopt;
  }
  QString queueStatus(const QString& entityId) {
    return world.database.posSyncQueue()
        .selectSingle("local_id = ?", {QStringLiteral("sync-") + entityId})
        .status;
  }

  std::unique_ptr<QNetworkAccessManager> http = cloud::makeNetworkAccessManager();
  FixedClock cloudClock{DateTime::local(2025, 4, 1, 12, 0, 0)};
  // The identity is built after the world whose secure storage it reads; the client only
  // keeps its address until the first sync call.
  PullRecordingClient client{*http, &identity, cloudClock};
  OfflineWorld world{&client};
  DeviceIdentityService identity{world.sessionStore};
  OfflineRepository& repository = world.repository;
};

// The local cloud in demo mode on a free loopback port, started before any counter.
struct DemoCloud {
  DemoCloud() {
    devcloud::installDemoAccount(server, {});
    server.start();
  }
  devcloud::DevCloudServer server;
};

class TwoCounters : public ::testing::Test {
 protected:
  DemoCloud cloud;
  Counter a{cloud.server.baseUrl()};
  Counter b{cloud.server.baseUrl()};
};

// A creates and edits a product and creates a customer; B pulls A's latest values. B's
// own unsynced edit survives a pull of A's next edit, and once B pushes, A is served it.
TEST_F(TwoCounters, WhatOneCounterPushesTheOtherPulls) {
  EXPECT_NE(a.repository.load()->deviceProfile.deviceId, b.repository.load()->deviceProfile.deviceId);
  const QString rice = a.addProduct(QStringLiteral("Sona Rice"), 60, 20);
  EXPECT_EQ(a.push().synced, 1);
  a.editProduct(rice, QStringLiteral("Sona Rice 5kg"), 65);  // the same record's next version
  a.addCustomer(QStringLiteral("Meera Joshi"), QStringLiteral("9811111111"), 150);
  const CloudSyncPushResult pushed = a.push();
  EXPECT_EQ(pushed.synced, 2);
  EXPECT_EQ(pushed.failed, 0);

  // B's first pull: the demo's seeded products and customer, and A's two records.
  EXPECT_EQ(b.pull(), (CloudPullMergeResult{4, 0, 2, 0, 0}));
  const DriftProduct onB = b.productNamed(QStringLiteral("Sona Rice 5kg"));
  EXPECT_TRUE(onB.localId.startsWith(QStringLiteral("cloud-prod-")));
  EXPECT_EQ(onB.salePrice, 65);
  EXPECT_EQ(onB.purchasePrice, 55);
  EXPECT_EQ(onB.lowStockAlert, 3);
  EXPECT_EQ(onB.currentStock, 20);
  EXPECT_EQ(onB.cloudVersion, 2);
  EXPECT_EQ(onB.syncStatus, QStringLiteral("synced"));
  const DriftCustomer meera = b.customerWithPhone(QStringLiteral("9811111111"));
  EXPECT_EQ(meera.name, QStringLiteral("Meera Joshi"));
  EXPECT_EQ(meera.outstandingBalance, 150);
  EXPECT_EQ(meera.cloudVersion, 1);

  // Both edit the product; A pushes first. B's pull leaves B's unsynced edit alone and
  // is served nothing else: only what changed after its last pull comes back.
  b.editProduct(onB.localId, QStringLiteral("Sona Rice 5kg"), 70);
  a.editProduct(rice, QStringLiteral("Sona Rice 5kg"), 68);
  EXPECT_EQ(a.push().synced, 1);
  EXPECT_EQ(b.pull(), (CloudPullMergeResult{0, 0, 0, 0, 1}));
  EXPECT_EQ(b.product(onB.localId).salePrice, 70);
  EXPECT_EQ(b.product(onB.localId).syncStatus, QStringLiteral("pending"));

  // A's pushes brought its product level with the cloud, so A's row is synced again and
  // open to other counters' edits.
  EXPECT_EQ(a.product(rice).syncStatus, QStringLiteral("synced"));

  // B's edit names the record B pulled; the cloud takes it as that record's next version
  // and serves it to A with A's own local id in the mappings, and A's row takes it.
  EXPECT_EQ(b.push().synced, 1);
  a.pull();
  EXPECT_EQ(a.product(rice).salePrice, 70);
  EXPECT_EQ(a.product(rice).cloudVersion, 4);
  EXPECT_EQ(a.product(rice).syncStatus, QStringLiteral("synced"));
  const std::optional<CloudPullProduct> served = a.pulledProduct(QStringLiteral("Sona Rice 5kg"));
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->salePrice, 70);
  EXPECT_EQ(served->version, 4);
  std::optional<CloudPullMapping> mapping;
  for (const CloudPullMapping& m : a.client.lastPull->mappings) {
    if (m.cloudId == served->id) mapping = m;
  }
  ASSERT_TRUE(mapping.has_value());
  EXPECT_EQ(mapping->localId, rice);
  EXPECT_EQ(mapping->entityType, QStringLiteral("product"));
}

// The cloud applies a push and its reply is lost: the counter resends under the same
// key, which is answered without being applied again, and the next edit still arrives.
TEST_F(TwoCounters, APushWhoseReplyIsLostIsAppliedOnce) {
  const QString dal = a.addProduct(QStringLiteral("Toor Dal Loose"), 120, 8);
  cloud.server.dropNextReply("POST", "/api/pos/sync/push");
  EXPECT_NE(stateErrorOf(a.repository.runOnlineSync()), QStringLiteral("<no error>"));
  EXPECT_EQ(a.queueStatus(dal), QStringLiteral("pending"));

  const CloudSyncPushResult resent = a.push();
  EXPECT_EQ(resent.synced, 1);
  EXPECT_EQ(a.queueStatus(dal), QStringLiteral("synced"));
  EXPECT_EQ(b.pull(), (CloudPullMergeResult{4, 0, 1, 0, 0}));
  EXPECT_EQ(b.productNamed(QStringLiteral("Toor Dal Loose")).cloudVersion, 1);
  EXPECT_EQ(b.productNamed(QStringLiteral("Toor Dal Loose")).currentStock, 8);

  a.editProduct(dal, QStringLiteral("Toor Dal Loose"), 125);
  EXPECT_EQ(a.push().synced, 1);
  EXPECT_EQ(b.pull(), (CloudPullMergeResult{0, 1, 0, 0, 0}));
  const DriftProduct onB = b.productNamed(QStringLiteral("Toor Dal Loose"));
  EXPECT_EQ(onB.salePrice, 125);
  EXPECT_EQ(onB.cloudVersion, 2);
}

// The demo shop and a shop whose owner registered on the same cloud: each pulls only
// its own business, never the other's products or customers, in either direction.
TEST(TwoShops, ARegisteredOwnerAndTheDemoShopNeverSeeEachOthersRecords) {
  DemoCloud cloud;
  Counter demoShop{cloud.server.baseUrl()};
  const NewOwner kale{QStringLiteral("Kale Provisions"), QStringLiteral("Sunil Kale"),
                      QStringLiteral("9822222222"), QStringLiteral("sunil@kale.example"),
                      QStringLiteral("kale-secret-1")};
  Counter newShop{cloud.server.baseUrl(), Counter::Owner::registers, kale};

  // A new business starts empty: none of the demo shop's seeded records arrive.
  EXPECT_EQ(newShop.pull(), (CloudPullMergeResult{}));
  EXPECT_EQ(newShop.productNames(), "");
  EXPECT_EQ(newShop.customerNames(), "");

  demoShop.addProduct(QStringLiteral("Sona Rice"), 60, 20);
  demoShop.addCustomer(QStringLiteral("Meera Joshi"), QStringLiteral("9811111111"), 150);
  EXPECT_EQ(demoShop.push().synced, 2);
  newShop.addProduct(QStringLiteral("Mango Pickle"), 90, 12);
  newShop.addCustomer(QStringLiteral("Kiran Rao"), QStringLiteral("9833333333"), 0);
  EXPECT_EQ(newShop.push().synced, 2);

  newShop.pull();
  for (const CloudPullProduct& served : newShop.client.lastPull->products)
    EXPECT_EQ(served.name.toStdString(), "Mango Pickle");
  for (const CloudPullCustomer& served : newShop.client.lastPull->customers)
    EXPECT_EQ(served.name.toStdString(), "Kiran Rao");
  EXPECT_EQ(newShop.productNames(), "Mango Pickle");
  EXPECT_EQ(newShop.customerNames(), "Kiran Rao");

  demoShop.pull();
  EXPECT_EQ(demoShop.productNames(), "Basmati Rice 1kg, Sona Rice, Sunflower Oil 1L, Toor Dal 1kg");
  EXPECT_EQ(demoShop.customerNames(), "Asha Patil, Meera Joshi");

  // A second counter of the new shop, signed in with the new owner's password, gets
  // exactly that shop.
  Counter newShopSecondCounter{cloud.server.baseUrl(), Counter::Owner::registered, kale};
  newShopSecondCounter.pull();
  EXPECT_EQ(newShopSecondCounter.productNames(), "Mango Pickle");
  EXPECT_EQ(newShopSecondCounter.customerNames(), "Kiran Rao");
}

}  // namespace
