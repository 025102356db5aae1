#pragma once

#include <QList>
#include <QWidget>

#include <functional>

struct SVBottomNavigationItem {
  QString icon;
  QString label;
  bool selected = false;
  std::function<void()> action;
  bool highlighted = false;  // a small red dot, e.g. for unread news
};

// One tile of the bar; tappable, painted.
class SVBottomNavigationTile : public QWidget {
  Q_OBJECT

 public:
  explicit SVBottomNavigationTile(SVBottomNavigationItem item, QWidget* parent = nullptr);

  const SVBottomNavigationItem& item() const { return item_; }
  QRect selectionBarRect() const;  // null when not selected
  QRect dotRect() const;           // null when not highlighted
  QString shownLabel() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  SVBottomNavigationItem item_;
  bool pressed_ = false;
};

// The mobile bottom bar: a rounded white bar whose items share the width equally.
class SVBottomNavigation : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBarHeight = 60;

  explicit SVBottomNavigation(const QList<SVBottomNavigationItem>& items, QWidget* parent = nullptr);

  QList<SVBottomNavigationTile*> tiles() const { return tiles_; }
  QRect barRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<SVBottomNavigationTile*> tiles_;
};
