#pragma once

#include <filesystem>
#include <string>

namespace storyshell::demo {

// A throwaway self-signed certificate, good for a week. Its private key exists only in memory.
class Certificate {
 public:
  // Valid for localhost and 127.0.0.1.
  static Certificate ForLoopback();
  // Valid for this host name alone.
  static Certificate ForName(const std::string& host_name);
  // With this subject CN, if not empty, and these subjectAltNames ("DNS:a.test,IP:127.0.0.1"), if not empty.
  static Certificate WithNames(const std::string& common_name, const std::string& alternative_names);

  // Writes the certificate, without its key, as a file for Settings::ca_file, and returns `file`.
  std::filesystem::path WriteCaFile(std::filesystem::path file) const;

  const std::string& pem() const { return pem_; }
  const std::string& private_key_pem() const { return private_key_pem_; }

 private:
  Certificate(const std::string& common_name, const std::string& alternative_names);

  std::string pem_;
  std::string private_key_pem_;
};

}  // namespace storyshell::demo
