#pragma once

#include <QList>
#include <QWidget>

#include <functional>

#include "app/shell/pos_module.h"

// Which of the sidebar's two groups is open. They follow the selected module: arriving
// at a settings page opens the settings group, at an about page the about group, at
// any other module neither. Only one group is ever open.
struct SidebarGroups {
  bool settingsOpen = false;
  bool aboutOpen = false;

  void syncOpenState(PosModule selected);
  void toggleSettings();
  void toggleAbout();
  void closeAll() { settingsOpen = aboutOpen = false; }

  friend bool operator==(const SidebarGroups&, const SidebarGroups&) = default;
};

// The desktop's navigation: the product name with the collapse button, then the
// entries, with the settings and about entries as groups while expanded.
class DesktopSidebar final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kExpandedWidth = 240;
  static constexpr int kCollapsedWidth = 64;
  static constexpr int kWidthAnimationMilliseconds = 180;

  struct Inputs {
    QList<PosDestination> destinations;
    PosModule selected = PosModule::dashboard;
    bool collapsed = false;
    ShellRole role = ShellRole::cashier;
    SidebarGroups groups;
    std::function<void()> toggleCollapsed;
    std::function<void(PosModule)> selectModule;
    // The user opened or closed a group.
    std::function<void(SidebarGroups)> groupsChanged;
  };

  // `fromWidth`: the width the previous sidebar had, animated to this one's (0: none).
  DesktopSidebar(Inputs inputs, int fromWidth, QWidget* parent = nullptr);

  int targetWidth() const { return inputs_.collapsed ? kCollapsedWidth : kExpandedWidth; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void addEntry(QLayout* list, const PosDestination& destination);
  void addGroup(QLayout* list, const PosDestination& destination, bool settingsGroup);

  Inputs inputs_;
};
