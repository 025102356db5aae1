#pragma once

#include <QString>

#include <optional>

struct ShellSnapshot;

// Who is signed in at this counter, as the shell shows modules to them.
enum class ShellRole { owner, manager, cashier };

// The cloud session's role text, trimmed and lower-cased: "owner" and "manager" are
// themselves, anything else (an empty text included) is a cashier.
ShellRole shellRoleFrom(const QString& sessionRole);
// The role of a loaded shell snapshot; a cashier when nothing is stored.
ShellRole roleFromState(const std::optional<ShellSnapshot>& state);
