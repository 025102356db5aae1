/*
 * Builds a PosShell over the shared sample shop: the shop's services are gathered into a
 * PosShellServices, the shell is made from the stored snapshot, and then the language and the
 * wanted module are applied.
 */
#include "app/screens/sample_shell.h"

#include "app/root/root_services.h"
#include "app/screens/sample_shop.h"
#include "app/shell/pos_shell.h"
#include "core/support/timer_scheduler.h"

PosShell* buildSampleShell(const QString& role, const QString& languageCode,
                           std::optional<PosModule> module) {
  SampleShop& sample = SampleShop::instance();
  // Comes before loadShellSnapshot, so the session with this role is already in the store when the
  // shell is built.
  sample.signIn(role);
  RootServices& services = sample.services();
  PosShellServices shellServices{
      .repository = services.repository,
      .notifications = services.notificationStore,
      .cloudClient = services.cloudClient,
      .toasts = services.toastService,
      .pushHook = services.pushHook,
      .sessionManager = services.sessionManager,
      .network = sample.network(),
      .crashLog = services.crashLog,
      .fileDialogs = services.fileDialogs,
      .scheduler = TimerScheduler::system(),
      .checkForUpdate = services.checkForUpdate,
  };
  auto* shell =
      new PosShell(std::move(shellServices), sample.profile(), services.repository.loadShellSnapshot(), {});
  shell->state().applyShellLanguage(languageCode);
  if (module) shell->state().selectModule(*module);
  return shell;
}
