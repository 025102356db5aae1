#pragma once

#include <QString>

#include <QCoroTask>

#include <concepts>

#include "core/values/state_error.h"
#include "support/run_task.h"

// Runs `task` and gives the message of the state error it fails with, or
// "<no error>" when it succeeds.
template <class T>
QString stateErrorOf(QCoro::Task<T> task) {
  try {
    runTask(std::move(task));
  } catch (const StateError& error) {
    return error.message();
  }
  return QStringLiteral("<no error>");
}

// The same for a plain call: the message of the state error `call` throws, or
// "<no error>".
template <std::invocable F>
QString stateErrorOf(F&& call) {
  try {
    call();
  } catch (const StateError& error) {
    return error.message();
  }
  return QStringLiteral("<no error>");
}
