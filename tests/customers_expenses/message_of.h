#pragma once

#include <QString>

#include "core/values/state_error.h"

// The message of the state error that `f` fails with, or "<no error>".
template <class F>
QString messageOf(F&& f) {
  try {
    f();
  } catch (const StateError& error) {
    return error.message();
  }
  return QStringLiteral("<no error>");
}
