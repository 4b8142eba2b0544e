#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bootstrap/singleton_mono.h"
#include "platform/json/ordered_map.h"
#include "platform/text/text.h"

namespace storyshell {

// The launch parameters: the launch URL's query, by lower-cased key.
class UrlManager : public SingletonMono<UrlManager> {
 public:
  // Null until the first SetToken that completes.
  std::optional<OrderedMap<std::string, std::string>> Token;

  // Replaces the parameters with those of `url`, or of the app's deep link if there is one. An empty URL changes
  // nothing. Throws std::invalid_argument, also changing nothing, for a URL that is null or not absolute, a query piece
  // without "=" (so also for no query at all) and a repeated key.
  void SetToken(const NullableText& url);

  // Null when there is no such parameter. `token` is compared exactly.
  NullableText GetToken(std::string_view token) const;
  // The same, but when a scene change has dropped the parameters, from those that it dropped.
  NullableText LastKnown(std::string_view token) const;

 protected:
  void OnDestroy() override;
};

}  // namespace storyshell
