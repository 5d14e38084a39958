#pragma once
// The front end as compiled into the program: every built file Brotli-compressed under its path,
// in a perfect-hash table (one hash, one candidate slot, one key comparison), with the SHA-256
// hashes of the script bundles for the content security policy.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace corvanith::shell {

struct AssetFile {
  std::string_view path;  // "/index.html", "/assets/…"; empty marks a free slot
  std::span<const unsigned char> compressed;
};

struct PageScriptHashes {
  std::string_view page;
  std::span<const std::string_view> hashes;  // of the page's inline scripts
};

struct AssetTable {
  std::span<const AssetFile> slots;
  std::uint32_t seed = 0;
  std::span<const std::string_view> script_hashes;  // "'sha256-…'", one per script bundle
  std::span<const PageScriptHashes> page_hashes;
};

// FNV-1a over the path, started from the seed; the build-time generator computes the same.
std::uint32_t asset_path_hash(std::string_view path, std::uint32_t seed);

// The file's entry, or nullptr when the table does not hold the path (compared byte for byte).
const AssetFile* find_asset(const AssetTable& table, std::string_view path);

// The file's bytes, decompressed; nothing when the path is not in the table or the stored bytes
// do not decompress.
std::optional<std::vector<std::uint8_t>> read_asset(const AssetTable& table, std::string_view path);

// The inline-script hashes of one page (empty when the page has none or is not listed).
std::span<const std::string_view> page_script_hashes(const AssetTable& table, std::string_view page);

}  // namespace corvanith::shell
