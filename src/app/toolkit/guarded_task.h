#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/diagnostics/crash_log_service.h"
#include "core/support/user_message.h"

// Numbers a screen's loads so that only the newest one may show its result: a filter
// changed twice quickly starts two loads, and the first must not overwrite the second
// when it answers last. Keep it beside the widget it guards (a member of the widget
// or of its state), so it lives as long as the widget does.
class LoadGuard {
 public:
  // Starts a load and returns its number; every earlier load is superseded.
  int begin() { return ++current_; }
  bool isCurrent(int load) const { return load == current_; }
  // Supersedes every running load without starting one (the screen is reset).
  void invalidate() { ++current_; }

 private:
  int current_ = 0;
};

namespace guarded_task_detail {
template <class T>
struct ResultHandler {
  using type = std::function<void(T)>;
};
template <>
struct ResultHandler<void> {
  using type = std::function<void()>;
};
}  // namespace guarded_task_detail

// What a guarded task hands back: its value, or nothing for a task without one.
template <class T>
using GuardedResultHandler = typename guarded_task_detail::ResultHandler<T>::type;
// The message a person can read (see userMessageOf).
using GuardedErrorHandler = std::function<void(const QString& message)>;

namespace guarded_task_detail {

template <class T>
QCoro::Task<void> drive(QPointer<QWidget> widget, QString source, QCoro::Task<T> task,
                        GuardedResultHandler<T> onResult, GuardedErrorHandler onError,
                        CrashLogService crashLog, LoadGuard* load, int loadNumber) {
  // The guard belongs to the widget, so it is read only while the widget is there.
  const auto stillWanted = [&] { return widget && (load == nullptr || load->isCurrent(loadNumber)); };
  std::exception_ptr error;
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      if (stillWanted() && onResult) onResult();
    } else {
      T value = co_await task;
      if (stillWanted() && onResult) onResult(std::move(value));
    }
  } catch (...) {
    // Also a handler that throws: nothing above this step would ever see it.
    error = std::current_exception();
  }
  if (!error) co_return;
  // Recorded even when nobody is left to show it.
  const QString message = userMessageOf(error, crashLog, source);
  if (stillWanted() && onError) onError(message);
}

}  // namespace guarded_task_detail

// Runs `task` for `widget` without waiting for it. When it ends, `onResult` gets its
// value, or `onError` the message of its error, unless the widget has been destroyed
// meanwhile: then the outcome is dropped. An error that is not one of the system's own
// refusals is recorded in `crashLog` (under the widget's class name) before `onError`
// sees the plain sentence for it. Never waits in a nested event loop.
template <class T>
void runGuarded(QWidget* widget, const CrashLogService& crashLog, QCoro::Task<T> task,
                GuardedResultHandler<T> onResult, GuardedErrorHandler onError = {}) {
  const QString source =
      widget != nullptr ? QString::fromLatin1(widget->metaObject()->className()) : QString();
  QCoro::Task<void> running =
      guarded_task_detail::drive<T>(QPointer<QWidget>(widget), source, std::move(task), std::move(onResult),
                                    std::move(onError), crashLog, nullptr, 0);
}

// The same for a load: starts a new load of `load`, and the outcome is also dropped
// when a newer load of it has started meanwhile.
template <class T>
void runGuarded(QWidget* widget, LoadGuard& load, const CrashLogService& crashLog, QCoro::Task<T> task,
                GuardedResultHandler<T> onResult, GuardedErrorHandler onError = {}) {
  const int loadNumber = load.begin();
  const QString source =
      widget != nullptr ? QString::fromLatin1(widget->metaObject()->className()) : QString();
  QCoro::Task<void> running =
      guarded_task_detail::drive<T>(QPointer<QWidget>(widget), source, std::move(task), std::move(onResult),
                                    std::move(onError), crashLog, &load, loadNumber);
}
