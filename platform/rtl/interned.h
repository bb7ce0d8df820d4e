// Interned<T, Hash>(Value): the one shared, never-changed object of the calling
// thread equal to Value. For values that millions of objects hold and few
// differ (a page's text styles, its styles' lists of declarations). Objects are
// held weakly: one goes with its last holder, and the entries of gone ones are
// swept whenever the table has doubled since the last sweep, so a stream of
// passing values (animated colours) does not pile up.
#pragma once

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

template <class T, class Hash>
std::shared_ptr<const T> Interned(const T& Value) {
  struct TTable {
    std::unordered_map<T, std::weak_ptr<const T>, Hash> Items;
    size_t SweepAt = 64;
  };
  thread_local TTable table;
  std::weak_ptr<const T>& known = table.Items[Value];
  if (std::shared_ptr<const T> s = known.lock()) return s;
  auto s = std::make_shared<const T>(Value);
  known = s;
  if (table.Items.size() >= table.SweepAt) {
    std::erase_if(table.Items, [](const auto& E) { return E.second.expired(); });
    table.SweepAt = std::max<size_t>(64, table.Items.size() * 2);
  }
  return s;
}
