#pragma once

#include <QWidget>

#include <functional>

// Shown instead of an endless loading screen when the start-up load fails: what went
// wrong and a way to try again. Fixed English texts, like the loading screen.
class LoadFailedScreen final : public QWidget {
  Q_OBJECT

 public:
  LoadFailedScreen(const QString& message, std::function<void()> retry, QWidget* parent = nullptr);
};
