#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "platform/text/text_hash.h"

namespace storyshell {

// A map that iterates in insertion order and finds a key in constant time, also among text keys chosen to collide in
// the standard library's hash (see TextHash). References and iterators stay valid until
// their own entry is erased. Two maps are equal when they hold the same entries, in whatever order.
//
// The last two template parameters are the ones that the JSON library passes to its object type; they are not used.
template <class Key, class T, class Less = std::less<>, class Allocator = void>
class OrderedMap {
  using Entries = std::list<std::pair<const Key, T>>;
  using Lookup = std::conditional_t<std::is_same_v<Key, std::string>, std::string_view, Key>;

 public:
  using key_type = Key;
  using mapped_type = T;
  using key_compare = Less;
  using value_type = std::pair<const Key, T>;
  using size_type = std::size_t;
  using iterator = Entries::iterator;
  using const_iterator = Entries::const_iterator;

  OrderedMap() = default;
  OrderedMap(std::initializer_list<value_type> entries) { insert(entries.begin(), entries.end()); }
  template <std::input_iterator It>
  OrderedMap(It first, It last) {
    insert(first, last);
  }
  OrderedMap(const OrderedMap& other) : entries_(other.entries_) { IndexIfWide(); }
  OrderedMap(OrderedMap&&) noexcept = default;
  OrderedMap& operator=(const OrderedMap& other) { return *this = OrderedMap(other); }
  OrderedMap& operator=(OrderedMap&&) noexcept = default;
  ~OrderedMap() = default;

  iterator begin() noexcept { return entries_.begin(); }
  iterator end() noexcept { return entries_.end(); }
  const_iterator begin() const noexcept { return entries_.begin(); }
  const_iterator end() const noexcept { return entries_.end(); }
  const_iterator cbegin() const noexcept { return entries_.begin(); }
  const_iterator cend() const noexcept { return entries_.end(); }

  bool empty() const noexcept { return entries_.empty(); }
  size_type size() const noexcept { return entries_.size(); }
  size_type max_size() const noexcept { return entries_.max_size(); }

  iterator find(Lookup key) { return Find(*this, key); }
  const_iterator find(Lookup key) const { return Find(*this, key); }
  bool contains(Lookup key) const { return find(key) != end(); }
  size_type count(Lookup key) const { return contains(key) ? 1 : 0; }

  // Throw std::out_of_range for a missing key.
  T& at(Lookup key) { return At(*this, key); }
  const T& at(Lookup key) const { return At(*this, key); }

  T& operator[](const Key& key) { return emplace(key).first->second; }
  T& operator[](Key&& key) { return emplace(std::move(key)).first->second; }

  // Appends an entry, unless the key is already there.
  template <class K, class... Args>
  std::pair<iterator, bool> emplace(K&& key, Args&&... args) {
    if (const auto found = find(key); found != end()) return {found, false};
    const auto added = entries_.emplace(end(), std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                                        std::forward_as_tuple(std::forward<Args>(args)...));
    if (index_) {
      index_->emplace(added->first, added);
    } else {
      IndexIfWide();
    }
    return {added, true};
  }
  std::pair<iterator, bool> insert(value_type entry) { return emplace(entry.first, std::move(entry.second)); }
  template <std::input_iterator It>
  void insert(It first, It last) {
    for (; first != last; ++first) emplace(first->first, first->second);
  }

  iterator erase(const_iterator position) {
    if (index_) index_->erase(position->first);
    return entries_.erase(position);
  }
  iterator erase(const_iterator first, const_iterator last) {
    while (first != last) first = erase(first);
    return entries_.erase(last, last);
  }
  size_type erase(Lookup key) {
    const auto found = find(key);
    if (found == end()) return 0;
    erase(found);
    return 1;
  }
  void clear() noexcept {
    index_.reset();
    entries_.clear();
  }

  friend bool operator==(const OrderedMap& a, const OrderedMap& b) {
    return a.size() == b.size() && std::ranges::all_of(a, [&b](const value_type& entry) {
             const auto other = b.find(entry.first);
             return other != b.end() && other->second == entry.second;
           });
  }

 private:
  using Hash = std::conditional_t<std::is_same_v<Lookup, std::string_view>, TextHash, std::hash<Lookup>>;
  using Index = std::unordered_map<Lookup, iterator, Hash>;

  // Up to this width, comparing keys one by one beats hashing them.
  static constexpr size_type kWidestWithoutIndex = 16;

  void IndexIfWide() {
    if (size() <= kWidestWithoutIndex) return;
    auto index = std::make_unique<Index>(size());
    for (auto entry = begin(); entry != end(); ++entry) index->emplace(entry->first, entry);
    index_ = std::move(index);
  }

  template <class Self>
  static auto Find(Self& self, Lookup key) -> decltype(self.begin()) {
    if (!self.index_) {
      return std::find_if(self.begin(), self.end(), [&key](const value_type& entry) { return entry.first == key; });
    }
    const auto found = self.index_->find(key);
    if (found == self.index_->end()) return self.end();
    return found->second;
  }

  template <class Self>
  static auto& At(Self& self, Lookup key) {
    const auto found = self.find(key);
    if (found == self.end()) throw std::out_of_range("the map has no such key");
    return found->second;
  }

  Entries entries_;
  std::unique_ptr<Index> index_;  // text keys view the entries' own
};

}  // namespace storyshell
