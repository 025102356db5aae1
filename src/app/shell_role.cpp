/*
 * Maps session role text to the shell's roles, falling through to cashier: " Manager " becomes
 * manager, while "admin" or no snapshot becomes cashier.
 */
#include "app/shell_role.h"

#include "core/offline/shell_snapshot.h"

ShellRole shellRoleFrom(const QString& sessionRole) {
  const QString role = sessionRole.trimmed().toLower();
  if (role == QLatin1String("owner")) return ShellRole::owner;
  if (role == QLatin1String("manager")) return ShellRole::manager;
  return ShellRole::cashier;
}

ShellRole roleFromState(const std::optional<ShellSnapshot>& state) {
  return state ? shellRoleFrom(state->role) : ShellRole::cashier;
}
