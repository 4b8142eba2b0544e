#include "demo/backend/certificate.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>

#include "platform/storage/files.h"
#include "platform/text/concat.h"

namespace storyshell::demo {
namespace {

constexpr std::chrono::seconds kLifetime = std::chrono::weeks(1);
constexpr std::chrono::seconds kClockTolerance = std::chrono::hours(1);

void Require(bool succeeded) {
  if (!succeeded) throw std::runtime_error("the certificate could not be made");
}

template <class T, class Free>
std::unique_ptr<T, Free> Own(T* object, Free free) {
  Require(object != nullptr);
  return {object, free};
}

void AddExtension(X509* certificate, int id, const std::string& value) {
  const auto extension = Own(X509V3_EXT_conf_nid(nullptr, nullptr, id, value.c_str()), X509_EXTENSION_free);
  Require(X509_add_ext(certificate, extension.get(), -1));
}

void AddNameEntry(X509_NAME* name, int id, const std::string& text) {
  Require(
      X509_NAME_add_entry_by_NID(name, id, MBSTRING_UTF8, AsBytes(text).data(), static_cast<int>(text.size()), -1, 0));
}

// Issuers are found by name, so no two certificates share one.
void NameItself(X509* certificate, const std::string& common_name) {
  X509_NAME* name = X509_get_subject_name(certificate);
  AddNameEntry(name, NID_organizationName, Concat("storyshell loopback ", std::random_device()()));
  if (!common_name.empty()) AddNameEntry(name, NID_commonName, common_name);
  Require(X509_set_issuer_name(certificate, name));
}

std::string TextWrittenBy(auto write) {
  const auto memory = Own(BIO_new(BIO_s_mem()), BIO_free);
  Require(write(memory.get()));
  char* text = nullptr;
  const auto size = static_cast<std::size_t>(BIO_get_mem_data(memory.get(), &text));
  return {text, size};
}

}  // namespace

Certificate Certificate::ForLoopback() { return {"", "DNS:localhost,IP:127.0.0.1"}; }

Certificate Certificate::ForName(const std::string& host_name) { return {"", "DNS:" + host_name}; }

Certificate Certificate::WithNames(const std::string& common_name, const std::string& alternative_names) {
  return {common_name, alternative_names};
}

Certificate::Certificate(const std::string& common_name, const std::string& alternative_names) {
  const auto key = Own(EVP_EC_gen("P-256"), EVP_PKEY_free);
  const auto owned = Own(X509_new(), X509_free);
  X509* certificate = owned.get();
  Require(X509_set_version(certificate, X509_VERSION_3) && ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1) &&
          X509_gmtime_adj(X509_getm_notBefore(certificate), -kClockTolerance.count()) &&
          X509_gmtime_adj(X509_getm_notAfter(certificate), kLifetime.count()) &&
          X509_set_pubkey(certificate, key.get()));
  NameItself(certificate, common_name);
  if (!alternative_names.empty()) AddExtension(certificate, NID_subject_alt_name, alternative_names);
  Require(X509_sign(certificate, key.get(), EVP_sha256()));

  pem_ = TextWrittenBy([&](BIO* out) { return PEM_write_bio_X509(out, certificate); });
  private_key_pem_ = TextWrittenBy(
      [&](BIO* out) { return PEM_write_bio_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
}

std::filesystem::path Certificate::WriteCaFile(std::filesystem::path file) const {
  WriteFileAtomically(file, AsBytes(pem_), Durability::kSurvivesKill);
  return file;
}

}  // namespace storyshell::demo
