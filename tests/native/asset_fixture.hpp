/*
 * Each listed file is compressed and its path kept, then the chosen scripts are hashed, and only
 * then is a slot sought for each path and the table filled in. Hash sources are views into strings
 * the object owns, so the table is to be used only while its owner lives. Failures in libsodium or
 * Brotli, or a script absent from the files, end construction with an exception.
 */
#pragma once
// Builds an in-memory asset table for tests the way the build does: Brotli-compressed files in a
// perfect-hash table, with the SHA-256 hash sources of the given scripts.
#include <brotli/encode.h>
#include <sodium.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/asset_table.hpp"

namespace corvanith::testing {

inline std::string sha256_source(const std::string& bytes) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium");
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // The length macro counts the closing zero byte: a 32-byte digest gives 44 characters with
  // padding, so 45 in all.
  char text[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(text, sizeof text, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(text) + "'";
}

inline std::vector<unsigned char> brotli(const std::string& bytes) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16);
  // Passed in as the room available and set to the bytes written, which is why the buffer is cut
  // to it afterwards.
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const uint8_t*>(bytes.data()), &size, out.data())) {
    throw std::runtime_error("brotli");
  }
  out.resize(size);
  return out;
}

class OwnedAssetTable {
 public:
  OwnedAssetTable(const std::map<std::string, std::string>& files, const std::vector<std::string>& scripts) {
    for (const auto& [path, bytes] : files) {
      paths_.push_back(path);
      data_.push_back(brotli(bytes));
    }
    // The hash covers the uncompressed bytes, since that is the text a content policy checks.
    for (const auto& script : scripts) hash_text_.push_back(sha256_source(files.at(script)));
    // Views are taken only once every string is in place; a later push_back could move the strings
    // and leave them dangling.
    for (const auto& text : hash_text_) hashes_.emplace_back(text);
    place();
    table_.slots = slots_;
    table_.seed = seed_;
    table_.script_hashes = hashes_;
  }
  // A copy's views would still point at the first object's strings.
  OwnedAssetTable(const OwnedAssetTable&) = delete;
  const shell::AssetTable& table() const { return table_; }

 private:
  void place() {
    // Starting at 2n + 1 keeps the modulus above zero even with no files; three files start at 7
    // slots, and 8 are tried only after 10,000 seeds have clashed.
    for (std::size_t size = paths_.size() * 2 + 1;; ++size) {
      for (std::uint32_t seed = 0; seed < 10000; ++seed) {
        std::vector<int> slot_of(size, -1);
        bool clash = false;
        for (std::size_t i = 0; i < paths_.size() && !clash; ++i) {
          auto& slot = slot_of[shell::asset_path_hash(paths_[i], seed) % size];
          if (slot != -1) clash = true;
          slot = static_cast<int>(i);
        }
        if (clash) continue;
        slots_.assign(size, shell::AssetFile{});
        for (std::size_t s = 0; s < size; ++s) {
          if (slot_of[s] >= 0) slots_[s] = {paths_[slot_of[s]], data_[slot_of[s]]};
        }
        seed_ = seed;
        return;
      }
    }
  }

  std::vector<std::string> paths_;
  std::vector<std::vector<unsigned char>> data_;
  std::vector<std::string> hash_text_;
  std::vector<std::string_view> hashes_;
  std::vector<shell::AssetFile> slots_;
  std::uint32_t seed_ = 0;
  shell::AssetTable table_;
};

}  // namespace corvanith::testing
