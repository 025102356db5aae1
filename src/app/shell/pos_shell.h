#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "app/shell/desktop_sidebar.h"
#include "app/shell/module_host.h"
#include "app/shell/pos_shell_state.h"

class AppLanguageScope;
class QHBoxLayout;
class QVBoxLayout;
class BottomSheet;

// The signed-in main screen: the navigation chrome around the module host, in the
// desktop frame from 760 px and the narrow one below. It owns the shell's state and
// runs what needs dialogs and sheets: logout, device reset, the sync status and
// notification sheets, the back press and notification actions.
class PosShell final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDesktopBreakpoint = 760;
  static constexpr std::chrono::milliseconds kNotificationActionPause{80};

  struct Callbacks {
    // The root's device reset (it shows its loading screen); a failure reaches the shell.
    std::function<QCoro::Task<>()> resetDevice;
    // The session is disconnected: the root shows the sign-in gate.
    std::function<void()> requireCloudLogin;
    // A second back press within 2 s; empty: the window closes.
    std::function<void()> closeApplication;
  };

  PosShell(PosShellServices services, OnboardingProfile profile, std::optional<ShellSnapshot> initialState,
           Callbacks callbacks, QWidget* parent = nullptr);
  ~PosShell() override;

  PosShellState& state() { return *state_; }
  ModuleHost& moduleHost() { return *host_; }
  bool isDesktopLayout() const { return desktop_; }
  // The sidebar's groups (desktop layout only).
  const SidebarGroups& sidebarGroups() const { return groups_; }
  // The context a workspace of `module` is built with now.
  WorkspaceContext contextFor(PosModule module);

  QCoro::Task<> showSyncStatus();
  // The details of the offered release, from which its installer is downloaded.
  QCoro::Task<> showUpdateDownloadDialog(UpdateCheckResult result);
  QCoro::Task<> showNotificationCenter();
  QCoro::Task<> openNotificationAction(QString actionKey);
  QCoro::Task<> syncCloudNotificationReceipt(PosNotificationItem item, bool dismissed);
  QCoro::Task<> logoutDevice();
  QCoro::Task<> resetDeviceData();
  // The narrow layout's back action.
  QCoro::Task<> handleBackPress();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // What is rebuilt around the module host: the sidebar (desktop), the top or app bar,
  // and the bottom bar (narrow).
  struct ChromePieces {
    QPointer<QWidget> sidebar;
    QPointer<QWidget> top;
    QPointer<QWidget> bottom;
  };

  void rebuild();
  // The banner above the module while an update is offered and not dismissed.
  void refreshUpdateBanner();
  ChromePieces buildDesktopChrome(const QList<PosDestination>& destinations, const PosDestination& selected);
  ChromePieces buildNarrowChrome(const QList<PosDestination>& destinations, const PosDestination& selected);
  ModuleShellInputs shellInputs();
  void start(QCoro::Task<> task);

  PosShellState* state_;
  Callbacks callbacks_;
  AppLanguageScope* scope_;
  ModuleHost* host_;
  QHBoxLayout* row_;
  QVBoxLayout* column_;
  ChromePieces chrome_;
  QPointer<QWidget> updateBanner_;
  QPointer<BottomSheet> openSheet_;
  bool desktop_ = true;
  std::optional<PosModule> groupsFollow_;
  SidebarGroups groups_;
  int sidebarWidth_ = 0;
};
