#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/kit/sv_input.h"
#include "app/root/root_services.h"
#include "core/security/in_memory_secure_storage.h"
#include "demo_account.h"
#include "dev_cloud_server.h"
#include "features/gate/cloud_account_gate_screen.h"
#include "support/business_fixture.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"
#include "support/scoped_env.h"
#include "support/temp_data_dir.h"

// A gate against the local cloud's demo owner on 127.0.0.1, over a temporary data
// directory with secure storage in memory and the countdown on a hand-driven clock.
// The gate's default cloud address is the local cloud's.
struct GateWorld {
  GateWorld() {
    devcloud::installDemoAccount(server, demo);
    server.start();
    cloudUrl.emplace("STORVELLA_CLOUD_URL", QByteArray::fromStdString(server.baseUrl()));
  }

  // A counter that already has its business (after a logout).
  void setUpLocalBusiness() {
    services.onboardingStore.save(profile);
    runTask(services.repository.ensureInitialized(profile, QStringLiteral("device-7")));
    localProfile = profile;
  }

  CloudAccountGateScreen& gate(int width = 1280, int height = 720) {
    screen = std::make_unique<CloudAccountGateScreen>(
        services.repository, services.cloudClient, services.deviceIdentity, localProfile,
        [this](CloudAuthResult result) { handedOff.push_back(std::move(result)); }, scheduler);
    screen->resize(width, height);
    screen->show();
    return *screen;
  }
  CloudAccountGateState& state() { return screen->state(); }

  template <class T>
  T* find(const char* name) {
    settle();
    return screen->findChild<T*>(QString::fromLatin1(name));
  }
  void click(const char* name) {
    auto* button = find<QAbstractButton>(name);
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  void type(const char* field, const QString& text) {
    auto* input = find<SVInput>(field);
    ASSERT_NE(input, nullptr) << field;
    input->lineEdit()->clear();
    QTest::keyClicks(input->lineEdit(), text);
  }
  void pressEnter(const char* field) {
    auto* input = find<SVInput>(field);
    ASSERT_NE(input, nullptr) << field;
    QTest::keyClick(input->lineEdit(), Qt::Key_Return);
  }
  QString labelText(const char* name) {
    auto* label = find<QLabel>(name);
    return label != nullptr ? label->text() : QStringLiteral("<none>");
  }
  // The error line as the user sees it: empty when hidden.
  QString shownError() {
    auto* label = find<QLabel>("gateError");
    return label != nullptr && !label->isHidden() ? label->text() : QString();
  }

  // Runs the event loop until the gate is idle again (a cloud answer arrives).
  bool waitUntilIdle() {
    return QTest::qWaitFor([this] { return !screen->state().busy(); }, 10000);
  }
  void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The stored session, as the shell would read it.
  bool storedSessionConnected() {
    const std::optional<OfflineDatabaseState> stored = services.offlineStore.load();
    return stored && stored->cloudSession.isConnected;
  }
  QString storedCookie() { return secureStorage.entries().value(secure_entry::cloudAuthCookie); }

  devcloud::DevCloudServer server;
  devcloud::DemoAccountOptions demo;
  std::optional<ScopedEnv> cloudUrl;
  TempDataDir dir;
  InMemorySecureStorage secureStorage;
  ManualScheduler scheduler;
  RootServices services{{.secureStorage = &secureStorage}};
  OnboardingProfile profile = onboardingOf(consistentBusiness());
  std::optional<OnboardingProfile> localProfile;
  std::vector<CloudAuthResult> handedOff;
  std::unique_ptr<CloudAccountGateScreen> screen;
};
