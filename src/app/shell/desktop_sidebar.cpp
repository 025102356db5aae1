/*
 * Builds the sidebar once, in the constructor, from the inputs it is given: header, rule, then a
 * scrolling column of entries. The open groups, the selection and the collapsed flag are read
 * during that build and not changed afterwards. A tap therefore alters nothing in the rows here;
 * it hands a changed copy of the group state, or the chosen module, to the callbacks in the
 * inputs. To show a new state, a new sidebar has to be built, which is why the constructor can
 * start from the previous one's width.
 */
#include "app/shell/desktop_sidebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/sv_icon_button.h"
#include "app/kit/sv_sidebar_item.h"
#include "app/toolkit/clipboard_actions.h"
#include "core/support/app_config.h"

// Overwrites both flags, so a group the user opened by hand closes when the selected module lies
// outside it.
void SidebarGroups::syncOpenState(PosModule selected) {
  settingsOpen = settingsModules().contains(selected);
  aboutOpen = aboutModules().contains(selected);
}

void SidebarGroups::toggleSettings() {
  settingsOpen = !settingsOpen;
  // Opening one group closes the other; closing one leaves the other as it was.
  if (settingsOpen) aboutOpen = false;
}

void SidebarGroups::toggleAbout() {
  aboutOpen = !aboutOpen;
  if (aboutOpen) settingsOpen = false;
}

DesktopSidebar::DesktopSidebar(Inputs inputs, int fromWidth, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
  setObjectName(QStringLiteral("desktopSidebar"));
  setProperty("collapsed", inputs_.collapsed);
  const int width = targetWidth();
  setFixedWidth(width);
  // Zero or an unchanged width skips the animation and keeps the width just fixed. Going from
  // collapsed to expanded, the sidebar starts at 64 and reaches 240 after 180 ms.
  if (fromWidth > 0 && fromWidth != width) {
    setFixedWidth(fromWidth);
    // A fixed width is an equal minimum and maximum, so both are animated with the same duration
    // and curve. Moving just one would leave the other holding the old width.
    for (const char* property : {"minimumWidth", "maximumWidth"}) {
      auto* animation = new QPropertyAnimation(this, property, this);
      animation->setDuration(kWidthAnimationMilliseconds);
      animation->setStartValue(fromWidth);
      animation->setEndValue(width);
      animation->setEasingCurve(QEasingCurve::OutCubic);
      animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
  }

  auto* column = new QVBoxLayout(this);
  // The one pixel at the right stays free of children, because paintEvent draws the border there.
  column->setContentsMargins(0, 0, 1, 0);
  column->setSpacing(0);

  auto* header = new QWidget(this);
  header->setFixedHeight(56);
  auto* headerRow = new QHBoxLayout(header);
  // Collapsed, the button gets 64 - 1 - 4 - 6 = 53 px.
  headerRow->setContentsMargins(inputs_.collapsed ? 4 : 16, 0, 6, 0);
  const QString product = svT(this, QStringLiteral("Storvella"));
  auto* name = new QLabel(inputs_.collapsed ? product.left(1) : product, header);
  name->setObjectName(QStringLiteral("sidebarProductName"));
  QFont font = name->font();
  font.setPixelSize(inputs_.collapsed ? 20 : 18);
  font.setWeight(QFont::Bold);
  name->setFont(font);
  name->setStyleSheet(QStringLiteral("color: #1D4ED8;"));
  auto* toggle = new SVIconButton(
      inputs_.collapsed ? QStringLiteral("chevron_right") : QStringLiteral("chevron_left"),
      [this] {
        // Calling an empty std::function throws, so callbacks are tested first and may be left
        // unset.
        if (inputs_.toggleCollapsed) inputs_.toggleCollapsed();
      },
      svT(this, inputs_.collapsed ? QStringLiteral("Expand") : QStringLiteral("Collapse")), header);
  toggle->setObjectName(QStringLiteral("sidebarCollapseToggle"));
  if (inputs_.collapsed) {
    // Too narrow for both side by side: the letter sits above the button's reach.
    name->hide();
    headerRow->addWidget(toggle, 0, Qt::AlignCenter);
  } else {
    headerRow->addWidget(name, 1);
    headerRow->addWidget(toggle);
  }
  column->addWidget(header);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: #E2E8F0;"));
  column->addWidget(divider);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // No parent is needed: setWidget below gives the body to the scroll area.
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("sidebarBody"));
  auto* list = new QVBoxLayout(body);
  list->setContentsMargins(0, 8, 0, 8);
  list->setSpacing(2);
  for (const PosDestination& destination : inputs_.destinations) {
    // Collapsed, the settings and about entries become plain ones that select their module.
    // Expanded, a tap on them opens or closes the group and selects nothing.
    if (!inputs_.collapsed && destination.module == PosModule::settings) {
      addGroup(list, destination, true);
    } else if (!inputs_.collapsed && destination.module == PosModule::about) {
      addGroup(list, destination, false);
    } else {
      addEntry(list, destination);
    }
  }
  // Takes up the spare height, so a short list stays at the top.
  list->addStretch();
  scroll->setWidget(body);
  column->addWidget(scroll, 1);
}

void DesktopSidebar::addEntry(QLayout* list, const PosDestination& destination) {
  const PosModule module = destination.module;
  SVSidebarItemOptions options;
  options.icon = destination.icon;
  options.label = destination.label;
  options.selected = module == inputs_.selected;
  options.collapsed = inputs_.collapsed;
  options.badgeCount = destination.badgeCount;
  options.action = [this, module] {
    // A top-level entry closes both groups before it selects.
    SidebarGroups groups = inputs_.groups;
    groups.closeAll();
    if (inputs_.groupsChanged) inputs_.groupsChanged(groups);
    if (inputs_.selectModule) inputs_.selectModule(module);
  };
  auto* item = new SVSidebarItem(options, this);
  item->setObjectName(QStringLiteral("sidebar_") + moduleKey(module));
  item->setToolTip(destination.label);
  list->addWidget(item);
}

void DesktopSidebar::addGroup(QLayout* list, const PosDestination& destination, bool settingsGroup) {
  const bool open = settingsGroup ? inputs_.groups.settingsOpen : inputs_.groups.aboutOpen;
  const QSet<PosModule>& members = settingsGroup ? settingsModules() : aboutModules();
  SVSidebarItemOptions options;
  options.icon = destination.icon;
  options.label = destination.label;
  // The group's own entry is highlighted for every member module, so a closed group still shows
  // where the user is.
  options.selected = members.contains(inputs_.selected);
  options.trailingIcon =
      open ? QStringLiteral("keyboard_arrow_down") : QStringLiteral("keyboard_arrow_right");
  options.action = [this, settingsGroup] {
    SidebarGroups groups = inputs_.groups;
    // Works on a copy. With settings open, a tap on about reports settings closed and about open.
    settingsGroup ? groups.toggleSettings() : groups.toggleAbout();
    if (inputs_.groupsChanged) inputs_.groupsChanged(groups);
  };
  auto* group = new SVSidebarItem(options, this);
  group->setObjectName(QStringLiteral("sidebar_") + moduleKey(destination.module));
  list->addWidget(group);
  // A closed group has no child widgets at all, not hidden ones.
  if (!open) return;
  const QList<SidebarSubItem> children = settingsGroup ? settingsSubItemsFor(inputs_.role) : aboutSubItems();
  for (const SidebarSubItem& child : children) {
    // Copied for the action below, since the list of children is gone once this method returns.
    const PosModule module = child.module;
    SVSidebarItemOptions sub;
    sub.icon = child.icon;
    sub.label = child.label;
    sub.subItem = true;
    sub.selected = module == inputs_.selected;
    // Unlike a top-level entry, a child reports no group change, so its group is not closed by the
    // tap.
    sub.action = [this, module] {
      if (inputs_.selectModule) inputs_.selectModule(module);
    };
    auto* item = new SVSidebarItem(sub, this);
    item->setObjectName(QStringLiteral("sidebarSub_") + moduleKey(module));
    list->addWidget(item);
  }
  // The share row below belongs to the about group. It copies a link instead of selecting a
  // module, so it has no selected state.
  if (settingsGroup) return;
  SVSidebarItemOptions share;
  share.icon = QStringLiteral("share");
  share.label = QStringLiteral("Share App");
  share.subItem = true;
  share.action = [this] {
    copyToClipboard(this, AppConfig::defaultCloudBaseUrl() + QStringLiteral("/register"),
                    QStringLiteral("Share link copied."));
  };
  auto* item = new SVSidebarItem(share, this);
  item->setObjectName(QStringLiteral("sidebarShareApp"));
  list->addWidget(item);
}

void DesktopSidebar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  // Drawn from the current width, so the border follows the edge during the animation; at 240 px
  // it lies at x = 239.
  painter.fillRect(QRect(width() - 1, 0, 1, height()), QColor(0xE2, 0xE8, 0xF0));
}
