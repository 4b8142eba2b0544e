/*
 * Finds and appends entries in the goods list of a TidyArrays; an absent list means no match for
 * the one and an error for the other.
 */
#include "datastore/models.h"

#include <algorithm>
#include <stdexcept>

#include "platform/engine.h"

namespace storyshell {

ArraysGoods* TidyArrays::GetArraysGoodsById(std::int32_t goodId) {
  if (!goods) return nullptr;
  const auto found = std::ranges::find(*goods, goodId, &ArraysGoods::goodId);
  return found == goods->end() ? nullptr : &*found;
}

void TidyArrays::AddGoodsToArrays(std::int32_t goodsId, std::int32_t value) {
  if (!goods) throw std::logic_error("the record has no list of goods");
  // Duplicates are not checked: a second entry with the same id is stored, but GetArraysGoodsById
  // keeps returning the first.
  goods->push_back({goodsId, value, value == 1 ? Engine::Current().time().LocalTicks() : 0});
}

}  // namespace storyshell
