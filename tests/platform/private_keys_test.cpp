#include "platform/crypto/private_keys.h"

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/storage/files.h"
#include "platform/text/concat.h"
#include "platform/text/text.h"
#include "tests/support/engine_test.h"

namespace storyshell {
namespace {

// What a shell command in `folder` prints. Throws unless it succeeds.
std::string Output(const TempFolder& folder, const std::string& command) {
  FILE* pipe = popen(Concat("cd '", folder.path().string(), "' && (", command, ") 2>/dev/null").c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot start a shell");
  std::string output;
  for (int c = 0; (c = std::fgetc(pipe)) != EOF;) output += static_cast<char>(c);
  if (pclose(pipe) != 0 || output.empty()) throw std::runtime_error(Concat("failed: ", command));
  return output;
}

struct Key {
  std::string kind;
  std::string pem;
};

// Real keys of each kind in each of the forms that the tools write, made once.
const std::vector<Key>& Keys() {
  static const std::vector<Key> keys = [] {
    const TempFolder folder;
    Output(folder, "openssl genpkey -algorithm rsa -pkeyopt rsa_keygen_bits:2048 -out rsa.pem && cat rsa.pem");
    std::vector<Key> made;
    for (auto [kind, command] : std::vector<std::pair<std::string, std::string>>{
             {"RSA in PKCS #8", "cat rsa.pem"},
             {"RSA in its own form", "openssl rsa -in rsa.pem -traditional"},
             {"RSA in its own form, encrypted", "openssl rsa -in rsa.pem -traditional -aes128 -passout pass:x"},
             {"RSA in PKCS #8, encrypted", "openssl pkcs8 -topk8 -in rsa.pem -passout pass:x"},
             {"EC in PKCS #8", "openssl genpkey -algorithm ec -pkeyopt ec_paramgen_curve:P-256"},
             {"EC in its own form", "openssl ecparam -genkey -name prime256v1 -noout"},
             {"DSA in its own form", "openssl dsaparam -genkey -noout 1024"},
             {"Ed25519 in PKCS #8", "openssl genpkey -algorithm ed25519"},
             {"Ed25519 in PKCS #8, encrypted",
              "openssl genpkey -algorithm ed25519 | openssl pkcs8 -topk8 -passout pass:x"},
             {"Ed25519 in OpenSSH's form", "ssh-keygen -q -t ed25519 -N '' -f ssh && cat ssh"},
         }) {
      made.push_back({std::move(kind), Output(folder, command)});
    }
    return made;
  }();
  return keys;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines, std::string_view before, std::string_view after) {
  std::string text;
  for (const std::string& line : lines) text += Concat(before, line, after);
  return text;
}

std::string Wide(const std::string& text, bool big_endian, bool with_mark) {
  std::string wide = with_mark ? (big_endian ? "\xfe\xff" : "\xff\xfe") : "";
  for (const char c : text) wide += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
  return wide;
}

using Form = std::function<std::string(const std::string& pem)>;

// The ways a key is written down, copied or cut short.
const std::vector<std::pair<std::string, Form>> kForms = {
    {"as written", [](const std::string& pem) { return pem; }},
    {"with CR LF", [](const std::string& pem) { return ReplaceAll(pem, "\n", "\r\n"); }},
    {"indented", [](const std::string& pem) { return Joined(LinesOf(pem), "\t  ", "\n"); }},
    {"as a comment", [](const std::string& pem) { return Joined(LinesOf(pem), "# ", "\n"); }},
    {"quoted in a mail", [](const std::string& pem) { return Joined(LinesOf(pem), "> ", "\n"); }},
    {"in a C++ comment", [](const std::string& pem) { return Joined(LinesOf(pem), "// ", "\n"); }},
    {"as quoted lines",
     [](const std::string& pem) { return Concat("[\n", Joined(LinesOf(pem), "  \"", "\",\n"), "]"); }},
    {"in YAML",
     [](const std::string& pem) { return Concat("key: |\n", Joined(LinesOf(pem), "  ", "\n"), "next: 1\n"); }},
    {"on one line", [](const std::string& pem) { return Concat("KEY=\"", Joined(LinesOf(pem), "", " "), "\"\n"); }},
    {"in JSON",
     [](const std::string& pem) { return Concat(R"({"key": ")", Joined(LinesOf(pem), "", "\\n"), R"("})"); }},
    {"in JSON held in JSON",
     [](const std::string& pem) {
       return Concat(R"({"config": "{\"key\": \")", Joined(LinesOf(pem), "", "\\\\n"), R"(\"}"})");
     }},
    {"in JSON that escapes /",
     [](const std::string& pem) {
       return Concat(R"({"key": ")", ReplaceAll(Joined(LinesOf(pem), "", "\\r\\n"), "/", "\\/"), R"("})");
     }},
    {"in an XML attribute",
     [](const std::string& pem) { return Concat(R"(<key value=")", Joined(LinesOf(pem), "", "&#10;"), R"("/>)"); }},
    {"in an XML element",
     [](const std::string& pem) {
       return Concat("<config>\n  <key>", Joined(LinesOf(pem), "", "&#xD;&#xA;"), "</key>\n</config>\n");
     }},
    {"in an XML element, as lines",
     [](const std::string& pem) { return Concat("<config><key>\n", pem, "</key></config>\n"); }},
    {"in HTML", [](const std::string& pem) { return Concat("<p>", Joined(LinesOf(pem), "", "<br>"), "</p>"); }},
    {"as a JavaScript concatenation",
     [](const std::string& pem) {
       return Concat("const key =\n", Joined(LinesOf(pem), "  \"", "\\n\" +\n"), "  \"\";\n");
     }},
    {"as a Java concatenation",
     [](const std::string& pem) {
       return Concat("String key = \"\"\n", Joined(LinesOf(pem), "    + \"", "\\n\"\n"), ";\n");
     }},
    {"as a Pascal concatenation",
     [](const std::string& pem) {
       return Concat("Key =\n", Joined(LinesOf(pem), "    '", "'#13#10+\n"), "    '';\n");
     }},
    {"as a C string",
     [](const std::string& pem) {
       return Concat("const char* kKey =\n", Joined(LinesOf(pem), "    \"", "\\n\"\n"), ";\n");
     }},
    {"in a patch that adds it", [](const std::string& pem) { return Joined(LinesOf(pem), "+", "\n"); }},
    {"without its END line", [](const std::string& pem) { return pem.substr(0, pem.rfind("-----END")); }},
    {"cut in its body's second line",
     [](const std::string& pem) {
       std::size_t at = pem.find('\n') + 1;  // the body's first line, after any headers and the blank line after them
       while (pem.find(':', at) < pem.find('\n', at) || pem[at] == '\n') at = pem.find('\n', at) + 1;
       return pem.substr(0, pem.find('\n', at) + 33);
     }},
    {"followed by a NUL byte", [](const std::string& pem) { return pem + '\0'; }},
    {"among zeros",
     [](const std::string& pem) { return Concat(std::string(4096, '\0'), pem, std::string(4096, '\0')); }},
    {"in UTF-16, little-endian, with its mark", [](const std::string& pem) { return Wide(pem, false, true); }},
    {"in UTF-16, little-endian", [](const std::string& pem) { return Wide(pem, false, false); }},
    {"in UTF-16, after an odd byte", [](const std::string& pem) { return Concat("x", Wide(pem, false, false)); }},
    {"in UTF-16, big-endian, with its mark", [](const std::string& pem) { return Wide(pem, true, true); }},
    {"in UTF-16, big-endian", [](const std::string& pem) { return Wide(pem, true, false); }},
    {"in UTF-16 JSON",
     [](const std::string& pem) {
       return Wide(Concat(R"({"key": ")", Joined(LinesOf(pem), "", "\\n"), R"("})"), false, true);
     }},
};

TEST(PemPrivateKeys, FindsEveryKindOfKeyInEveryForm) {
  for (const auto& [kind, pem] : Keys()) {
    for (const auto& [form, write] : kForms) {
      EXPECT_TRUE(HoldsPemPrivateKey(AsBytes(write(pem)))) << kind << ", " << form;
    }
  }
}

TEST(PemPrivateKeys, FindsAKeyThatSpansPieces) {
  const std::string pem = Keys().front().pem;
  for (const std::string& file : {Concat(std::string(100'000, 'a'), pem), Wide(Concat("a", pem), false, true),
                                  Concat("x", Wide(Concat(std::string(100'000, 'a'), pem), true, false))}) {
    for (std::size_t cut = 8; cut < file.size(); cut += std::max<std::size_t>(file.size() / 200, 1)) {
      PemPrivateKeyFinder finder;
      finder.Search(AsBytes(file).first(cut));
      EXPECT_TRUE(finder.Search(AsBytes(file).subspan(cut))) << file.size() << " cut at " << cut;
    }
  }
}

TEST(PemPrivateKeys, LeavesWhatIsNoKeyAndWhatCompiledCodeEmbeds) {
  const TempFolder folder;
  const std::string key = Keys().front().pem;
  WriteFileAtomically(folder / "key.pem", AsBytes(key));
  const std::string public_key = Output(folder, "openssl pkey -in key.pem -pubout");
  const std::string certificate = Output(folder, "openssl req -x509 -new -key key.pem -subj /CN=x -days 1");
  const std::string elf_header = Concat(std::string_view("\177ELF\2\1\1"), std::string(57, '\0'));
  for (const std::string& text : {
           std::string("Paste the key after -----BEGIN PRIVATE KEY----- here, and end with -----END PRIVATE KEY-----."),
           std::string("const char* kBegin = \"-----BEGIN RSA PRIVATE KEY-----\";\nconst int kLines = 26;\n"),
           std::string("-----BEGIN PRIVATE KEY-----\nbm90IGEga2V5\n-----END PRIVATE KEY-----\n"),
           // How every RSA key of 2048 bits in PKCS #8 starts, as a guide shows it.
           std::string("-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC...\n-----END PRIVATE KEY-----\n"),
           // A guide to the encrypted form, in prose and in a program: no Base64 after the headers.
           std::string(
               "-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,0123456789ABCDEF\n\n"
               "What follows the headers is the key, encrypted with the cipher that they name, and written in "
               "Base64 as any other key is. Decrypt it with the pass phrase before you load it anywhere.\n"),
           std::string(
               "BEGIN = '-----BEGIN RSA PRIVATE KEY-----'\nHEADER = 'Proc-Type: 4,ENCRYPTED'\n\n"
               "def is_encrypted(text):\n    return text.startswith(BEGIN) and HEADER in text.splitlines()[1]\n"
               "\ndef decrypt(text, passphrase):\n    raise NotImplementedError('use the cryptography package')\n"),
           public_key,
           ReplaceAll(public_key, "PUBLIC", "PRIVATE"),
           certificate,
           ReplaceAll(certificate, "CERTIFICATE", "PRIVATE KEY"),
           Wide(ReplaceAll(certificate, "CERTIFICATE", "PRIVATE KEY"), false, true),
           Concat(elf_header, key),
           Concat("!<arch>\n", key),
       }) {
    EXPECT_FALSE(HoldsPemPrivateKey(AsBytes(text))) << text;
  }
  PemPrivateKeyFinder library;
  EXPECT_FALSE(library.Search(AsBytes(elf_header)));
  EXPECT_FALSE(library.Search(AsBytes(key)));
}

}  // namespace
}  // namespace storyshell
