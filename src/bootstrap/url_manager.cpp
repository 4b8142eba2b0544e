#include "bootstrap/url_manager.h"

#include <exception>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/http/url.h"
#include "platform/log/masking.h"

namespace storyshell {
namespace {

using Parameters = OrderedMap<std::string, std::string>;

// The parameters that the last scene change took with it.
struct Dropped : EngineService {
  std::optional<Parameters> parameters;
};

NullableText ValueOf(const std::optional<Parameters>& parameters, std::string_view key) {
  return parameters && parameters->contains(key) ? NullableText(parameters->at(key)) : std::nullopt;
}

bool IsAbsolute(std::string_view url) {
  const std::string scheme = ToLowerAscii(url.substr(0, url.find(':')));
  const bool has_scheme = scheme.size() < url.size() && scheme.find_first_of("abcdefghijklmnopqrstuvwxyz") == 0 &&
                          scheme.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789+-.") == std::string::npos;
  if (!has_scheme) return false;
  if (scheme != "http" && scheme != "https") return true;
  const std::string_view rest = url.substr(scheme.size() + 1);
  return rest.starts_with("//") && rest.size() > 2 && rest.find_first_of("/?#:", 2) != 2;
}

// Decoding these would change how the query splits, or put a control character into a value.
bool StaysEscaped(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) ||
         std::u32string_view(U"#$%&+,/;=?@\\").find(c) != std::u32string_view::npos;
}

// The query of the launch URL, from the text that SetToken reads. Nothing when it is not an absolute URL.
std::optional<std::string> QueryOf(std::string_view text) {
  const std::string url(Trim(ReplaceAll(text, "/#", "")));
  if (!IsAbsolute(url)) return std::nullopt;
  const std::size_t mark = url.find('?');
  if (mark == std::string::npos) return "";
  const std::string_view query = std::string_view(url).substr(mark + 1);
  return PercentDecode(query.substr(0, query.find('#')), StaysEscaped);
}

std::string KeyOf(std::string_view piece) { return ToLowerAscii(piece.substr(0, piece.find('='))); }

Parameters ParametersOf(std::string_view text) {
  const std::optional<std::string> query = QueryOf(text);
  if (!query) throw std::invalid_argument("the launch URL is not an absolute URL");
  Parameters parameters;
  for (const std::string_view piece : Split(*query, '&')) {
    const auto parts = Split(piece, '=');
    if (parts.size() < 2) throw std::invalid_argument("the launch URL has a query piece without \"=\"");
    const std::string key = KeyOf(piece);
    if (!parameters.emplace(key, parts[1]).second) {
      throw std::invalid_argument("the launch URL repeats the parameter \"" + key + '"');
    }
  }
  return parameters;
}

// The password of the URL's own user part, as in "https://user:password@host/"; empty if there is none.
std::string PasswordOf(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return "";
  const std::string_view authority =
      url.substr(scheme_end + 3, url.find_first_of("/?#", scheme_end + 3) - scheme_end - 3);
  const std::string_view user_part = authority.substr(0, authority.rfind('@'));
  const std::size_t colon = user_part.find(':');
  return user_part.size() == authority.size() || colon == std::string_view::npos
             ? ""
             : std::string(user_part.substr(colon + 1));
}

// Unescaping can cut a secret into further parameters: those are the ones whose keys `masked_text`, read as the
// parameters are, lacks. And what the masker took for a secret may run past where the parameter ends, as a user part
// cut by an "=" does: a value that it changed, other than as it masks the value alone, is masked whole.
std::string Listing(const Parameters& parameters, std::string_view masked_text) {
  const std::string query = QueryOf(masked_text).value_or("");
  std::map<std::string, std::string_view, std::less<>> shown;
  for (const std::string_view piece : Split(query, '&')) {
    const auto parts = Split(piece, '=');
    shown.try_emplace(KeyOf(piece), parts.size() < 2 ? "" : parts[1]);
  }

  std::string lines;
  for (const auto& [key, value] : parameters) {
    const auto shown_value = shown.find(key);
    const bool cut_off = shown_value == shown.end();
    const bool hidden =
        cut_off || IsSecretName(key) || (shown_value->second != value && MaskSecrets(value) != shown_value->second);
    lines += Concat('[', cut_off ? Mask(key) : key, "] => ", hidden ? Mask(value) : value, '\n');
  }
  return lines;
}

}  // namespace

void UrlManager::SetToken(const NullableText& url) {
  const std::string& deep_link = Engine::Current().deep_link_url;
  const NullableText chosen = deep_link.empty() ? url : deep_link;
  if (!chosen) throw std::invalid_argument("the launch URL is missing");
  if (chosen->empty()) return;

  const bool stays_escaped = UnescapeUrl(*chosen).find(' ') != std::string::npos;
  const auto text = [&](const std::string& url) { return stays_escaped ? url : UnescapeUrl(url); };
  // The values under secret names are remembered as they are read here, so that the log masks each whole, even where
  // an ordinary line would end it, as at a blank.
  Parameters read;
  std::exception_ptr refused;
  try {
    read = ParametersOf(text(*chosen));
  } catch (const std::invalid_argument&) {
    refused = std::current_exception();
  }
  std::vector<std::string> secrets;
  if (std::string password = PasswordOf(text(*chosen)); !password.empty()) secrets.push_back(std::move(password));
  for (const auto& [key, value] : read) {
    if (IsSecretName(key)) secrets.push_back(value);
  }
  // A refused URL leaves the launch as it was; what it holds is remembered among the secrets that come and go.
  if (refused) {
    for (const std::string& secret : secrets) RememberSecret(secret);
  } else {
    RememberLaunchSecrets(secrets);
  }
  // Masked first: once it is unescaped, nothing tells where a secret ends.
  const std::string masked = text(MaskSecrets(*chosen));
  Logger::Log("url:", masked);
  if (refused) std::rethrow_exception(refused);

  const Parameters& parameters = Token.emplace(std::move(read));
  Logger::Log("获取token", deep_link, ' ', [&] { return Listing(parameters, masked); });
}

NullableText UrlManager::GetToken(std::string_view token) const { return ValueOf(Token, token); }

NullableText UrlManager::LastKnown(std::string_view token) const {
  return ValueOf(Token ? Token : Engine::Current().Service<Dropped>().parameters, token);
}

void UrlManager::OnDestroy() {
  if (Token) Engine::Current().Service<Dropped>().parameters = Token;
}

}  // namespace storyshell
