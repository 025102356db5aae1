/*
 * Lists the help, about and policy screens, each inside a sample shell, once for the owner and
 * once for the cashier. An entry builds its shell, lets pending events run and then, for some help
 * screens, selects a section or submits a form on the page it finds.
 */
#include "app/screens/support_screens.h"

#include <QCoreApplication>

#include <functional>

#include "app/screens/sample_shell.h"
#include "app/shell/pos_shell.h"
#include "features/support/help_support_page.h"

namespace {

// The shell of `role` showing `module`; `then` acts on the help page once it is built.
ScreenEntry shellEntry(const char* name, const char* role, PosModule module,
                       std::function<void(HelpSupportPage&)> then = {}) {
  // Captures by value because the factory runs after this function has returned. The role is kept
  // as a bare pointer, so callers must pass a string literal or something that lives as long.
  return {QString::fromLatin1(name), [role, module, then](const QString& language, const ScreenTranslate&) {
            PosShell* shell = buildSampleShell(QString::fromLatin1(role), language, module);
            // Runs what the shell has queued, so that the page can be found and acted on.
            QCoreApplication::processEvents();
            if (then) {
              // Without a help page in the shell the step is skipped and the shell is drawn as it
              // stands.
              if (auto* page = shell->findChild<HelpSupportPage*>()) then(*page);
            }
            return shell;
          }};
}

}  // namespace

QList<ScreenEntry> supportScreens() {
  using S = HelpSupportSection;
  QList<ScreenEntry> entries;
  // Nine entries per role, with all the owner's before the cashier's.
  for (const char* role : {"owner", "cashier"}) {
    const bool owner = QLatin1String(role) == QLatin1String("owner");
    entries << shellEntry(owner ? "support-help-owner" : "support-help-cashier", role, PosModule::help);
    entries << shellEntry(owner ? "support-help-email-owner" : "support-help-email-cashier", role,
                          PosModule::help, [](HelpSupportPage& page) { page.selectSection(S::email); });
    entries << shellEntry(owner ? "support-help-bug-owner" : "support-help-bug-cashier", role,
                          PosModule::help, [](HelpSupportPage& page) {
                            // The section is selected first, so that the banner appears on the
                            // form being shown.
                            page.selectSection(S::bug);
                            // The banner of a report sent without saying what happened.
                            page.submitBug();
                          });
    entries << shellEntry(owner ? "support-help-status-owner" : "support-help-status-cashier", role,
                          PosModule::help, [](HelpSupportPage& page) { page.selectSection(S::status); });
    entries << shellEntry(owner ? "support-help-rate-owner" : "support-help-rate-cashier", role,
                          PosModule::help, [](HelpSupportPage& page) { page.selectSection(S::rate); });
    // The remaining entries pass no step, since they don't show the help page.
    entries << shellEntry(owner ? "support-about-owner" : "support-about-cashier", role, PosModule::about);
    entries << shellEntry(owner ? "support-terms-owner" : "support-terms-cashier", role, PosModule::terms);
    entries << shellEntry(owner ? "support-privacy-owner" : "support-privacy-cashier", role,
                          PosModule::privacy);
    entries << shellEntry(owner ? "support-refund-owner" : "support-refund-cashier", role, PosModule::refund);
  }
  return entries;
}
