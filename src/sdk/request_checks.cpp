#include "sdk/request_checks.h"

#include <stdexcept>

#include "records/record_cache.h"

namespace storyshell {

bool RequestCheck::Passes(const Json& request) const { return HasText(request, member); }

bool HasText(const Json& object, std::string_view member) {
  const Json& value = MemberOrNull(object, member);
  return value.is_string() ? !value.get_ref<const std::string&>().empty() : !value.is_null();
}

void Require(const Json& request, std::initializer_list<RequestCheck> checks) {
  for (const RequestCheck& check : checks) {
    if (!check.Passes(request)) throw std::invalid_argument(check.error);
  }
}

void RequireText(std::string_view value, const RequestCheck& check) {
  if (value.empty()) throw std::invalid_argument(check.error);
}

void AddRoleToken(const JsonRef& request) { request["sKey"] = RoleToken(); }

void Authorise(const JsonRef& request, std::initializer_list<RequestCheck> checks) {
  AddRoleToken(request);
  Require(*request, {check::kToken});
  Require(*request, checks);
}

}  // namespace storyshell
