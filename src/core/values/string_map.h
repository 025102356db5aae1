#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

// A text-to-text map that keeps its entries in insertion order (template fields,
// form values), so its JSON form round-trips with the same key order.
class StringMap {
 public:
  using Entry = std::pair<QString, QString>;

  StringMap() = default;
  StringMap(std::initializer_list<Entry> entries) {
    for (const auto& [key, value] : entries) insert(key, value);
  }

  // The entries in their order, a repeated key keeping its first place and taking its
  // last value (as insert does), in time linear in their number: a map read from a
  // stored text may hold very many keys.
  static StringMap fromEntries(QList<Entry> entries) {
    StringMap map;
    QHash<QString, qsizetype> places;
    places.reserve(entries.size());
    for (Entry& entry : entries) {
      const auto place = places.constFind(entry.first);
      if (place == places.cend()) {
        places.insert(entry.first, map.entries_.size());
        map.entries_.append(std::move(entry));
      } else {
        map.entries_[*place].second = std::move(entry.second);
      }
    }
    return map;
  }

  bool isEmpty() const { return entries_.isEmpty(); }
  qsizetype size() const { return entries_.size(); }
  bool contains(const QString& key) const { return indexOf(key) >= 0; }
  QString value(const QString& key, const QString& fallback = QString()) const {
    const qsizetype index = indexOf(key);
    return index >= 0 ? entries_.at(index).second : fallback;
  }
  // Replaces the value in place when the key exists, else appends the entry.
  void insert(const QString& key, const QString& value) {
    const qsizetype index = indexOf(key);
    if (index >= 0) {
      entries_[index].second = value;
    } else {
      entries_.append({key, value});
    }
  }
  void remove(const QString& key) {
    const qsizetype index = indexOf(key);
    if (index >= 0) entries_.removeAt(index);
  }
  QList<QString> keys() const {
    QList<QString> result;
    for (const auto& entry : entries_) result.append(entry.first);
    return result;
  }

  auto begin() const { return entries_.cbegin(); }
  auto end() const { return entries_.cend(); }
  friend bool operator==(const StringMap&, const StringMap&) = default;

 private:
  qsizetype indexOf(const QString& key) const {
    for (qsizetype i = 0; i < entries_.size(); ++i) {
      if (entries_.at(i).first == key) return i;
    }
    return -1;
  }

  QList<Entry> entries_;
};
