#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

struct SVSidebarItemOptions {
  QString icon;
  QString label;
  bool selected = false;
  std::function<void()> action;
  bool collapsed = false;  // only the icon, centred
  int badgeCount = 0;      // a pill when above 0
  QString trailingIcon;
  bool subItem = false;  // an entry under a group: indented, smaller, on up to two lines
};

// One entry of the desktop sidebar.
class SVSidebarItem : public QWidget {
  Q_OBJECT

 public:
  explicit SVSidebarItem(SVSidebarItemOptions options, QWidget* parent = nullptr);

  // The badge's text for a count: none at 0 or below, the count up to 99, then "99+".
  static QString badgeTextFor(int count);

  QString badgeText() const;  // empty when no badge is shown
  QStringList labelLines() const;
  bool isSelected() const { return options_.selected; }
  // The tappable tile, inside the entry's margins.
  QRect tileRect() const;
  QRect badgeRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return options_.subItem && !options_.collapsed; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct Row {
    QRect icon;
    QRect label;
    QRect badge;
    QRect trailing;
  };

  QMargins margins() const;
  QMargins padding() const;
  int iconSize() const;
  int lineHeight() const;
  QFont labelFont() const;
  Row rowFor(const QRect& tile) const;
  int tileHeightFor(int width) const;

  SVSidebarItemOptions options_;
  bool pressed_ = false;
  bool hovered_ = false;
};
