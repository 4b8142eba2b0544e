#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace storyshell {

// `secret` with every character but the last four written as "*". A byte that is not part of a UTF-8 character counts
// as a character of its own, so that no byte of a secret shows unless it is among the last four.
std::string Mask(std::string_view secret);

// Whether a member, query key or path of this name holds a secret: whatever ends in "token" or "tokens", says
// "password", "passwd", "secret" or "session", "sKey", the object-storage credentials and the chat protocol's keys.
// The name is taken as a reader of a launch URL's query may take it: in any case, with "/#" dropped, escapes decoded
// (those of JSON held as text too), and blanks, "+", "_" and "-" left out. Of a path, each name counts, also one in
// brackets, since all that lies under a secret is secret: "R.targetTokens[0]", "R.tokens.alice" and "a[token]" hold
// secrets.
bool IsSecretName(std::string_view name);
// `text` masked whole if `name` holds a secret: for a value that a line shows apart from its name, or that may run over
// several lines.
std::string MaskIfSecret(std::string_view name, std::string text);

// `line` with every secret masked. The log does this to each line, so no caller needs to. A secret is
//  - the value under a secret name, or under a path that IsSecretName accepts, whole: in JSON, in JSON held as text
//    to any depth, in a URL's query (whose key runs back to the start of its query piece), or in a "[name] => value"
//    or "name: value" listing, where any line may start an entry, and a list or an object goes on over the lines that
//    follow; any of these may be percent-encoded, to any depth. A name is read whole between the quotes of a member
//    name, between "[" and "] => ", and from a line's start to ": " (a word or two), so that "pass word" and
//    "to/#ken" count;
//  - the user part of a URL: "user:password@" anywhere, "user@" only after the "//" that opens an authority;
//  - the "bizContentValue" of a request that edits a path with a secret name;
//  - a value given to RememberSecret, wherever it stands, also escaped.
// Reads the line once for all remembered secrets, and again only for those whose first bytes it holds; linear in the
// line's length, and holding at most about four times the line.
std::string MaskSecrets(std::string line);

// None shorter than this is remembered, since it could be an ordinary word; nor more than this many at a time.
inline constexpr std::size_t kShortestRememberedSecret = 8;
inline constexpr std::size_t kMostRememberedSecrets = 1024;

// For a secret that may show without its name, say echoed in a server's error message. The most recent ones are kept.
// Any thread.
void RememberSecret(std::string_view secret);
// The secrets of the current launch, in place of those of the last one. Kept apart from RememberSecret's, so that no
// number of those crowds them out, and searched for in the same single reading of a line. Any thread.
void RememberLaunchSecrets(const std::vector<std::string>& secrets);

}  // namespace storyshell
