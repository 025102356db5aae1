#pragma once

#include <QLatin1StringView>
#include <QString>

#include <array>
#include <optional>

// Names of an enum's members, in declaration order. Each stored enum specialises
// EnumNames<E> with `typeName` and `names`; the members are 0, 1, 2, ... in order.
template <class E>
struct EnumNames;

template <class E>
QString enumName(E value) {
  return QString::fromLatin1(EnumNames<E>::names[static_cast<std::size_t>(value)]);
}

// The member whose name equals `name` exactly (case-sensitive).
template <class E>
std::optional<E> enumFromName(const QString& name) {
  const auto& names = EnumNames<E>::names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (name == QLatin1StringView(names[i])) return static_cast<E>(i);
  }
  return std::nullopt;
}

template <class E>
E enumFromName(const QString& name, E fallback) {
  return enumFromName<E>(name).value_or(fallback);
}

// How a value is described for display or logs: the type name, a dot and the member
// name ("LocalSyncStatus.pending"). Stored forms use the bare member name.
template <class E>
QString enumDescribe(E value) {
  return QString::fromLatin1(EnumNames<E>::typeName) + QLatin1Char('.') + enumName(value);
}

template <class E>
constexpr std::size_t enumCount() {
  return EnumNames<E>::names.size();
}
