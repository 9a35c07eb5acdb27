// Positions of the entries that remain in an array whose deleted entries stay in place as
// gaps: the slot of the n-th remaining entry and the removal of one, each in logarithmic
// time (a Fenwick tree of remaining counts), so that deleting does not renumber the others.
#pragma once

#include <cstddef>
#include <vector>

class LivePositions {
 public:
  std::size_t slotCount() const { return live_.size(); }
  std::size_t liveCount() const { return liveCount_; }
  bool isLive(std::size_t slot) const { return live_[slot] != 0; }

  // A remaining entry in a new slot at the end. Throws std::bad_alloc, changing nothing.
  void append() {
    tree_.reserve(tree_.size() + 1);
    live_.push_back(1);
    const std::size_t node = live_.size();  // 1-based
    // The node counts the slots (node - lowest bit, node]: its own and its children's.
    tree_.push_back(1 + prefix(node - 1) - prefix(node - lowestBit(node)));
    ++liveCount_;
  }
  // Takes back the last append().
  void dropLast() {
    live_.pop_back();
    tree_.pop_back();
    --liveCount_;
  }
  void remove(std::size_t slot) {
    live_[slot] = 0;
    --liveCount_;
    for (std::size_t node = slot + 1; node <= tree_.size(); node += lowestBit(node))
      --tree_[node - 1];
  }
  // The slot of the entry at `position` (0-based, below liveCount()).
  std::size_t slotAt(std::size_t position) const {
    std::size_t node = 0;
    std::size_t left = position + 1;
    for (std::size_t step = highestBit(tree_.size()); step != 0; step >>= 1) {
      if (node + step <= tree_.size() && tree_[node + step - 1] < left) {
        node += step;
        left -= tree_[node - 1];
      }
    }
    return node;
  }
  // The number of remaining entries in the slots before `slot`.
  std::size_t liveBefore(std::size_t slot) const { return prefix(slot); }
  // All of `count` slots remaining, after the array was closed up.
  void reset(std::size_t count) {
    live_.assign(count, 1);
    tree_.assign(count, 0);
    for (std::size_t node = 1; node <= count; ++node) {
      tree_[node - 1] += 1;
      const std::size_t parent = node + lowestBit(node);
      if (parent <= count) tree_[parent - 1] += tree_[node - 1];
    }
    liveCount_ = count;
  }

 private:
  static std::size_t lowestBit(std::size_t n) { return n & (~n + 1); }
  static std::size_t highestBit(std::size_t n) {
    std::size_t bit = 1;
    while (bit <= n / 2) bit <<= 1;
    return n == 0 ? 0 : bit;
  }
  // The number of remaining entries in the first `nodes` slots.
  std::size_t prefix(std::size_t nodes) const {
    std::size_t sum = 0;
    for (; nodes != 0; nodes -= lowestBit(nodes)) sum += tree_[nodes - 1];
    return sum;
  }

  std::vector<std::size_t> tree_;
  std::vector<unsigned char> live_;
  std::size_t liveCount_ = 0;
};
