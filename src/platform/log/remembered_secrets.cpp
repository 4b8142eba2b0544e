/*
 * Keeps the secrets to be masked in one mutex-guarded store and finds them in readings of a line.
 * A change to the store only drops the built index; the next call of Now builds a new one under
 * the lock and shares it until the next change. Mark then works on that index without the lock: it
 * slides over the text comparing eight-byte heads, notes which forms may stand there, and searches
 * in full for those alone.
 */
#include "platform/log/remembered_secrets.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

#include "platform/log/masking.h"
#include "platform/text/text.h"

namespace storyshell {

// A remembered secret as it may stand in a line: also with "/" escaped, as some JSON writers do. Built once, when it
// is remembered.
struct RememberedSecret {
  // The secret as given is the first form, which RememberSecret and RememberLaunchSecrets rely on
  // when they look for duplicates.
  explicit RememberedSecret(std::string_view secret) : forms{std::string(secret)} {
    if (secret.find('/') != std::string_view::npos) forms.push_back(ReplaceAll(secret, "/", "\\/"));
  }
  std::vector<std::string> forms;
};

namespace {

constexpr std::size_t kHeadSize = sizeof(std::uint64_t);
// Both secrets and texts are read eight bytes at a time, so a shorter secret would be read past
// its end.
static_assert(kShortestRememberedSecret >= kHeadSize);

// Copied rather than cast, since `bytes` may have any alignment. The byte order does not matter,
// as heads are only compared with each other.
std::uint64_t HeadAt(const char* bytes) {
  std::uint64_t head = 0;
  std::memcpy(&head, bytes, kHeadSize);
  return head;
}

void MarkEach(const Reading& reading, const std::string& form, std::vector<bool>& is_secret) {
  const std::string_view text = reading.text();
  for (std::size_t at = 0; at + form.size() <= text.size();) {
    const void* found = memmem(text.data() + at, text.size() - at, form.data(), form.size());
    if (found == nullptr) break;
    const auto place = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    // The end is the origin of the byte after the secret, so an escape is marked whole: if the
    // secret's last byte was read from "%2F", all three bytes of it are marked.
    for (std::size_t i = reading.Origin(place); i < reading.Origin(place + form.size()); ++i) is_secret[i] = true;
    at = place + form.size();
  }
}

struct RememberedSecrets {
  // Under `mutex`. `forms` is rebuilt when a line is masked after a change, so that remembering many secrets in a row,
  // as a list of players' tokens does, costs one rebuild.
  std::mutex mutex;
  std::deque<std::shared_ptr<const RememberedSecret>> oldest_first;
  std::vector<std::shared_ptr<const RememberedSecret>> launch;  // replaced as a whole, so never crowded out
  std::shared_ptr<const RememberedForms> forms;                 // none after a change
};

RememberedSecrets& Remembered() {
  static RememberedSecrets secrets;
  return secrets;
}

}  // namespace

std::shared_ptr<const RememberedForms> RememberedForms::Now() {
  RememberedSecrets& secrets = Remembered();
  const std::scoped_lock lock(secrets.mutex);
  // Built while the lock is held, so threads that arrive together share one build. A caller's
  // pointer keeps its index alive after a later change resets this one.
  if (!secrets.forms) secrets.forms = std::make_shared<const RememberedForms>(secrets.oldest_first, secrets.launch);
  return secrets.forms;
}

// Any slot will do: a collision costs a look-up, not a search.
std::size_t RememberedForms::Slot(std::uint64_t head) { return (head * 0x9E3779B97F4A7C15U) >> (64 - kSlotBits); }

RememberedForms::RememberedForms(const std::deque<std::shared_ptr<const RememberedSecret>>& rotating,
                                 const std::vector<std::shared_ptr<const RememberedSecret>>& launch)
    : secrets_(rotating.begin(), rotating.end()) {
  secrets_.insert(secrets_.end(), launch.begin(), launch.end());
  // The pointers to the forms stay valid because `secrets_` shares ownership of the secrets, even
  // once the store has dropped them.
  for (const auto& secret : secrets_) {
    for (const std::string& form : secret->forms) {
      heads_.emplace_back(HeadAt(form.data()), forms_.size());
      maybe_head_[Slot(heads_.back().first)] = true;
      forms_.push_back(&form);
    }
  }
  // Sorted by head and then by index, so that the forms with the same head stand together for the
  // binary search in Mark.
  std::ranges::sort(heads_);
}

void RememberedForms::Mark(const Reading& reading, std::vector<bool>& is_secret) const {
  const std::string_view text = reading.text();
  if (forms_.empty() || text.size() < kHeadSize) return;
  std::vector<bool> may_stand(forms_.size());
  for (std::size_t at = 0; at + kHeadSize <= text.size(); ++at) {
    const std::uint64_t head = HeadAt(text.data() + at);
    // A clear slot proves that no form begins with this head. A set one may belong to another
    // head, so the sorted list decides.
    if (!maybe_head_[Slot(head)]) continue;
    for (auto form = std::ranges::lower_bound(heads_, std::pair{head, std::size_t{0}});
         form != heads_.end() && form->first == head; ++form) {
      // Only noted here, so that a form whose head occurs many times is still searched for once.
      may_stand[form->second] = true;
    }
  }
  for (std::size_t index = 0; index < forms_.size(); ++index) {
    if (may_stand[index]) MarkEach(reading, *forms_[index], is_secret);
  }
}

void RememberSecret(std::string_view secret) {
  if (secret.size() < kShortestRememberedSecret) return;
  RememberedSecrets& secrets = Remembered();
  const std::scoped_lock lock(secrets.mutex);
  // Repeating the newest secret changes nothing, so the index is kept.
  if (!secrets.oldest_first.empty() && secrets.oldest_first.back()->forms.front() == secret) return;
  // A secret known from earlier moves to the back and counts as new again, instead of taking two
  // places.
  std::erase_if(secrets.oldest_first, [&](const auto& known) { return known->forms.front() == secret; });
  secrets.oldest_first.push_back(std::make_shared<const RememberedSecret>(secret));
  if (secrets.oldest_first.size() > kMostRememberedSecrets) secrets.oldest_first.pop_front();
  secrets.forms.reset();
}

void RememberLaunchSecrets(const std::vector<std::string>& secrets) {
  std::vector<std::shared_ptr<const RememberedSecret>> launch;
  // Past the limit the first secrets are kept and later ones ignored, unlike in RememberSecret,
  // where the oldest give way.
  for (const std::string& secret : secrets) {
    const bool known = std::ranges::any_of(launch, [&](const auto& kept) { return kept->forms.front() == secret; });
    if (secret.size() >= kShortestRememberedSecret && !known && launch.size() < kMostRememberedSecrets) {
      launch.push_back(std::make_shared<const RememberedSecret>(secret));
    }
  }
  RememberedSecrets& remembered = Remembered();
  const std::scoped_lock lock(remembered.mutex);
  remembered.launch = std::move(launch);
  remembered.forms.reset();
}

}  // namespace storyshell
