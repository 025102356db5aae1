#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include <QCoroTask>

#include <exception>
#include <optional>

// Runs the event loop until a coroutine has finished and gives its result, or throws
// what it threw. For tests only: the program itself never blocks on a task.
namespace testing_support {

template <class T>
T awaitTask(QCoro::Task<T> task) {
  bool done = false;
  std::optional<T> result;
  std::exception_ptr error;
  auto finished = task.then([&](T value) { result = std::move(value); done = true; },
                            [&](const std::exception&) { error = std::current_exception(); done = true; });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  if (error) std::rethrow_exception(error);
  return std::move(*result);
}

inline void awaitTask(QCoro::Task<void> task) {
  bool done = false;
  std::exception_ptr error;
  auto finished = task.then([&]() { done = true; },
                            [&](const std::exception&) { error = std::current_exception(); done = true; });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  if (error) std::rethrow_exception(error);
}

}  // namespace testing_support
