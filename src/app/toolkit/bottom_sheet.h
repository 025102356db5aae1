#pragma once

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QSize>

// A sheet that rises from the bottom edge of the window: a dialog laid over the
// window's content (not a window of its own, so no window manager can place it
// elsewhere), the window's full width up to kMaxWidth and centred beyond it, a given
// fraction of the window's height, with rounded top corners. It follows the window's
// resizes. While it shows, a dim layer covers the rest of the window and takes its
// clicks; a click there, or Escape wherever the window's focus is, closes the sheet on
// top as rejected.
//
// Fill it like any dialog (give it a layout) and open it with open() or awaitDialog();
// never exec().
class BottomSheet : public QDialog {
  Q_OBJECT

 public:
  static constexpr double kDefaultHeightFraction = 0.85;
  static constexpr int kMaxWidth = 640;
  static constexpr int kCornerRadius = 28;

  // `context` is any widget of the window the sheet belongs to.
  explicit BottomSheet(QWidget* context, double heightFraction = kDefaultHeightFraction);
  ~BottomSheet() override;

  double heightFraction() const { return heightFraction_; }
  // Clamped to 0..1.
  void setHeightFraction(double fraction);

  // Where a sheet of `heightFraction` sits in a window of `window` size.
  static QRect geometryIn(QSize window, double heightFraction);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void place();

  double heightFraction_;
  QPointer<QWidget> scrim_;
};
